// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How often the peak search and the identification get simulated samples of
// known composition right, over many seeds. The figures are printed with the
// cases that fail; the bounds asserted are those of the search as it stands,
// so that a change that makes it worse shows.
#include "peaks/element_identification.h"
#include "peaks/peak_search.h"
#include "support/xrf_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace quarvel {
namespace {

// A set, so the comparison with the truth ignores order and repeats.
std::set<int> zSet(const Identification& id)
{
    std::set<int> z;
    for (const IdentifiedElement& e : id.elements)
        z.insert(e.Z);
    return z;
}

// Each symbol is followed by a space, so the failure line reads "expected Fe Mn got Fe ".
std::string zText(const std::set<int>& zs)
{
    std::string s;
    for (const int z : zs)
        s += elementByZ(z)->symbol.toStdString() + " ";
    return s;
}

// Elements between titanium and lead that samples hold.
std::vector<int> samplePool()
{
    // Z from 22 to 82 with four left out: 57 elements, so the single-element test runs 171
    // spectra.
    std::vector<int> pool;
    for (int Z = 22; Z <= 82; ++Z)
        if (Z != 43 && Z != 61 && Z != 36 && Z != 54)
            pool.push_back(Z);
    return pool;
}

// Accumulates over all spectra of a test; add takes one spectrum at a time and print reports the
// totals with every failure.
struct Figures {
    int spectra = 0;
    int exact = 0;
    std::vector<std::string> failures;
    // In eV; only lines scored by add whose true counts exceed 1000.
    std::vector<double> positionErrorsEv; // lines over 1000 counts
    int areas = 0;
    int areasWithin1 = 0;
    int areasWithin2 = 0;
    // Areas by the distance of the nearest other line, in FWHM: alone (2.5
    // or more), near (1 to 2.5), close (0.5 to 1).
    struct Share {
        int n = 0;
        int within2 = 0;
        double zSum = 0.0;
    };
    Share byNeighbour[3];

    // A spectrum counts as exact only when the set of elements matches; each true line that stands
    // apart and holds 200 counts or more is then scored by the nearest found peak.
    void add(const XrfSpectrum& truth, const PeakSearchResult& found, const Identification& id,
             const std::string& what)
    {
        ++spectra;
        std::set<int> expected;
        for (const XrfLine& l : truth.lines)
            expected.insert(l.Z);
        const std::set<int> got = zSet(id);
        if (got == expected)
            ++exact;
        else
            failures.push_back(what + ": expected " + zText(expected) + "got " + zText(got));
        for (const XrfLine& l : truth.lines) {
            // FWHM from the detector's σ at the line, by the factor 2.3548 of a Gaussian.
            const double fwhm = 2.3548 * truth.detector.sigmaKeV(l.energyKeV);
            // A line with another within half its width is one peak to any search.
            const bool apart =
                std::none_of(truth.lines.begin(), truth.lines.end(), [&](const XrfLine& o) {
                    return &o != &l && std::fabs(o.energyKeV - l.energyKeV) < 0.5 * fwhm &&
                           o.counts > 0.02 * l.counts;
                });
            if (!apart || l.counts < 200.0)
                continue;
            const FoundPeak* nearest = nullptr;
            for (const FoundPeak& p : found.peaks)
                if (!nearest || std::fabs(p.position - l.energyKeV) <
                                    std::fabs(nearest->position - l.energyKeV))
                    nearest = &p;
            // A line with no peak within half its width is left out of the area figures; the
            // identification count already shows it.
            if (!nearest || std::fabs(nearest->position - l.energyKeV) > 0.5 * fwhm)
                continue;
            if (l.counts > 1000.0) {
                positionErrorsEv.push_back(1000.0 * std::fabs(nearest->position - l.energyKeV));
                // Recorded as a failure text only; it does not change the exact count.
                if (positionErrorsEv.back() > 15.0)
                    failures.push_back(what + ": " + elementByZ(l.Z)->symbol.toStdString() + " " +
                                       l.line + " at " + std::to_string(l.energyKeV) +
                                       " found at " + std::to_string(nearest->position) + " ± " +
                                       std::to_string(nearest->positionError));
            }
            ++areas;
            // An area of 20,300 for a true 20,000 with an error of 150 gives z = 2, outside 1.96.
            const double z = std::fabs(nearest->area - l.counts) / nearest->areaError;
            areasWithin1 += z <= 1.0;
            areasWithin2 += z <= 1.96;
            // Stays 1e9 for a line with no counted neighbour, which lands in the "alone" bucket.
            double nearestFwhm = 1e9;
            for (const XrfLine& o : truth.lines)
                if (&o != &l && o.counts > 0.02 * l.counts)
                    nearestFwhm =
                        std::min(nearestFwhm, std::fabs(o.energyKeV - l.energyKeV) / fwhm);
            // Below 0.5 FWHM cannot occur here: the same neighbours within half a width were
            // already skipped by `apart`.
            Share& share = byNeighbour[nearestFwhm >= 2.5 ? 0 : nearestFwhm >= 1.0 ? 1 : 2];
            ++share.n;
            share.within2 += z <= 1.96;
            share.zSum += (nearest->area - l.counts) / nearest->areaError;
        }
    }

