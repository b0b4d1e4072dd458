// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/element_identification.h"
#include "peaks/peak_search.h"
#include "support/xrf_spectrum.h"

#include "detector/record_sorter.h"
#include "detector/sim_sources.h"
#include "detector/stream_recorder.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace quarvel {
namespace {

// The detector of the spectra below in the fit's terms: 0.02 keV per channel
// from 0 keV at point index 0.
DetectorModel testDetector()
{
    DetectorModel m;
    m.Sigma = 0.06 / 0.02;
    m.Fano = 0.115;
    m.Offset = 0.0;
    m.Slope = 0.02;
    return m;
}

PeakSearchOptions calibrated(const XrfSpectrum& s, bool knownWidths = false)
{
    PeakSearchOptions o;
    o.scale = {true, s.offsetKeV, s.slopeKeV};
    if (knownWidths)
        o.detector = testDetector();
    return o;
}

std::set<QString> symbols(const Identification& id)
{
    std::set<QString> out;
    for (const IdentifiedElement& e : id.elements)
        out.insert(e.symbol);
    return out;
}

TEST(PeakWidths, FollowTheDetectorModelInChannelsAndInEnergy)
{
    // Fe Kα at 6.4 keV: σ² = 0.06² + 0.115·0.00385·6.4 keV², i.e. 0.0802 keV.
    const PeakWidths w = PeakWidths::fromModel(testDetector());
    EXPECT_NEAR(w.sigma(6.4 / 0.02) * 0.02, 0.08021, 1e-4);
    DetectorModel shifted = testDetector();
    shifted.Offset = 1.0; // point index 0 at 1 keV: 6.4 keV is index 270
    EXPECT_NEAR(PeakWidths::fromModel(shifted).sigma(270) * 0.02, 0.08021, 1e-4);
}

TEST(SnipBackground, FollowsAContinuumWithoutPeaksAtEverySize)
{
    struct Case {
        int channels;
        double slopeKeV;
        double level;
    } cases[] = {{256, 0.16, 2000.0}, {2048, 0.02, 200.0}, {65536, 0.000625, 20.0}};
    for (const Case& c : cases) {
        XrfSpectrum s;
        s.channels = c.channels;
        s.slopeKeV = c.slopeKeV;
        s.continuumLevel = c.level;
        const std::vector<double> truth = s.mean();
        DetectorModel m = testDetector();
        m.Slope = c.slopeKeV;
        m.Sigma = 0.06 / c.slopeKeV;
        const std::vector<double> b = SnipBackground(s.draw(3), PeakWidths::fromModel(m));
        ASSERT_EQ(b.size(), truth.size());
        double sumTruth = 0.0;
        double sumB = 0.0;
        for (int i = 0; i < c.channels; ++i) {
            const double e = s.energyOf(i);
            if (e > 3.0 && e < 20.0) {
                sumTruth += truth[static_cast<std::size_t>(i)];
                sumB += b[static_cast<std::size_t>(i)];
            }
        }
        EXPECT_NEAR(sumB / sumTruth, 1.0, 0.15) << c.channels << " channels";
    }
}

TEST(SnipBackground, PassesUnderAStrongLine)
{
    XrfSpectrum s;
    s.continuumLevel = 150.0;
    s.addK(29, 200000.0);
    XrfSpectrum continuum = s;
    continuum.lines.clear();
    const std::vector<double> truth = continuum.mean();
    const std::vector<double> b = SnipBackground(s.draw(8), PeakWidths::fromModel(testDetector()));
    const auto at = static_cast<std::size_t>(std::lround(s.lines[0].energyKeV / s.slopeKeV));
    // The line stands 20,000 counts high; the continuum under it is about 50.
    EXPECT_NEAR(b[at], truth[at], 0.3 * truth[at]);
}

TEST(FindPeaks, ReportsALineWithPositionWidthAndAreaWithinTheirErrors)
{
    XrfSpectrum s;
    s.continuumLevel = 150.0;
    s.lines.push_back({26, "Kα", 6.4, 20000.0});
    for (const bool known : {true, false}) {
        const PeakSearchResult r = FindPeaks(s.draw(21), calibrated(s, known));
        // Chance peaks of the continuum may come with it, but none this strong.
        std::vector<FoundPeak> strong;
        for (const FoundPeak& p : r.peaks)
            if (p.significance > 6.0)
                strong.push_back(p);
        ASSERT_EQ(strong.size(), 1u) << "known widths " << known;
        const FoundPeak& p = strong[0];
        EXPECT_NEAR(p.position, 6.4, 3.0 * p.positionError + 0.001);
        EXPECT_NEAR(p.fwhm, 2.3548 * 0.08021, 0.01);
        EXPECT_NEAR(p.area, 20000.0, 3.0 * p.areaError);
        EXPECT_NEAR(p.areaError, std::sqrt(20000.0 + p.background), 0.3 * p.areaError);
        EXPECT_GE(p.significance, p.area / p.areaError - 1e-9);
        EXPECT_LE(p.significance, 1.5 * p.area / p.areaError);
        EXPECT_GT(p.background, 0.0);
        EXPECT_LE(p.first, std::lround(p.index));
        EXPECT_GE(p.last, std::lround(p.index));
    }
}

TEST(FindPeaks, WithoutCalibrationReportsChannelNumbers)
{
    XrfSpectrum s;
    s.continuumLevel = 100.0;
    s.lines.push_back({0, "", 10.0, 30000.0}); // point index 500
    PeakSearchOptions o;                       // channel numbers: index i is channel i + 1
    const PeakSearchResult r = FindPeaks(s.draw(4), o);
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_NEAR(r.peaks[0].position, 501.0, 0.2);
    EXPECT_NEAR(r.peaks[0].fwhm, 2.3548 * s.detector.sigmaKeV(10.0) / 0.02, 0.6);
    EXPECT_TRUE(r.peaks[0].lines.empty());
    EXPECT_TRUE(IdentifyElements(r).elements.empty());
    EXPECT_EQ(IdentifyElements(r).unexplained, std::vector<int>{0});
}

TEST(FindPeaks, TheSignificanceDecidesWhetherAWeakLineCounts)
{
    // About 300 counts on a continuum of 150 per channel: near 4σ.
    XrfSpectrum s;
    s.continuumLevel = 300.0;
    s.lines.push_back({0, "", 8.0, 300.0});
    int foundAt2 = 0;
    int foundAt8 = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        const std::vector<double> y = s.draw(seed);
        const auto near = [](const PeakSearchResult& r) {
            for (const FoundPeak& p : r.peaks)
                if (std::fabs(p.position - 8.0) < 0.05)
                    return true;
            return false;
        };
        PeakSearchOptions o = calibrated(s, true);
        o.significance = 2.0;
        foundAt2 += near(FindPeaks(y, o));
        o.significance = 8.0;
        foundAt8 += near(FindPeaks(y, o));
    }
    EXPECT_GE(foundAt2, 8);
    EXPECT_EQ(foundAt8, 0);
}

