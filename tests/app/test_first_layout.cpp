// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's first layout (fonts, tick labels, legend) is the costly part of
// showing the window. It runs once the window has asked to be mapped, so that
// it does not delay the window, and before show() returns, so that whatever
// follows show() maps mouse positions as the first paint will show them.
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "support/scripted_prompts.h"

#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace quarvel;

namespace {

struct FirstLayout : ::testing::Test {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};

    FirstLayout()
    {
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
    }
};

} // namespace

TEST_F(FirstLayout, FollowsTheRequestToMapTheWindowAndIsDoneWhenShowReturns)
{
    ChartView& chart = *form.chart();
    // Whether the window had asked to be mapped, at each layout of the chart.
    std::vector<bool> windowVisible;
    QObject::connect(&chart, &QCustomPlot::afterLayout, &chart, [&] {
        windowVisible.push_back(form.windowHandle() && form.windowHandle()->isVisible());
    });

    form.show();
    ASSERT_FALSE(windowVisible.empty()) << "show() returns with the chart laid out";
    for (std::size_t i = 0; i < windowVisible.size(); ++i)
        EXPECT_TRUE(windowVisible[i]) << "layout " << i << " ran before the map request";

    // The positions known after show() are those a full repaint computes.
    const QRect plot = chart.axisRect()->rect();
    const double x500 = chart.xAxis->coordToPixel(500);
    EXPECT_GT(plot.width(), chart.width() / 2);
    chart.repaintNow();
    EXPECT_EQ(chart.axisRect()->rect(), plot);
    EXPECT_DOUBLE_EQ(chart.xAxis->coordToPixel(500), x500);
}