    double exactShare() const { return spectra ? double(exact) / spectra : 0.0; }
    double positionShareWithin(double ev) const
    {
        // With no positions to judge, the share is 1 so that the bound holds.
        if (positionErrorsEv.empty())
            return 1.0;
        return double(std::count_if(positionErrorsEv.begin(), positionErrorsEv.end(),
                                    [&](double e) { return e <= ev; })) /
               double(positionErrorsEv.size());
    }
    double worstPositionEv() const
    {
        return positionErrorsEv.empty()
                   ? 0.0
                   : *std::max_element(positionErrorsEv.begin(), positionErrorsEv.end());
    }

    void print(const char* title) const
    {
        std::printf(
            "[figures] %s: %d/%d exactly right (%.1f %%); positions of %zu lines over 1000 "
            "counts: %.1f %% within 15 eV, worst %.1f eV; areas of %d lines: %.1f %% within "
            "1 sigma, %.1f %% within 1.96 sigma\n",
            title, exact, spectra, 100.0 * exactShare(), positionErrorsEv.size(),
            100.0 * positionShareWithin(15.0), worstPositionEv(), areas,
            areas ? 100.0 * areasWithin1 / areas : 0.0, areas ? 100.0 * areasWithin2 / areas : 0.0);
        const char* names[] = {"alone", "neighbour 1-2.5 FWHM", "neighbour 0.5-1 FWHM"};
        for (int k = 0; k < 3; ++k)
            if (byNeighbour[k].n > 0)
                std::printf("[figures]   areas, %s: %d lines, %.1f %% within 1.96 sigma, mean z "
                            "%+.2f\n",
                            names[k], byNeighbour[k].n,
                            100.0 * byNeighbour[k].within2 / byNeighbour[k].n,
                            byNeighbour[k].zSum / byNeighbour[k].n);
        for (const std::string& f : failures)
            std::printf("[figures]   %s\n", f.c_str());
    }
};

// Only the calibration is set; every other search option is its default.
PeakSearchResult search(const XrfSpectrum& s, const std::vector<double>& counts)
{
    PeakSearchOptions options;
    options.scale = {true, s.offsetKeV, s.slopeKeV};
    return FindPeaks(counts, options);
}

TEST(IdentificationAccuracy, SingleElementsFromTitaniumToLead)
{
    Figures f;
    // Pre-incremented at each draw, so every spectrum of the test gets its own seed, starting at
    // 101.
    std::uint64_t seed = 100;
    for (const int Z : samplePool()) {
        for (int k = 0; k < 3; ++k) {
            XrfSpectrum s;
            s.continuumLevel = 150.0;
            s.addElement(Z, 20000.0);
            const std::vector<double> counts = s.draw(++seed);
            const PeakSearchResult found = search(s, counts);
            f.add(s, found, IdentifyElements(found),
                  elementByZ(Z)->symbol.toStdString() + " seed " + std::to_string(seed));
        }
    }
    f.print("single elements Ti to Pb");
    EXPECT_GE(f.exactShare(), 0.95);
    EXPECT_GE(f.positionShareWithin(15.0), 0.95);
    EXPECT_GE(double(f.areasWithin2) / f.areas, 0.9);
}

TEST(IdentificationAccuracy, PairsWithOverlappingLines)
{
    // Fe Kβ and Co Kα, Mn Kβ and Fe Kα, Ti Kβ and V Kα, Pb Lα and As Kα,
    // Cu Kβ and Zn Kα close to Zn's own Kα.
    const std::pair<int, int> pairs[] = {{26, 27}, {25, 26}, {22, 23}, {82, 33}, {29, 30}};
    Figures f;
    // Far from the single-element seeds, so no spectrum repeats their noise.
    std::uint64_t seed = 5000;
    for (const auto& [a, b] : pairs) {
        for (int k = 0; k < 10; ++k) {
            XrfSpectrum s;
            s.continuumLevel = 100.0;
            s.addElement(a, 30000.0);
            s.addElement(b, 15000.0);
            const std::vector<double> counts = s.draw(++seed);
            const PeakSearchResult found = search(s, counts);
            f.add(s, found, IdentifyElements(found),
                  elementByZ(a)->symbol.toStdString() + "+" + elementByZ(b)->symbol.toStdString() +
                      " seed " + std::to_string(seed));
        }
    }
    f.print("overlapping pairs");
    EXPECT_GE(f.exactShare(), 0.95);
    EXPECT_GE(f.positionShareWithin(15.0), 0.95);
}

// Mixtures of four to six elements between 3,000 and 100,000 counts in the
// main line, on continua of different levels, drawn from `pickSeed`.
Figures mixtures(std::uint64_t pickSeed, std::uint64_t drawSeed)
{
    const std::vector<int> pool = samplePool();
    Figures f;
    SimRandom pick(pickSeed);
    for (int k = 0; k < 100; ++k) {
        XrfSpectrum s;
        // Between 50 and 300 counts a point.
        s.continuumLevel = 50.0 + 250.0 * pick.uniform();
        // 4, 5 or 6 elements.
        const int n = 4 + static_cast<int>(pick.next() % 3);
        std::set<int> chosen;
        // The set drops repeated draws, so the loop runs until n different elements are chosen.
        while (static_cast<int>(chosen.size()) < n)
            chosen.insert(pool[pick.next() % pool.size()]);
        std::string what = "mixture " + std::to_string(k) + " (";
        for (const int Z : chosen) {
            // Evenly in the logarithm of the counts.
            const double counts = 3000.0 * std::pow(100000.0 / 3000.0, pick.uniform());
            s.addElement(Z, counts);
            what += elementByZ(Z)->symbol.toStdString() + " " +
                    std::to_string(static_cast<int>(counts)) + " ";
        }
        what += ")";
        const std::vector<double> counts = s.draw(drawSeed + static_cast<std::uint64_t>(k));
        const PeakSearchResult found = search(s, counts);
        f.add(s, found, IdentifyElements(found), what);
    }
    return f;
}

TEST(IdentificationAccuracy, MixturesOfFourToSixElements)
{
    const Figures f = mixtures(77, 10000);
    f.print("mixtures of 4 to 6 elements");
    EXPECT_GE(f.exactShare(), 0.9);
    EXPECT_GE(f.positionShareWithin(15.0), 0.95);
    EXPECT_GE(double(f.areasWithin2) / f.areas, 0.85);
}

// Other samples and other noise than those the search was developed on.
TEST(IdentificationAccuracy, MixturesOfOtherSeeds)
{
    const Figures f = mixtures(4242, 30000);
    f.print("mixtures of 4 to 6 elements, other seeds");
    // A lower bound than for seed 77, on which the search's choices were made.
    EXPECT_GE(f.exactShare(), 0.85);
    EXPECT_GE(f.positionShareWithin(15.0), 0.95);
    EXPECT_GE(double(f.areasWithin2) / f.areas, 0.85);
}

// A third set, kept out of every choice made on the first.
TEST(IdentificationAccuracy, MixturesOfHeldOutSeeds)
{
    const Figures f = mixtures(9001, 70000);
    f.print("mixtures of 4 to 6 elements, held-out seeds");
    EXPECT_GE(f.exactShare(), 0.85);
    EXPECT_GE(f.positionShareWithin(15.0), 0.95);
    EXPECT_GE(double(f.areasWithin2) / f.areas, 0.85);
}

} // namespace
} // namespace quarvel