TEST(FindPeaks, AContinuumAloneGivesFewChancePeaks)
{
    XrfSpectrum s;
    s.continuumLevel = 200.0;
    int chance = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed)
        chance += static_cast<int>(FindPeaks(s.draw(seed), calibrated(s, true)).peaks.size());
    // 3σ over some hundreds of line widths, and the steep rise of the
    // continuum at low energy: less than one a spectrum.
    EXPECT_LE(chance, 20);
}

TEST(FindPeaks, ResolvesLinesCloserThanTheirWidthByTheFit)
{
    // Co Kα at 6.930 keV and Fe Kβ at 7.058 keV: 128 eV apart, FWHM 190 eV.
    XrfSpectrum s;
    s.continuumLevel = 100.0;
    s.lines.push_back({27, "Kα", 6.930, 20000.0});
    s.lines.push_back({26, "Kβ", 7.058, 10000.0});
    for (const bool known : {true}) {
        std::vector<FoundPeak> near;
        for (const FoundPeak& p : FindPeaks(s.draw(12), calibrated(s, known)).peaks)
            if (p.position > 6.5 && p.position < 7.5)
                near.push_back(p);
        ASSERT_EQ(near.size(), 2u) << "known widths " << known;
        EXPECT_NEAR(near[0].position, 6.930, 0.015);
        EXPECT_NEAR(near[1].position, 7.058, 0.015);
        EXPECT_TRUE(near[0].resolvedByFit);
        EXPECT_NEAR(near[0].area, 20000.0, 3.0 * near[0].areaError);
        EXPECT_NEAR(near[1].area, 10000.0, 3.0 * near[1].areaError);
    }
}

