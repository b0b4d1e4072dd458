// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The joint fit of element lines over found peaks, on peak lists made by hand
// so that what it adds does not depend on the search.
#include "peaks/element_fit.h"
#include "peaks/element_identification.h"

#include "analysis/detector_response.h"
#include "analysis/kbeta_ratio.h"
#include "display/element_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quarvel {
namespace {

constexpr double Slope = 0.02; // keV per point, from 0 keV

struct Line {
    double energy;
    double area;
};

// Found peaks with Poisson uncertainties on a flat continuum of 100 counts per
// point, widths of a silicon detector.
PeakSearchResult peaksAt(const std::vector<Line>& lines)
{
    PeakSearchResult r;
    r.scale = {true, 0.0, Slope};
    r.widths = {std::pow(0.06 / Slope, 2), 0.115 * 0.00385 / Slope};
    r.counts.assign(2048, 100.0);
    r.background.assign(2048, 100.0);
    for (const Line& l : lines) {
        FoundPeak p;
        p.position = l.energy;
        p.index = l.energy / Slope;
        p.fwhm = r.widths.fwhm(p.index) * Slope;
        p.positionError = 0.002;
        p.area = l.area;
        p.background = 100.0 * 2.0 * p.fwhm / Slope;
        p.areaError = std::sqrt(l.area + 2.0 * p.background);
        p.significance = l.area / p.areaError;
        r.peaks.push_back(p);
    }
    return r;
}

// The detected Kβ of a Kα of `counts`, as the program's table has it.
double kBeta(int Z, double counts)
{
    const LineEnergies e = LineEnergy(Z);
    return counts * KBetaRatio(e.energyKAlpha) * DetectorResponse(e.energyKBeta) /
           DetectorResponse(e.energyKAlpha);
}

TEST(CompleteByJointFit, AddsAnElementWhoseMainLineAnotherElementsLineCovers)
{
    const LineEnergies zn = LineEnergy(30);
    const LineEnergies re = LineEnergy(75);
    const double reLBeta =
        0.6 * 60000.0 * DetectorResponse(re.energyLBeta) / DetectorResponse(re.energyLAlpha);
    struct Case {
        const char* what;
        std::vector<Line> peaks;
        std::set<QString> added;
    } cases[] = {
        // Zn Kα 14 eV from Re Lα; Zn Kβ a peak of its own.
        {"Zn Kβ found",
         {{0.5 * (zn.energyKAlpha + re.energyLAlpha), 60000.0 + 10000.0},
          {zn.energyKBeta, kBeta(30, 10000.0)},
          {re.energyLBeta, reLBeta}},
         {QStringLiteral("Zn")}},
        // Re alone: its Lα peak holds no other line.
        {"Re alone", {{re.energyLAlpha, 60000.0}, {re.energyLBeta, reLBeta}}, {}},
        // A peak where Zn Kβ would be, 7σ: clear of the noise, too weak to name Zn.
        {"weak peak",
         {{re.energyLAlpha, 60000.0}, {zn.energyKBeta, 450.0}, {re.energyLBeta, reLBeta}},
         {}},
    };
    for (const Case& c : cases) {
        const PeakSearchResult found = peaksAt(c.peaks);
        // The peak-by-peak identification found Re and explained its peaks.
        Identification id;
        id.explanations.resize(found.peaks.size());
        IdentifiedElement e;
        e.Z = 75;
        e.symbol = QStringLiteral("Re");
        e.score = 1.0;
        id.elements.push_back(e);
        for (std::size_t i = 0; i < found.peaks.size(); ++i) {
            if (std::fabs(found.peaks[i].position - re.energyLAlpha) < 0.05 ||
                std::fabs(found.peaks[i].position - re.energyLBeta) < 0.05)
                id.explanations[i].kind = PeakExplanation::Kind::Element;
            else
                id.unexplained.push_back(static_cast<int>(i));
        }
        CompleteByJointFit(found, id);
        std::set<QString> added;
        for (const IdentifiedElement& x : id.elements)
            if (x.Z != 75)
                added.insert(x.symbol);
        EXPECT_EQ(added, c.added) << c.what;
        if (c.added.empty())
            continue;
        // Zn's lines carry areas near the truth, and the Kβ peak is explained.
        const auto zinc = std::find_if(id.elements.begin(), id.elements.end(),
                                       [](const IdentifiedElement& x) { return x.Z == 30; });
        ASSERT_NE(zinc, id.elements.end());
        ASSERT_GE(zinc->lines.size(), 2u);
        EXPECT_NEAR(zinc->lines[0].area, 10000.0, 3000.0) << c.what;
        EXPECT_TRUE(id.unexplained.empty()) << c.what;
    }
}

TEST(CompleteByJointFit, DropsAnElementOfLLinesWhoseExcitedKLinesAreMissing)
{
    // Zr named by its L lines (2.04, 2.12 keV, one peak); its K edge is at
    // 18.0 keV. A Sn Kα line at 25.3 keV shows the excitation reaches above it.
    const LineEnergies zr = LineEnergy(40);
    const LineEnergies sn = LineEnergy(50);
    struct Case {
        const char* what;
        bool snLine;  // a line above Zr's K edge
        bool zrKLine; // Zr Kα found
        bool zrStays;
    } cases[] = {
        {"K lines missing", true, false, false},
        {"K lines found", true, true, true},
        {"no excitation above the K edge", false, false, true},
    };
    for (const Case& c : cases) {
        std::vector<Line> lines = {{0.5 * (zr.energyLAlpha + zr.energyLBeta), 8000.0}};
        if (c.zrKLine)
            lines.push_back({zr.energyKAlpha, 20000.0});
        if (c.snLine)
            lines.push_back({sn.energyKAlpha, 30000.0});
        const PeakSearchResult found = peaksAt(lines);
        Identification id;
        id.explanations.resize(found.peaks.size());
        IdentifiedElement zirconium;
        zirconium.Z = 40;
        zirconium.symbol = QStringLiteral("Zr");
        zirconium.lines.push_back({QStringLiteral("Lα"), zr.energyLAlpha, 0, 8000.0, 100.0});
        id.explanations[0].kind = PeakExplanation::Kind::Element;
        id.explanations[0].line = {CandidateLine::Kind::Element,
                                   40,
                                   0,
                                   QStringLiteral("Zr"),
                                   QStringLiteral("Lα"),
                                   zr.energyLAlpha};
        for (std::size_t i = 1; i < found.peaks.size(); ++i) {
            const bool tin = std::fabs(found.peaks[i].position - sn.energyKAlpha) < 0.05;
            if (!tin)
                zirconium.lines.push_back(
                    {QStringLiteral("Kα"), zr.energyKAlpha, int(i), 20000.0, 150.0});
            id.explanations[i].kind = PeakExplanation::Kind::Element;
            id.explanations[i].line = {CandidateLine::Kind::Element,
                                       tin ? 50 : 40,
                                       0,
                                       tin ? QStringLiteral("Sn") : QStringLiteral("Zr"),
                                       QStringLiteral("Kα"),
                                       found.peaks[i].position};
        }
        id.elements.push_back(zirconium);
        if (c.snLine) {
            IdentifiedElement tin;
            tin.Z = 50;
            tin.symbol = QStringLiteral("Sn");
            id.elements.push_back(tin);
        }
        CompleteByJointFit(found, id);
        const bool stays = std::any_of(id.elements.begin(), id.elements.end(),
                                       [](const IdentifiedElement& e) { return e.Z == 40; });
        EXPECT_EQ(stays, c.zrStays) << c.what;
        // What Zr explained is open again when it goes.
        EXPECT_EQ(id.explanations[0].kind == PeakExplanation::Kind::Element, c.zrStays) << c.what;
    }
}

TEST(CompleteByJointFit, DropsAnElementWhoseLinesAnotherElementExplains)
{
    // Rh named by its K lines; its L lines (2.70, 2.83 keV) were taken for
    // Cl Kα and Kβ (2.62, 2.82 keV): the peak between Cl Kα and Rh Lα holds
    // either. With Rh's L lines in the fit Cl adds nothing.
    const LineEnergies rh = LineEnergy(45);
    const PeakSearchResult found = peaksAt({{2.66, 3000.0},
                                            {2.83, 1800.0},
                                            {rh.energyKAlpha, 10000.0},
                                            {rh.energyKBeta, kBeta(45, 10000.0)}});
    Identification id;
    id.explanations.resize(found.peaks.size());
    const auto named = [&](int Z, const char* symbol,
                           std::vector<std::pair<std::size_t, QString>> lines) {
        IdentifiedElement e;
        e.Z = Z;
        e.symbol = QString::fromLatin1(symbol);
        for (const auto& [peak, line] : lines) {
            e.lines.push_back({line, found.peaks[peak].position, int(peak), found.peaks[peak].area,
                               found.peaks[peak].areaError});
            id.explanations[peak].kind = PeakExplanation::Kind::Element;
            id.explanations[peak].line = {CandidateLine::Kind::Element, Z, 0, e.symbol, line,
                                          found.peaks[peak].position};
        }
        id.elements.push_back(e);
    };
    named(45, "Rh", {{2, QStringLiteral("Kα")}, {3, QStringLiteral("Kβ")}});
    named(17, "Cl", {{0, QStringLiteral("Kα")}, {1, QStringLiteral("Kβ")}});
    CompleteByJointFit(found, id);
    ASSERT_EQ(id.elements.size(), 1u);
    EXPECT_EQ(id.elements[0].symbol, QStringLiteral("Rh"));
    // Rh's L lines explain the two peaks now.
    for (const std::size_t peak : {0u, 1u}) {
        EXPECT_EQ(id.explanations[peak].kind, PeakExplanation::Kind::Element);
        EXPECT_EQ(id.explanations[peak].line.Z, 45);
    }
    EXPECT_TRUE(id.unexplained.empty());
}

} // namespace
} // namespace quarvel
