// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/chart_rules.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// A fixed C locale keeps "." as the separator in the expected label and readout texts.
const QLocale C(QLocale::C);

// Labels keep at most three decimals and drop trailing zeros. -0.0001 rounds to "0" with no minus
// sign, and the separator comes from the given locale.
TEST(AxisLabelFormat, UpToThreeDecimalsWithoutTrailingZeros)
{
    const QLocale de(QLocale::German);
    EXPECT_EQ(formatAxisLabel(2048, C), QStringLiteral("2048"));
    EXPECT_EQ(formatAxisLabel(0.5, C), QStringLiteral("0.5"));
    EXPECT_EQ(formatAxisLabel(0.1234, C), QStringLiteral("0.123"));
    EXPECT_EQ(formatAxisLabel(-0.0001, C), QStringLiteral("0"));
    EXPECT_EQ(formatAxisLabel(2.25, de), QStringLiteral("2,25"));
}

// Only the left axis in logarithmic mode filters. It keeps labels whose exact text is a decade
// from 0.1 to 10000. The comparison is textual, so "0.10", "1e+06" and the empty label are
// dropped.
TEST(DecadeFilter, LogarithmicLeftAxisKeepsDecadesUpTo10000)
{
    struct Case {
        const char* label;
        bool kept;
    };
    const Case cases[] = {{"0.1", true},   {"1", true},      {"10", true},      {"100", true},
                          {"1000", true},  {"10000", true},  {"100000", false}, {"1000000", false},
                          {"0.01", false}, {"0.5", false},   {"2", false},      {"50", false},
                          {"0.10", false}, {"1e+06", false}, {"", false}};
    for (const Case& c : cases) {
        const QString label = QString::fromLatin1(c.label);
        EXPECT_EQ(axisLabelKept(ChartAxis::Left, true, label, C), c.kept) << c.label;
        EXPECT_TRUE(axisLabelKept(ChartAxis::Left, false, label, C)) << "linear keeps " << c.label;
        for (ChartAxis other : {ChartAxis::Bottom, ChartAxis::Top, ChartAxis::Right})
            EXPECT_TRUE(axisLabelKept(other, true, label, C)) << "only the left axis " << c.label;
    }
    // The decades are compared in the axis's own writing.
    const QLocale de(QLocale::German);
    EXPECT_TRUE(axisLabelKept(ChartAxis::Left, true, QStringLiteral("0,1"), de));
    // Under German the decade is written "0,1", so the dotted form is not recognised.
    EXPECT_FALSE(axisLabelKept(ChartAxis::Left, true, QStringLiteral("0.1"), de));
}

// In the spectrum view the bottom title follows calAsE and the grid follows the setting. The pulse
// view ignores both, always shows the grid and never shows the legend.
TEST(ChartLooks, ViewDecidesTitlesGridAndLegend)
{
    struct Case {
        ChartViewKind view;
        bool calAsE;
        bool gridSetting;
        const char* bottom;
        const char* left;
        bool grid;
        bool legend;
    };
    const Case cases[] = {
        {ChartViewKind::Spectrum, false, false, "MCA Channel", "Counts", false, true},
        {ChartViewKind::Spectrum, true, true, "Energy E, keV", "Counts", true, true},
        {ChartViewKind::Pulse, false, false, "Time, microsecond", "Voltage, mV", true, false},
        {ChartViewKind::Pulse, true, true, "Time, microsecond", "Voltage, mV", true, false},
    };
    for (const Case& c : cases) {
        const AxisTitles t = axisTitles(c.view, c.calAsE);
        EXPECT_EQ(t.bottom, QString::fromLatin1(c.bottom));
        EXPECT_EQ(t.left, QString::fromLatin1(c.left));
        EXPECT_EQ(gridVisible(c.view, c.gridSetting), c.grid) << c.bottom;
        EXPECT_EQ(legendVisible(c.view), c.legend) << c.bottom;
    }
}