TEST(FindPeaks, AreasOfLinesWithANearNeighbourAgreeWithTheTruth)
{
    // The continuum estimate cannot reach down between lines a width or two
    // apart; the areas of a run of such lines must neither read low nor
    // claim more certainty than they have. Over many draws the areas'
    // deviations from the truth, in their own uncertainties, average near
    // zero and mostly stay within 1.96 of them.
    struct Case {
        double apartFwhm;
        std::vector<double> counts; // lines side by side at 3 keV
    } cases[] = {{1.5, {20000.0, 60000.0, 8000.0}},
                 {1.8, {5000.0, 40000.0, 40000.0, 5000.0}},
                 {2.3, {30000.0, 10000.0, 30000.0}}};
    const double fwhm = 2.3548 * std::sqrt(0.06 * 0.06 + 0.115 * 0.00385 * 3.0);
    for (const Case& c : cases) {
        XrfSpectrum s;
        s.continuumLevel = 150.0;
        for (std::size_t k = 0; k < c.counts.size(); ++k)
            s.lines.push_back({0, "", 3.0 + k * c.apartFwhm * fwhm, c.counts[k]});
        double pullSum = 0.0;
        int within = 0;
        int draws = 0;
        for (std::uint64_t seed = 300; seed < 330; ++seed) {
            const PeakSearchResult r = FindPeaks(s.draw(seed), calibrated(s, true));
            for (const XrfLine& l : s.lines) {
                const auto nearest = std::min_element(
                    r.peaks.begin(), r.peaks.end(), [&](const FoundPeak& a, const FoundPeak& b) {
                        return std::fabs(a.position - l.energyKeV) <
                               std::fabs(b.position - l.energyKeV);
                    });
                ASSERT_NE(nearest, r.peaks.end());
                ASSERT_NEAR(nearest->position, l.energyKeV, 0.3 * fwhm)
                    << c.apartFwhm << " FWHM apart, seed " << seed;
                const double pull = (nearest->area - l.counts) / nearest->areaError;
                pullSum += pull;
                within += std::fabs(pull) <= 1.96;
                ++draws;
            }
        }
        EXPECT_NEAR(pullSum / draws, 0.0, 0.35) << c.apartFwhm << " FWHM apart";
        EXPECT_GE(double(within) / draws, 0.85) << c.apartFwhm << " FWHM apart";
    }
}

TEST(FindPeaks, AreasFarFromTheMeasuredLinesCarryTheWidthsUncertainty)
{
    // Widths measured on strong lines at high energies reach low energies
    // through a Fano factor the spectrum cannot tell; this detector's is not
    // the standard one. Lines near each other far below the strong ones
    // still agree with the truth within their quoted uncertainties.
    XrfSpectrum s;
    s.continuumLevel = 100.0;
    s.detector.fano = 0.122;
    for (const double e : {14.0, 16.5, 19.0, 21.5, 24.0})
        s.lines.push_back({0, "", e, 100000.0});
    const double fwhm = 2.3548 * s.detector.sigmaKeV(2.5);
    const std::vector<XrfLine> low = {{0, "", 2.5, 60000.0}, {0, "", 2.5 + 0.8 * fwhm, 30000.0}};
    s.lines.insert(s.lines.end(), low.begin(), low.end());
    int within = 0;
    int draws = 0;
    for (std::uint64_t seed = 400; seed < 430; ++seed) {
        const PeakSearchResult r = FindPeaks(s.draw(seed), calibrated(s));
        for (const XrfLine& l : low) {
            const auto nearest = std::min_element(r.peaks.begin(), r.peaks.end(),
                                                  [&](const FoundPeak& a, const FoundPeak& b) {
                                                      return std::fabs(a.position - l.energyKeV) <
                                                             std::fabs(b.position - l.energyKeV);
                                                  });
            ASSERT_NE(nearest, r.peaks.end());
            ASSERT_NEAR(nearest->position, l.energyKeV, 0.3 * fwhm) << "seed " << seed;
            const double pull = (nearest->area - l.counts) / nearest->areaError;
            within += std::fabs(pull) <= 1.96;
            ++draws;
        }
    }
    EXPECT_GE(double(within) / draws, 0.85);
}

