// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/chart_tools.h"
#include "spectra/curve_store.h"
#include "spectra/curve_style.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarvel {
namespace {

using Step = ChartToolClicks::Step;

// The click state with the two flags it shares with the zoom window.
struct Clicks : testing::Test {
    // These flags are declared before clicks so they exist when it is built. clicks changes them
    // and also sees changes made here.
    bool toolsIdle = true;
    bool awaitingFirstPoint = true;
    ChartToolClicks clicks{toolsIdle, awaitingFirstPoint};
};

TEST_F(Clicks, FitCollectsPeaksThenTheIntervalInEitherOrder)
{
    // The second pass also proves that the first one finished cleanly, since the tool starts again
    // from idle.
    for (const auto& [first, second] : {std::pair{7.6, 3.2}, std::pair{3.2, 7.6}}) {
        // The second argument says whether a curve is under the tool; false refuses the start.
        ASSERT_TRUE(clicks.start(ChartTool::Fit, true));
        EXPECT_FALSE(toolsIdle);
        EXPECT_EQ(clicks.leftClick(4.25, {}), Step::PeakAdded);
        EXPECT_EQ(clicks.leftClick(5.5, {}), Step::PeakAdded);
        EXPECT_EQ(clicks.rightClick({}), Step::PeaksEnded);
        EXPECT_FALSE(clicks.collectingPeaks());
        EXPECT_EQ(clicks.leftClick(first, {}), Step::IntervalStarted);
        EXPECT_FALSE(awaitingFirstPoint);
        // a right click now does not disturb the interval
        EXPECT_EQ(clicks.rightClick({}), Step::None);
        EXPECT_EQ(clicks.leftClick(second, {}), Step::IntervalDone);
        EXPECT_EQ(clicks.finishedTool(), ChartTool::Fit);
        EXPECT_EQ(clicks.peakPositions(), (std::vector<double>{4.25, 5.5}));
        // Interval ends are stored low first and whole, so 3.2 and 7.6 become 3 and 7 in either
        // click order.
        EXPECT_EQ(clicks.intervalLow(), 3);
        EXPECT_EQ(clicks.intervalHigh(), 7);
        EXPECT_TRUE(toolsIdle);
        EXPECT_TRUE(awaitingFirstPoint);
        EXPECT_EQ(clicks.tool(), ChartTool::None);
    }
}

TEST_F(Clicks, TheTwentiethPeakEndsThePeakPhase)
{
    ASSERT_TRUE(clicks.start(ChartTool::Fit, true));
    // Peaks 1 to 19 are added. The twentieth ends the peak phase without a right click, and the
    // next left click opens the interval.
    for (int i = 1; i < 20; ++i)
        ASSERT_EQ(clicks.leftClick(i, {}), Step::PeakAdded) << i;
    EXPECT_EQ(clicks.leftClick(20, {}), Step::PeaksComplete);
    EXPECT_EQ(clicks.peakPositions().size(), 20U);
    EXPECT_EQ(clicks.leftClick(2, {}), Step::IntervalStarted);
}

TEST_F(Clicks, ToolsStartOnlyWhenIdleAndOnACurve)
{
    EXPECT_FALSE(clicks.start(ChartTool::Integral, false));
    EXPECT_TRUE(toolsIdle);

    toolsIdle = false; // the zoom window waits for its clicks
    EXPECT_FALSE(clicks.start(ChartTool::Distance, true));
    // releasing a tool that never started leaves the zoom window busy
    clicks.cancel(ChartTool::Distance);
    EXPECT_FALSE(toolsIdle);
    // With no tool running, clicks are ignored.
    EXPECT_EQ(clicks.leftClick(3, {1, 2}), Step::None);

    toolsIdle = true;
    ASSERT_TRUE(clicks.start(ChartTool::Integral, true));
    // A second tool cannot start while the integral is running.
    EXPECT_FALSE(clicks.start(ChartTool::Baseline, true));
    EXPECT_EQ(clicks.leftClick(3, {}), Step::IntervalStarted);
    clicks.cancel(ChartTool::Integral);
    EXPECT_TRUE(toolsIdle);
    // the next two-click tool starts with its first point
    EXPECT_TRUE(awaitingFirstPoint);
    EXPECT_EQ(clicks.tool(), ChartTool::None);
}

TEST_F(Clicks, DistanceTakesEitherButtonAndBaselineEndsAtTwentyPoints)
{
    ASSERT_TRUE(clicks.start(ChartTool::Distance, true));
    // The distance tool takes its first point from a right click and its second from a left click.
    EXPECT_EQ(clicks.rightClick({9, 100}), Step::DistanceFirst);
    EXPECT_EQ(clicks.leftClick(0, {4, 130}), Step::DistanceDone);
    ASSERT_EQ(clicks.distancePoints().size(), 2U);
    EXPECT_DOUBLE_EQ(clicks.distancePoints()[1].x, 4);
    EXPECT_TRUE(toolsIdle);

    ASSERT_TRUE(clicks.start(ChartTool::Baseline, true));
    for (int i = 1; i < 20; ++i)
        ASSERT_EQ(clicks.leftClick(0, {double(i), 1}), Step::BaselinePoint);
    EXPECT_EQ(clicks.leftClick(0, {20, 1}), Step::BaselineDone);
    EXPECT_EQ(clicks.baselinePoints().size(), 20U);
    EXPECT_TRUE(toolsIdle);
}

TEST(ChartToolRules, ClicksAreClampedToTheCurve)
{
    // point 0 at pixel 100, 4 pixels per point, 50 points
    struct Case {
        int x;
        double p;
    };
    // Pixel 290 is 190 pixels past 100, and 190 / 4 = 47.5. Clicks left of pixel 100 clamp to 0,
    // and the index never exceeds 48, one short of the last of the 50 points.
    for (const Case& c : {Case{20, 0.0}, Case{100, 0.0}, Case{102, 0.5}, Case{290, 47.5},
                          Case{292, 48.0}, Case{900, 48.0}})
        EXPECT_DOUBLE_EQ(clickedPointIndex(c.x, 100, 4.0, 50), c.p) << c.x;
}

TEST(ChartToolRules, IntegralIsMeasuredFromTheCountAtTheFirstClick)
{
    const std::vector<double> x{1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> y{10, 8, 30, 50, 20, 12, 4};
    // first click on the level of 10 counts: -2 + 20 + 40 + 10 + 2
    EXPECT_DOUBLE_EQ(intervalIntegral(y, 0, 5), 70);
    // clicked right to left: the count at the right end (12) is the level
    EXPECT_DOUBLE_EQ(intervalIntegral(y, 5, 0), -2 - 4 + 18 + 38 + 8 + 0);
    // x[5] = 6 and x[0] = 1, and the text names the lower channel first whatever the click order.
    EXPECT_EQ(
        integralText(QStringLiteral("N1"), x, 5, 0, 58, false, QLocale::c()),
        QStringLiteral("Integral from N1 on Interval from Channel 1 to Channel 6 = 58 Counts"));

    // energy: a count is still a count; the channel width in keV does not weigh it
    const std::vector<double> e{0.5, 0.75, 1.0, 1.25};
    // The level is 10, from the first count, so the sum is 0 + 10 + 20 + 0 = 30.
    EXPECT_DOUBLE_EQ(intervalIntegral(std::vector<double>{10, 20, 30, 10}, 0, 3), 30);
    // The German locale gives decimal commas and energies with two decimals, and the integral is
    // rounded from 1234.56 to 1235.
    EXPECT_EQ(integralText(QStringLiteral("Fe"), e, 0, 3, 1234.56, true, QLocale(QLocale::German)),
              QStringLiteral("Integral from Fe on Interval from 0,50 to 1,25 keV = 1235 Counts"));
}

TEST(ChartToolRules, DistanceTextsAreSignedInTheUnitsOfTheView)
{
    // Distances are the second point minus the first: 2.25 - 12.5 = -10.25, and 130.4 - 100 is
    // shown rounded as 30. Only the unit words change with the view.
    const AxisPoint right{12.5, 100}, left{2.25, 130.4};
    EXPECT_EQ(distanceText(right, left, DistanceUnits::Channels, QLocale::c()),
              QStringLiteral("X-Distance = -10.25 Channels, Y-Distance = 30 Counts."));
    EXPECT_EQ(distanceText(left, right, DistanceUnits::Energy, QLocale::c()),
              QStringLiteral("X-Distance = 10.25 keV, Y-Distance = -30 Counts."));
    EXPECT_EQ(distanceText(left, right, DistanceUnits::Pulse, QLocale::c()),
              QStringLiteral("X-Distance = 10.25 us, Y-Distance = -30 mV."));
}

// A flat curve of 100 counts lets each subtracted line value be read off directly.
struct Baseline : testing::Test {
    const std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<double> y{100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
};

TEST_F(Baseline, SubtractsTheLineBetweenThePointsAndLeavesTheRest)
{
    // line through (3, 10) and (7, 50): 10 counts per channel
    const std::vector<double> expected{100, 100, 100, 80, 70, 60, 50, 100, 100, 100};
    // x = 4 to 7 lose 20, 30, 40 and 50, while x = 3 keeps 100. The order of the points does not
    // change the result.
    EXPECT_EQ(baselineCorrected(x, y, {{3, 10}, {7, 50}}), expected);
    EXPECT_EQ(baselineCorrected(x, y, {{7, 50}, {3, 10}}), expected);
    // below the line the counts go negative, nothing is clamped
    EXPECT_DOUBLE_EQ(baselineCorrected(x, y, {{3, 10}, {7, 250}})[6], -150);
}

TEST_F(Baseline, FewerThanTwoPointsLeaveTheCurveUnchanged)
{
    EXPECT_EQ(baselineCorrected(x, y, {}), y);
    // No segment can be formed, so the curve comes back unchanged.
    EXPECT_EQ(baselineCorrected(x, y, {{5, 40}}), y);
}

TEST_F(Baseline, ASegmentOfNoWidthIsPassedOver)
{
    // a step at x = 5 from 30 to 90, then on with 10 counts per channel
    const std::vector<double> corrected =
        baselineCorrected(x, y, {{3, 10}, {5, 30}, {5, 90}, {7, 110}});
    for (double v : corrected)
        ASSERT_TRUE(std::isfinite(v));
    // x = 4 and 5 lose 20 and 30 on the first segment; x = 6 and 7 lose 100 and 110 on the line
    // from (5, 90) to (7, 110).
    EXPECT_EQ(corrected, (std::vector<double>{100, 100, 100, 80, 70, 0, -10, 100, 100, 100}));
}

TEST(BaselineCurve, TheCorrectedCopyIsANewMeasuredCurve)
{
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration{1, 1024, 0, 64, false};
    CurveStore store{prompts, settings, calibration};
    // Ten channels, to match the ten y values set below.
    store.chanNum = 10;
    ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
    for (int i = 0; i < 10; ++i)
        store.setY(0, i, 100);
    ASSERT_EQ(store.nCounter, 1);

    // The copy is appended as curve 1 and made active, and the source curve keeps its counts.
    ASSERT_TRUE(addBaselineCorrectedCurve(store, 0, {{3, 10}, {7, 50}}));
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.activeCurve, 1);
    EXPECT_EQ(store.title(1), QStringLiteral("N1,cor."));
    EXPECT_DOUBLE_EQ(store.y(1, 4), 70);
    EXPECT_DOUBLE_EQ(store.y(0, 4), 100);
    EXPECT_EQ(store.slot(1, Comment), QStringLiteral("N1 corrected for baseine"));
    // Elapsed and full time both read 0 on the corrected copy.
    EXPECT_EQ(store.slot(1, TElapsed), QStringLiteral("0"));
    EXPECT_EQ(store.slot(1, TFull), QStringLiteral("0"));
    // the number the copy took is handed back: the next measured curve is N2
    EXPECT_EQ(store.nCounter, 1);
    ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
    EXPECT_EQ(store.title(2), QStringLiteral("N2"));
}

} // namespace
} // namespace quarvel
