// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/peak_tables.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

TEST(PeakTables, SearchOptionsFollowTheRepresentationAndTheFittedModel)
{
    // 20 eV a channel, channel 1 at 0.02 keV.
    const EnergyCalibration energy{100.0, 1000.0, 2.0, 20.0, true};
    EnergyCalibration channels = energy;
    channels.calAsE = false;
    EnergyCalibration falling = energy;
    falling.E2 = 1.0;
    // The search gets a detector model only for a rising energy calibration whose noise was
    // fitted. With channels, or with a falling calibration, the scale is left uncalibrated.
    struct Case {
        const char* what;
        EnergyCalibration calibration;
        bool noiseCalibrated;
        bool calibrated;
        bool model;
    } cases[] = {
        {"energy, fitted", energy, true, true, true},
        {"energy, never fitted", energy, false, true, false},
        {"channels: a fit in keV tells nothing", channels, true, false, false},
        {"a calibration that falls", falling, true, false, false},
    };
    for (const Case& c : cases) {
        Settings s;
        s.NoiseCalibrated = c.noiseCalibrated;
        s.Sigma = 4.0;
        s.Fano = 0.12;
        const PeakSearchOptions o = peakSearchOptions(c.calibration, s, 4.5);
        EXPECT_EQ(o.significance, 4.5) << c.what;
        EXPECT_EQ(o.scale.calibrated, c.calibrated) << c.what;
        EXPECT_EQ(o.detector.has_value(), c.model) << c.what;
        if (c.calibrated) {
            EXPECT_NEAR(o.scale.xOf(0), 0.02, 1e-12) << c.what; // point index 0 is channel 1
            // Channel n lies at 0.02·n keV, so index 402, which is channel 403, is at 8.06 keV.
            EXPECT_NEAR(o.scale.xOf(402), 8.06, 1e-12) << c.what;
        }
        if (c.model) {
            EXPECT_EQ(o.detector->Sigma, 4.0);
            EXPECT_EQ(o.detector->Fano, 0.12);
            // The model's slope is the calibration's 0.02 keV per channel.
            EXPECT_NEAR(o.detector->Slope, 0.02, 1e-12);
        }
    }
}

// Two peaks found in keV, the first explained as Cu Kα, the second by nothing.
PeakFindings twoPeaks()
{
    PeakFindings f;
    // A calibrated scale, so positions are shown in keV; when the scale is emptied, they are shown
    // in channels.
    f.found.scale = {true, 0.02, 0.02};
    FoundPeak cu;
    cu.position = 8.04712;
    cu.positionError = 0.00054;
    cu.fwhm = 0.1612;
    cu.area = 40123.4;
    cu.areaError = 210.7;
    cu.background = 512.2;
    cu.significance = 190.43;
    FoundPeak odd = cu;
    odd.position = 12.5;
    odd.positionError = 0.02;
    odd.area = 95.0;
    odd.areaError = 30.0;
    f.found.peaks = {cu, odd};
    CandidateLine line;
    line.Z = 29;
    line.element = QStringLiteral("Cu");
    line.line = QStringLiteral("Kα");
    line.energy = 8.048;
    // Explanations line up with peaks by index: peak 0 is explained by the Cu line and peak 1 by
    // an empty explanation, and index 1 is also listed as unexplained.
    f.identified.explanations = {{PeakExplanation::Kind::Element, line}, {}};
    f.identified.unexplained = {1};
    IdentifiedElement e;
    e.Z = 29;
    e.symbol = QStringLiteral("Cu");
    e.score = 0.934;
    e.lines = {{QStringLiteral("Kα"), 8.048, 0, 40123.4, 210.7}};
    f.identified.elements = {e};
    return f;
}

// Screen texts of a row's cells, so whole rows can be compared at once.
QStringList shown(const ResultTable::Row& row)
{
    QStringList out;
    for (const ResultTable::Cell& c : row)
        out << c.shown;
    return out;
}

TEST(PeakTables, TablesShowWhatTheUncertaintiesAllowAndKeepEveryDigitForCsv)
{
    const QLocale c = QLocale::c();
    const PeakFindings f = twoPeaks();
    const ResultTable peaks = peakTable(f, c);
    ASSERT_EQ(peaks.rowCount(), 2);
    EXPECT_EQ(peaks.columns().at(1), QStringLiteral("Position, keV"));
    // Area 40123.4 ± 210.7 shows as 40120 and 210: the uncertainty to two digits, and the area cut
    // at the same last digit. The unrounded area stays in the cell's exact value.
    EXPECT_EQ(shown(peaks.row(0)),
              (QStringList{"1", "8.04712", "0.00054", "0.161", "40120", "210", "512", "190.4",
                           "Cu Kα"}));
    EXPECT_EQ(shown(peaks.row(1)).last(), QString()); // nothing explains it
    EXPECT_EQ(*peaks.row(0)[4].exact, 40123.4);

    const ResultTable elements = elementTable(f, c);
    ASSERT_EQ(elements.rowCount(), 2);
    EXPECT_EQ(shown(elements.row(0)),
              (QStringList{"Cu", "29", "0.93", "Kα", "8.048", "40120", "210"}));
    // Unexplained peaks get a row of their own, naming each by its 1-based number, so index 1 is
    // peak 2.
    EXPECT_EQ(shown(elements.row(1)).mid(0, 4), (QStringList{"unexplained", "", "", "peak 2"}));

    // The first CSV row after the header holds the exact values, with decimal points and commas
    // between fields, and rows are split by CR LF.
    EXPECT_EQ(peaks.csv().section(QStringLiteral("\r\n"), 1, 1),
              QStringLiteral("1,8.04712,0.00054,0.1612,40123.4,210.7,512.2,190.43,Cu Kα"));
    EXPECT_EQ(findingsSummary(f), QStringLiteral("2 peaks; elements: Cu; 1 unexplained"));
    // German notation on screen, the file's numbers unchanged
    const ResultTable german = peakTable(f, QLocale(QLocale::German));
    EXPECT_EQ(german.row(0)[1].shown, QStringLiteral("8,04712"));
    EXPECT_EQ(german.csv(), peaks.csv());
}

// With the scale emptied, no lines are offered and the caption asks for the energy representation.
// A peak index past the end gives an empty table too.
TEST(PeakTables, UncalibratedPeaksHaveNoLinesToOffer)
{
    PeakFindings f = twoPeaks();
    f.found.scale = {};
    EXPECT_EQ(candidateTable(f, 0).rowCount(), 0);
    EXPECT_TRUE(candidateCaption(f, 0).contains(QStringLiteral("energy representation")));
    EXPECT_EQ(peakTable(f).columns().at(1), QStringLiteral("Position, Channel"));
    EXPECT_EQ(candidateTable(twoPeaks(), 5).rowCount(), 0); // no such peak
}

} // namespace