TEST(FindPeaks, FindsAWeakLineInTheFlankOfAStrongOne)
{
    // 1,200 counts 0.31 keV (under two FWHM) below a line of 66,000, with and
    // without a third line on the strong one's other side. The detector's
    // widths are known: a lone pair would be measured as one wide line.
    struct Case {
        const char* what;
        std::vector<XrfLine> lines;
    } cases[] = {
        {"beside one", {{30, "Kβ", 9.572, 1200.0}, {32, "Kα", 9.886, 66000.0}}},
        {"beside a pair",
         {{30, "Kβ", 9.572, 1200.0}, {32, "Kα", 9.886, 66000.0}, {75, "Lβ", 10.006, 40000.0}}},
    };
    for (const Case& c : cases) {
        for (const std::uint64_t seed : {1, 2, 3}) {
            XrfSpectrum s;
            s.continuumLevel = 150.0;
            s.lines = c.lines;
            const PeakSearchResult r = FindPeaks(s.draw(seed), calibrated(s, true));
            const auto weak = std::find_if(r.peaks.begin(), r.peaks.end(), [](const FoundPeak& p) {
                return std::fabs(p.position - 9.572) < 0.03;
            });
            ASSERT_NE(weak, r.peaks.end()) << c.what << " seed " << seed;
            EXPECT_NEAR(weak->area, 1200.0, 3.0 * weak->areaError) << c.what << " seed " << seed;
        }
    }
}

TEST(FindPeaks, OddInputGivesNoPeaksAndNoFault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> inputs = {{},
                                                     {5.0},
                                                     {1.0, 2.0, 3.0},
                                                     std::vector<double>(256, 0.0),
                                                     std::vector<double>(256, nan),
                                                     std::vector<double>(256, -5.0),
                                                     std::vector<double>(300, inf)};
    for (const std::vector<double>& y : inputs) {
        PeakSearchOptions o;
        o.significance = nan;
        const PeakSearchResult r = FindPeaks(y, o);
        EXPECT_TRUE(r.peaks.empty()) << y.size();
        EXPECT_EQ(r.background.size(), y.size());
        for (const double b : r.background)
            EXPECT_TRUE(std::isfinite(b));
    }
}

TEST(CandidateLines, NameElementLinesEscapesAndSumsAroundAnEnergy)
{
    const auto has = [](const std::vector<CandidateLine>& lines, const QString& label) {
        for (const CandidateLine& l : lines)
            if (l.label() == label)
                return true;
        return false;
    };
    const LineEnergies cu = LineEnergy(29);
    EXPECT_TRUE(has(CandidateLines(cu.energyKAlpha, 0.05), QStringLiteral("Cu Kα")));
    EXPECT_FALSE(has(CandidateLines(cu.energyKAlpha + 0.3, 0.05), QStringLiteral("Cu Kα")));
    EXPECT_TRUE(has(CandidateLines(cu.energyKAlpha - 1.74, 0.05), QStringLiteral("Cu Kα escape")));
    FoundPeak copper;
    copper.position = cu.energyKAlpha;
    copper.lines = CandidateLines(cu.energyKAlpha, 0.02);
    const std::vector<FoundPeak> found{copper};
    const std::vector<CandidateLine> sum = CandidateLines(2.0 * cu.energyKAlpha, 0.05, found);
    EXPECT_TRUE(has(sum, QStringLiteral("Cu Kα + Cu Kα")));
    // Nearest first.
    const std::vector<CandidateLine> near = CandidateLines(cu.energyKAlpha + 0.01, 0.2);
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.front().label(), QStringLiteral("Cu Kα"));
    EXPECT_TRUE(CandidateLines(std::numeric_limits<double>::quiet_NaN(), 0.1).empty());
}