// The left axis is captioned Y and the three other axes X. The quantity comes from the view and
// calAsE, and the pulse view reads Time even with calAsE set.
TEST(ChartLooks, AxisDialogCaptionNamesTheAxisAndItsQuantity)
{
    struct Case {
        ChartAxis axis;
        ChartViewKind view;
        bool calAsE;
        const char* caption;
    };
    const Case cases[] = {
        {ChartAxis::Left, ChartViewKind::Spectrum, true, "Y-Axis: Counts"},
        {ChartAxis::Left, ChartViewKind::Pulse, false, "Y-Axis: Voltage"},
        {ChartAxis::Bottom, ChartViewKind::Spectrum, false, "X-Axis: Channel"},
        {ChartAxis::Bottom, ChartViewKind::Spectrum, true, "X-Axis: Energy"},
        {ChartAxis::Bottom, ChartViewKind::Pulse, true, "X-Axis: Time"},
        {ChartAxis::Top, ChartViewKind::Spectrum, true, "X-Axis: Energy"},
        {ChartAxis::Right, ChartViewKind::Spectrum, false, "X-Axis: Channel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(axisDialogCaption(c.axis, c.view, c.calAsE), QString::fromLatin1(c.caption));
}

// top is 2% of the height and legendTop 3%, rounded: 450 gives 9 and 13.5 -> 14, and a zero height
// gives 0.
TEST(ChartLooks, MarginsAreTwoAndThreePercentOfTheHeight)
{
    EXPECT_EQ(chartMargins(500).top, 10);
    EXPECT_EQ(chartMargins(500).legendTop, 15);
    EXPECT_EQ(chartMargins(450).top, 9);
    EXPECT_EQ(chartMargins(450).legendTop, 14) << "13.5 rounds up";
    EXPECT_EQ(chartMargins(0).legendTop, 0);
}

// The clamp replaces the whole point, not one coordinate. Any negative coordinate gives (0, 0),
// even when the other one overflows ((-5, 900) and (2000, -3)). Otherwise any coordinate past the
// size gives (900, 500). The edges themselves are kept.
TEST(CursorReadout, ClampsToTheControlAndWritesTwoDecimals)
{
    const QSize size(900, 500);
    struct Case {
        QPoint mouse;
        QPoint used;
    };
    const Case cases[] = {
        {{120, 80}, {120, 80}},   {{0, 0}, {0, 0}},         {{-4, 80}, {0, 0}},
        {{120, -1}, {0, 0}},      {{-5, 900}, {0, 0}},      {{907, 80}, {900, 500}},
        {{120, 501}, {900, 500}}, {{900, 500}, {900, 500}}, {{2000, -3}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampCursor(c.mouse, size), c.used) << c.mouse.x() << "," << c.mouse.y();

    // X is written with two fixed decimals, and Y switches to exponent form for 1234567. The two
    // values are separated by two blanks, and -0.001 prints without a minus sign.
    EXPECT_EQ(cursorReadout(12.3456, 1234567.0, C), QStringLiteral("X=12.35  Y=1.23457E+06"));
    EXPECT_EQ(cursorReadout(-0.001, 0.0, C), QStringLiteral("X=0.00  Y=0.00"));
    EXPECT_EQ(cursorReadout(2.5, -7.125, QLocale(QLocale::German)),
              QStringLiteral("X=2,50  Y=-7,13"));
}

// Three curves over 16 channels with calibration off, giving the legend rows 0 to 2 something to
// match.
struct LegendFixture : ::testing::Test {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};

    void SetUp() override
    {
        calibration.calAsE = false;
        store.chanNum = 16;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
    }
};

// The star and title come from activeCurve, not from the text passed in. Row 1 given "N3" still
// reads "N2*".
TEST_F(LegendFixture, TheRowNumberedAsTheActiveCurveGetsItsTitleAndStar)
{
    store.setActive(1);
    EXPECT_EQ(legendRowText(store, 0, QStringLiteral("N1")), QStringLiteral("N1"));
    EXPECT_EQ(legendRowText(store, 1, QStringLiteral("N2")), QStringLiteral("N2*"));
    // Rows are matched by number, not by the curve they show.
    EXPECT_EQ(legendRowText(store, 1, QStringLiteral("N3")), QStringLiteral("N2*"));

    // -1 is below the range, 3 equals the curve count and 50 is far past it; no row may be starred
    // then, and each row keeps its own text.
    for (int active : {-1, 3, 50}) {
        store.activeCurve = active;
        for (int row = 0; row < 3; ++row) {
            const QString text = QStringLiteral("N%1").arg(row + 1);
            EXPECT_EQ(legendRowText(store, row, text), text) << "active " << active;
        }
    }
}

TEST(LegendPos, FirstItemGivesTheTopSecondThePitch)
{
    int top = 0;
    int pitch = 0;
    // Item 0 sets top. Item 1 sets the pitch as its y minus top (29 - 15 = 14), and item 2's y of
    // 50 must not change either value.
    captureLegendPos(0, 15, top, pitch);
    EXPECT_EQ(top, 15);
    EXPECT_EQ(pitch, 0) << "one item gives no pitch";
    captureLegendPos(1, 29, top, pitch);
    captureLegendPos(2, 50, top, pitch);
    EXPECT_EQ(top, 15);
    EXPECT_EQ(pitch, 14);
}

TEST(ChannelPixels, MappingThroughTheFirstAndLastPoint)
{
    int zero = -1;
    double perChannel = -1;
    // 5 points from pixel 100.4 to 900.4: 200 pixels apart, point 0 at 100.
    ASSERT_TRUE(channelPixelMapping(100.4, 900.4, 5, zero, perChannel));
    EXPECT_EQ(zero, 100);
    EXPECT_DOUBLE_EQ(perChannel, 200.0);
    EXPECT_EQ(pointIndexPixel(0, zero, perChannel), 100);
    EXPECT_EQ(pointIndexPixel(2.5, zero, perChannel), 600);
    EXPECT_EQ(pointIndexPixel(1.25, zero, perChannel), 350);
    // 1.0625 * 200 = 212.5, so 312.5 rounds up to 313. A negative index extrapolates to -100.
    EXPECT_EQ(pointIndexPixel(1.0625, zero, perChannel), 313) << "half a pixel rounds up";
    EXPECT_EQ(pointIndexPixel(-1, zero, perChannel), -100);

    // Fewer than two points cannot give a spacing, so the call fails and leaves zero and
    // perChannel as they were.
    EXPECT_FALSE(channelPixelMapping(3.0, 3.0, 1, zero, perChannel));
    EXPECT_FALSE(channelPixelMapping(3.0, 3.0, 0, zero, perChannel));
    EXPECT_EQ(zero, 100) << "too few points change nothing";
    EXPECT_DOUBLE_EQ(perChannel, 200.0);

    struct Case {
        double p;
        int points;
        int index;
    };
    // The position rounds half up (7.5 -> 8) and is clamped to 0..points-1. With no points the
    // result is 0.
    const Case cases[] = {{7.2, 16, 7},   {7.5, 16, 8},   {-3.0, 16, 0},
                          {15.4, 16, 15}, {40.0, 16, 15}, {3.0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(nearestPointIndex(c.p, c.points), c.index) << c.p << " of " << c.points;
}

} // namespace