TEST(IdentifyElements, ExplainsSumAndEscapePeaksBeforeInventingAnElement)
{
    XrfSpectrum s;
    s.continuumLevel = 50.0;
    s.addK(29, 400000.0);
    const double kAlpha = LineEnergy(29).energyKAlpha;
    s.lines.push_back({0, "escape", kAlpha - 1.74, 4000.0});
    s.lines.push_back({0, "sum", 2.0 * kAlpha, 3000.0});
    const PeakSearchResult r = FindPeaks(s.draw(31), calibrated(s));
    const Identification id = IdentifyElements(r);
    EXPECT_EQ(symbols(id), std::set<QString>{QStringLiteral("Cu")});
    bool escape = false;
    bool sum = false;
    for (std::size_t i = 0; i < r.peaks.size(); ++i) {
        const PeakExplanation& e = id.explanations[i];
        escape |= e.kind == PeakExplanation::Kind::Escape &&
                  e.line.label() == QStringLiteral("Cu Kα escape");
        sum |= e.kind == PeakExplanation::Kind::Sum &&
               e.line.label() == QStringLiteral("Cu Kα + Cu Kα");
    }
    EXPECT_TRUE(escape);
    EXPECT_TRUE(sum);
    ASSERT_EQ(id.elements.size(), 1u);
    const IdentifiedElement& copper = id.elements[0];
    EXPECT_EQ(copper.Z, 29);
    EXPECT_GT(copper.score, 0.5);
    ASSERT_GE(copper.lines.size(), 2u);
    EXPECT_EQ(copper.lines[0].line, QStringLiteral("Kα"));
    EXPECT_EQ(copper.lines[1].line, QStringLiteral("Kβ"));
    EXPECT_NEAR(copper.lines[0].area, 400000.0, 3.0 * copper.lines[0].areaError);
}

TEST(IdentifyElements, ElementsComeBestScoreFirstAndOfEqualScoresTheBiggerFirst)
{
    const auto element = [](const char* symbol, double score, double counts) {
        IdentifiedElement e;
        e.symbol = QString::fromUtf8(symbol);
        e.score = score;
        e.lines.push_back({QStringLiteral("Kα"), 0.0, 0, 0.8 * counts, 1.0});
        e.lines.push_back({QStringLiteral("Kβ"), 0.0, 1, 0.2 * counts, 1.0});
        return e;
    };
    // Scores a thousandth apart say nothing the counts do not: Cu, with twice
    // Zn's counts, goes first; a clearly better score goes first whatever
    // its counts.
    std::vector<IdentifiedElement> elements = {
        element("Fe", 0.50, 90000.0), element("Zn", 0.9482, 22000.0), element("Ti", 0.99, 1000.0),
        element("Cu", 0.9476, 44000.0)};
    OrderElements(elements);
    std::vector<QString> order;
    for (const IdentifiedElement& e : elements)
        order.push_back(e.symbol);
    EXPECT_EQ(order, (std::vector<QString>{"Ti", "Cu", "Zn", "Fe"}));
}

TEST(IdentifyElements, APeakNoLineExplainsIsUnexplained)
{
    XrfSpectrum s;
    s.continuumLevel = 50.0;
    s.addK(26, 50000.0);
    // Between the lines of the table, and too strong for an escape or sum peak.
    s.lines.push_back({0, "", 12.15, 20000.0});
    const PeakSearchResult r = FindPeaks(s.draw(5), calibrated(s));
    const Identification id = IdentifyElements(r);
    EXPECT_EQ(symbols(id), std::set<QString>{QStringLiteral("Fe")});
    ASSERT_EQ(id.unexplained.size(), 1u);
    EXPECT_NEAR(r.peaks[static_cast<std::size_t>(id.unexplained[0])].position, 12.15, 0.01);
}

TEST(IdentifyElements, TellsElementsApartWhoseLinesOverlap)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> elements; // Z, counts of the main line
        std::set<QString> expected;
    } cases[] = {
        // V Kα under Ti Kβ, and V Kβ where Cr Kα would be.
        {"Ti and V", {{22, 30000.0}, {23, 15000.0}}, {QStringLiteral("Ti"), QStringLiteral("V")}},
        // Co Kβ inside Lu Lα, seven times stronger.
        {"Co and Lu", {{27, 14000.0}, {71, 60000.0}}, {QStringLiteral("Co"), QStringLiteral("Lu")}},
        // Zr Lα and Lβ half a width apart, one peak, and no Nb Lα.
        {"Zr", {{40, 60000.0}}, {QStringLiteral("Zr")}},
        // Rb Lα and Lβ make one peak between them, near Si Kα.
        {"Rb", {{37, 40000.0}}, {QStringLiteral("Rb")}},
        // Zn Kα 14 eV from Re Lα, six times stronger: Zn Kβ stands alone.
        {"Zn under Re",
         {{30, 10000.0}, {75, 60000.0}},
         {QStringLiteral("Zn"), QStringLiteral("Re")}},
        // Mn Kα under Cr Kβ, Mn Kβ apart from it.
        {"Mn under Cr",
         {{24, 60000.0}, {25, 8000.0}},
         {QStringLiteral("Cr"), QStringLiteral("Mn")}},
        // Fe Kα under Eu Lβ, Fe Kβ beside Eu's.
        {"Fe under Eu",
         {{26, 8000.0}, {63, 50000.0}},
         {QStringLiteral("Fe"), QStringLiteral("Eu")}},
    };
    for (const Case& c : cases) {
        for (const std::uint64_t seed : {1, 2, 3}) {
            XrfSpectrum s;
            s.continuumLevel = 150.0;
            for (const auto& [Z, counts] : c.elements)
                s.addElement(Z, counts);
            const Identification id = IdentifyElements(FindPeaks(s.draw(seed), calibrated(s)));
            EXPECT_EQ(symbols(id), c.expected) << c.what << " seed " << seed;
        }
    }
}

// A spectrum of the simulator's own sources: photon energies drawn by its
// sampler, sorted into channels as the acquisition sorts amplitudes.
std::vector<double> simulatedSpectrum(SimSource source, std::uint64_t seed, int events, int chanNum)
{
    const SourceSampler sampler(source);
    SimRandom random(seed);
    std::vector<double> counts(static_cast<std::size_t>(chanNum), 0.0);
    for (int k = 0; k < events; ++k)
        counts[static_cast<std::size_t>(ChannelOfAmplitude(sampler.amplitude(random), chanNum))] +=
            1.0;
    return counts;
}

TEST(IdentifyElements, TheSimulatedSamplesGiveTheirElements)
{
    struct Case {
        SimSource source;
        std::set<QString> elements;
    } cases[] = {{SimSource::Brass, {QStringLiteral("Cu"), QStringLiteral("Zn")}},
                 {SimSource::Fe55, {QStringLiteral("Mn")}}};
    for (const Case& c : cases) {
        for (const int chanNum : {1024, 4096}) {
            // A few seeds, and a long measurement whose continuum shows small
            // bumps at low energy that are no element.
            for (const auto& [seed, events] : {std::pair<std::uint64_t, int>{1, 200000},
                                               {2, 200000},
                                               {3, 200000},
                                               {7, 500000}}) {
                const std::vector<double> y = simulatedSpectrum(c.source, seed, events, chanNum);
                // The default calibration: channel 1 at 0 keV, the last at 64 keV.
                const double slope = 64.0 / (chanNum - 1);
                PeakSearchOptions o;
                o.scale = {true, 0.0, slope};
                const Identification id = IdentifyElements(FindPeaks(y, o));
                EXPECT_EQ(symbols(id), c.elements)
                    << simSourceName(c.source).toStdString() << " " << chanNum << " seed " << seed
                    << " events " << events;
            }
        }
    }
}

// What the simulated detector streams, sorted as a measurement sorts it: its
// lines carry the low-energy tail of incomplete charge collection.
TEST(IdentifyElements, TheTailOfADetectorsLineIsNoLine)
{
    for (const std::uint64_t seed : {3, 4}) {
        SimulatorConfig config;
        config.source = SimSource::Brass;
        config.rate = 20000.0;
        config.seed = seed;
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        ASSERT_TRUE(recordSimulatedStream(config, 30000, StreamMode::Spectrum, stream));
        std::vector<double> counts(4096, 0.0);
        RecordBuffer rx;
        SortTally tally;
        SortStream(rx, QByteArrayView(stream.data()), counts, {}, tally);
        PeakSearchOptions o;
        o.scale = {true, 0.0, 64.0 / 4095.0};
        const PeakSearchResult found = FindPeaks(counts, o);
        const Identification id = IdentifyElements(found);
        EXPECT_EQ(symbols(id), (std::set<QString>{QStringLiteral("Cu"), QStringLiteral("Zn")}))
            << "seed " << seed;
        for (const int i : id.unexplained)
            EXPECT_LT(found.peaks[static_cast<std::size_t>(i)].significance, 5.0)
                << "seed " << seed << " at " << found.peaks[static_cast<std::size_t>(i)].position;
    }
}

} // namespace
} // namespace quarvel
