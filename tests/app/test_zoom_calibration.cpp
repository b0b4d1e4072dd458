// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_E_cal.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_axis.h"
#include "display/mca_prop.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace quarvel;

namespace {

// The main window on the offscreen platform with scripted prompts; its timers
// are stopped so that the test drives the overlay ticks, and the mouse is
// wherever the test puts it.
struct Window {
    // Members are built in declaration order, and the form takes the prompts, clock, detector and
    // settings path by reference, so these must stay declared above it.
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    // The settings path is the temporary directory with a trailing '/', so each window reads and
    // writes settings of its own.
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    // Pixel position that the chart reads as the cursor on each overlay tick; a test sets it
    // before calling tmDrawTimer.
    QPoint mouse{0, 0};
    // What the user does while a dialog is shown.
    std::function<void(TFormAxis&)> onAxisDialog = [](TFormAxis&) {};
    // Each hook does nothing by default; a test assigns its own before the action that opens the
    // dialog.
    std::function<void(TFormE_Cal&)> onCalibration = [](TFormE_Cal&) {};
    // Counts how often the calibration dialog was opened, whatever the user then did in it.
    int calibrationShown = 0;

    Window()
    {
        // Exec hooks run in place of showing a dialog, and their return value stands as its
        // result.
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        // The lambda captures this and reads onAxisDialog at call time, so a test can replace the
        // handler after construction.
        form.FormAxis()->setExecHook([this](TFormAxis& f) {
            onAxisDialog(f);
            return 0;
        });
        form.FormE_Cal()->setExecHook([this](TFormE_Cal& f) {
            ++calibrationShown;
            onCalibration(f);
            return 0;
        });
        // With every timer stopped, nothing happens between steps unless the test calls a tick
        // itself.
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        // The chart asks this callback for the cursor, so the test's mouse field stands in for the
        // real pointer.
        form.Chart1()->setCursorSource([this] { return mouse; });
        form.resize(941, 460);
        form.show();
        // Lays out the chart for the new size, so that coordToPixel gives positions inside the
        // drawn axis rect.
        form.FormResize();
        // channels, 0 to 2048 by 0 to 1000 counts, as at start-up
        form.mnEToNClick();
        form.Chart1()->xAxis->setRange(0, 2048);
        form.Chart1()->yAxis->setRange(0, 1000);
        // Every history slot holds the start view, so any number of Zoom Previous presses ends at
        // this view and never at an empty slot.
        form.zoomHistory().fill({0, 0, 2048, 1000});
        // Repainting applies the ranges to the axis rect, so pixelOf maps values correctly from
        // the first test step.
        form.Chart1()->repaintNow();
    }

    // Rounds to the nearest pixel, so a value can come back up to half a pixel off; tests allow
    // one pixel's width in axis units.
    QPoint pixelOf(double x, double y) const
    {
        return {qRound(form.Chart1()->xAxis->coordToPixel(x)),
                qRound(form.Chart1()->yAxis->coordToPixel(y))};
    }
    // Order is x lower, x upper, y lower, y upper, the same as the fields of a zoom history slot.
    std::array<double, 4> ranges() const
    {
        const QCPRange x = form.Chart1()->xAxis->range();
        const QCPRange y = form.Chart1()->yAxis->range();
        return {x.lower, x.upper, y.lower, y.upper};
    }
    // A zoom window armed by the button, from `from` to `to` (axis values).
    void drawZoomWindow(QPointF from, QPointF to)
    {
        // Checking the button before calling its handler mimics a press, where the state changes
        // before the click is handled.
        form.sbZoom()->setChecked(true);
        form.sbZoomClick();
        // The first click, at the value `from`, fixes the first corner and starts the rubber band.
        form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, pixelOf(from.x(), from.y()));
        mouse = pixelOf(to.x(), to.y());
        form.tmDrawTimer();
        // the corner is where the last tick saw the mouse, not the release pixel
        form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, mouse + QPoint(40, 40));
        // The new ranges only show up in the axes after a repaint.
        form.Chart1()->repaintNow();
    }
    // Fields in order: first channel, first energy, second channel, second energy, as typed into
    // the dialog.
    void setCalibrationFields(TFormE_Cal& f, const char* n1, const char* e1, const char* n2,
                              const char* e2)
    {
        f.eN1->setText(QLatin1String(n1));
        f.eE1->setText(QLatin1String(e1));
        f.eN2->setText(QLatin1String(n2));
        f.eE2->setText(QLatin1String(e2));
    }
    // One measured curve, in channels.
    void channelsWithACurve()
    {
        // A failing ASSERT here returns from this helper only; the calling test then goes on.
        ASSERT_FALSE(form.calibration().calAsE);
        // Adds one curve; later steps read it as curve 0.
        form.store().CreateNewSpectrum(QLatin1Char('N'));
    }
};

// Each test gets a fresh Window and uses its members without qualification.
struct ZoomWindowFixture : ::testing::Test, Window {};

} // namespace

TEST_F(ZoomWindowFixture, AWindowDrawnBackwardsGivesTheSameRange)
{
    const std::array<double, 4> start = ranges();
    // the window of one pixel column or row is within an axis unit of these
    const double tolX = (start[1] - start[0]) / form.Chart1()->axisRect()->width();
    const double tolY = (start[3] - start[2]) / form.Chart1()->axisRect()->height();

    for (const bool backwards : {false, true}) {
        // The backward pass uses a second, fresh window so both passes start from the same view
        // and the same history.
        Window fresh;
        Window* f = backwards ? &fresh : this;
        // Axis values, not pixels: x 300 to 1500 and counts 200 to 800, so the upper left corner
        // has the larger count.
        const QPointF upperLeft(300, 800);
        const QPointF lowerRight(1500, 200);
        f->drawZoomWindow(backwards ? lowerRight : upperLeft, backwards ? upperLeft : lowerRight);
        const std::array<double, 4> r = f->ranges();
        EXPECT_NEAR(r[0], 300, tolX) << backwards;
        EXPECT_NEAR(r[1], 1500, tolX) << backwards;
        EXPECT_NEAR(r[2], 200, tolY) << backwards;
        EXPECT_NEAR(r[3], 800, tolY) << backwards;
        // A finished zoom releases the button, frees the tools, waits again for a first corner and
        // clears the rubber band.
        EXPECT_FALSE(f->form.sbZoom()->isChecked());
        EXPECT_TRUE(f->form.flags().toolsIdle);
        EXPECT_TRUE(f->form.flags().awaitingFirstPoint);
        EXPECT_TRUE(f->form.Chart1()->overlayFigures().empty());
    }
}

TEST_F(ZoomWindowFixture, TheRubberBandFollowsTheMouseFromTheFirstCorner)
{
    // Alt+Z arms the zoom tool just as the button does.
    form.FormKeyDown(Qt::Key_Z, Qt::AltModifier);
    EXPECT_TRUE(form.sbZoom()->isChecked());
    EXPECT_TRUE(form.flags().toolsIdle); // armed from the keyboard: idle until the first click
    const QPoint first = pixelOf(500, 500);
    form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_FALSE(form.flags().toolsIdle);
    // The first click starts the draw timer, which is why the test must stop nothing more before
    // ticking.
    EXPECT_TRUE(form.tmDraw().isActive());
    mouse = first + QPoint(60, 30);
    form.tmDrawTimer();
    // Each tick draws one band; the second tick must replace the first rather than add to it.
    ASSERT_EQ(form.Chart1()->overlayFigures().size(), 1);
    mouse = first + QPoint(90, 50);
    form.tmDrawTimer();
    EXPECT_EQ(form.Chart1()->overlayFigures().size(), 1); // the old band is gone
}

TEST_F(ZoomWindowFixture, AWindowWithoutWidthOrHeightLeavesTheView)
{
    const std::array<double, 4> start = ranges();
    // Kept to show that a refused window pushes nothing into the history.
    const AxisRanges slot1Before = form.zoomHistory()[1];
    // second click before the first tick, then a window of zero height
    for (const QPoint second : {QPoint(0, 0), QPoint(80, 0)}) {
        form.sbZoom()->setChecked(true);
        form.sbZoomClick();
        const QPoint first = pixelOf(400, 400);
        form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, first);
        // The null offset skips the tick, so the mouse field still holds the position from the
        // previous pass.
        if (!second.isNull()) {
            mouse = first + second;
            form.tmDrawTimer();
        }
        form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, first + second);
        form.Chart1()->repaintNow();
        EXPECT_EQ(ranges(), start) << second.x();
        EXPECT_FALSE(form.sbZoom()->isChecked());
        EXPECT_TRUE(form.flags().toolsIdle);
        // Slot 0 still holds the start view and slot 1 is unchanged, so no zoom step was recorded.
        EXPECT_EQ(form.zoomHistory()[0].xMin, start[0]);
        EXPECT_EQ(form.zoomHistory()[0].xMax, start[1]);
        EXPECT_EQ(form.zoomHistory()[1].xMin, slot1Before.xMin);
    }
}

TEST_F(ZoomWindowFixture, CancellingAfterTheFirstCornerRestoresTheView)
{
    const std::array<double, 4> start = ranges();
    form.sbZoom()->setChecked(true);
    form.sbZoomClick();
    form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, pixelOf(400, 400));
    mouse = pixelOf(900, 700);
    form.tmDrawTimer();
    // Escape after the first corner and one tick cancels the tool and stops the draw timer.
    form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    form.Chart1()->repaintNow();
    EXPECT_FALSE(form.sbZoom()->isChecked());
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_TRUE(form.flags().awaitingFirstPoint);
    EXPECT_FALSE(form.tmDraw().isActive());
    EXPECT_TRUE(form.Chart1()->overlayFigures().empty());
    EXPECT_EQ(ranges(), start);
}

TEST_F(ZoomWindowFixture, ZoomPreviousPressedTwentyFiveTimesEndsAtTheOldestState)
{
    const std::array<double, 4> start = ranges();
    std::array<std::array<double, 4>, 3> zoomed{};
    // Three nested windows, each inside the last, so every Zoom Previous step has a distinct view
    // to return to.
    drawZoomWindow({100, 900}, {1800, 100});
    zoomed[0] = ranges();
    drawZoomWindow({300, 700}, {1500, 200});
    zoomed[1] = ranges();
    drawZoomWindow({500, 600}, {1000, 300});
    zoomed[2] = ranges();
    ASSERT_NE(zoomed[2], zoomed[1]);

    // The toolbar button and the menu item each step back one view.
    form.sbZPrevClick();
    form.Chart1()->repaintNow();
    EXPECT_EQ(ranges(), zoomed[1]);
    form.mnZoomVorherClick();
    form.Chart1()->repaintNow();
    EXPECT_EQ(ranges(), zoomed[0]);
    // Presses 3 to 25 add 23 more, 25 in all, far more than the slots filled; the surplus lands on
    // the start view.
    for (int press = 3; press <= 25; ++press)
        form.sbZPrevClick();
    form.Chart1()->repaintNow();
    EXPECT_EQ(ranges(), start);
}

TEST_F(ZoomWindowFixture, ZoomCommandsWaitWhileAToolIsBusy)
{
    // A busy tool is simulated directly through the flags.
    form.flags().toolsIdle = false;
    form.sbZoom()->setChecked(true);
    form.sbZoomClick();
    // While a tool is busy the zoom button unchecks itself instead of arming.
    EXPECT_FALSE(form.sbZoom()->isChecked());
    const std::array<double, 4> start = ranges();
    // Zoom All and Zoom Previous are both ignored while busy, so the ranges stay.
    form.sbZAllClick();
    form.sbZPrevClick();
    form.Chart1()->repaintNow();
    EXPECT_EQ(ranges(), start);
    int shown = 0;
    onAxisDialog = [&shown](TFormAxis&) { ++shown; };
    // A right click on the bottom axis would open the axis dialog; while busy it must not.
    form.Chart1ClickAxis(ChartAxis::Bottom, Qt::RightButton);
    EXPECT_EQ(shown, 0);
}

TEST_F(ZoomWindowFixture, AxisDialogRefusesLimitsThatMakeNoRangeAndStaysOpen)
{
    const std::array<double, 4> start = ranges();
    struct Attempt {
        const char* min;
        const char* max;
        QString message;
    };
    const Attempt bad[] = {
        {"500", "100", QStringLiteral("The minimum must be smaller than the maximum.")},
        {"100", "100", QStringLiteral("The minimum must be smaller than the maximum.")},
        {"1x0", "500", QStringLiteral("'1x0' is not a valid floating point value.")},
        {"100", "", QStringLiteral("'' is not a valid floating point value.")},
    };
    bool closedEarly = false;
    // The hook runs inside Chart1ClickAxis, so every attempt below happens while the dialog is
    // open and before the click returns.
    onAxisDialog = [&](TFormAxis& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("X-Axis: Channel"));
        EXPECT_FALSE(d.chbLog->isVisibleTo(&d));
        // The minimum shows two decimals; the maximum also drops the locale's group separator, so
        // 2048 never appears as "2,048.00".
        EXPECT_EQ(d.eMin->text(), QLocale().toString(0.0, 'f', 2));
        EXPECT_EQ(d.eMax->text(),
                  QLocale().toString(2048.0, 'f', 2).remove(QLocale().groupSeparator()));
        for (const Attempt& a : bad) {
            prompts.clear();
            d.eMin->setText(QLatin1String(a.min));
            d.eMax->setText(QLatin1String(a.max));
            d.Button1Click();
            // Collected here and checked after the hook, since the dialog must stay open through
            // every bad attempt.
            closedEarly |= d.closed();
            // A failing ASSERT returns from the lambda only; the rest of the test still runs.
            ASSERT_EQ(prompts.shown().size(), 1u) << a.min;
            EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("error"));
            EXPECT_EQ(prompts.shown()[0].text, a.message);
            // A refused attempt leaves the chart's ranges untouched.
            EXPECT_EQ(ranges(), start) << a.min; // nothing applied
        }
        d.eMin->setText(QStringLiteral("100"));
        d.eMax->setText(QStringLiteral("500"));
        d.Button1Click();
        EXPECT_TRUE(d.closed());
    };
    form.Chart1ClickAxis(ChartAxis::Bottom, Qt::RightButton);
    EXPECT_FALSE(closedEarly);
    form.Chart1()->repaintNow();
    EXPECT_EQ(ranges()[0], 100);
    EXPECT_EQ(ranges()[1], 500);
    // the right click records the new range; Zoom Previous returns to the old
    EXPECT_EQ(form.zoomHistory()[0].xMin, 100);
    EXPECT_EQ(form.zoomHistory()[0].xMax, 500);
    // One step back from the dialog's range returns exactly to the view before the right click.
    form.sbZPrevClick();
    form.Chart1()->repaintNow();
    EXPECT_EQ(ranges(), start);
}

TEST_F(ZoomWindowFixture, LogarithmicLeftAxisNeedsAMinimumAboveZero)
{
    // The counts axis dialog offers the logarithmic switch, unlike the channel axis dialog.
    onAxisDialog = [&](TFormAxis& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Y-Axis: Counts"));
        EXPECT_TRUE(d.chbLog->isVisibleTo(&d));
        d.chbLog->setChecked(true);
        d.eMin->setText(QStringLiteral("0"));
        d.eMax->setText(QStringLiteral("1000"));
        d.Button1Click();
        // A minimum of 0 is refused while the log box is checked; the axis stays linear until a
        // valid attempt.
        EXPECT_FALSE(d.closed());
        EXPECT_EQ(prompts.lastText(),
                  QStringLiteral("A logarithmic axis needs a minimum greater than 0."));
        EXPECT_FALSE(form.Chart1()->leftLogarithmic());
        // Written through the locale so the decimal point matches what the dialog parses.
        d.eMin->setText(QLocale().toString(0.5));
        d.Button1Click();
        EXPECT_TRUE(d.closed());
    };
    // Alt+Y opens the counts axis dialog.
    form.FormKeyDown(Qt::Key_Y, Qt::AltModifier);
    EXPECT_TRUE(form.Chart1()->leftLogarithmic());
    EXPECT_DOUBLE_EQ(form.Chart1()->axisMinimum(ChartAxis::Left), 0.5);
    EXPECT_DOUBLE_EQ(form.Chart1()->axisMaximum(ChartAxis::Left), 1000);
}

TEST_F(ZoomWindowFixture, CalibrationRefusesFallingOrFlatScalesAndStaysOpen)
{
    channelsWithACurve();
    struct Attempt {
        const char* fields[4];
        QString message;
    };
    const Attempt bad[] = {
        {{"800", "1.0", "100", "5.9"},
         QStringLiteral("The energy must rise with the channel: the higher channel needs the "
                        "higher energy.")},
        {{"500", "1.0", "500", "5.9"}, QStringLiteral("The two channels must differ.")},
        {{"100", "2.0", "800", "2.0"}, QStringLiteral("The two energies must differ.")},
        // a good first field is not taken when a later one is bad
        {{"100", "1.0", "800", "keV"},
         QStringLiteral("'keV' is not a valid floating point value.")},
    };
    // Snapshot taken to show that no refused attempt changes the stored calibration.
    const EnergyCalibration before = form.calibration();
    onCalibration = [&](TFormE_Cal& d) {
        for (const Attempt& a : bad) {
            prompts.clear();
            setCalibrationFields(d, a.fields[0], a.fields[1], a.fields[2], a.fields[3]);
            d.btOKClick();
            // A refused attempt leaves the dialog open and shows exactly one error prompt.
            EXPECT_FALSE(d.closed()) << a.fields[0];
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("error"));
            EXPECT_EQ(prompts.shown()[0].text, a.message);
            EXPECT_EQ(form.calibration().n1, before.n1);
            EXPECT_EQ(form.calibration().E1, before.E1);
            EXPECT_FALSE(form.calibration().calAsE);
        }
        // Rows are given with the higher channel first; the checks below show they are stored as
        // (100, 1.0) and (800, 5.9).
        setCalibrationFields(d, "800", "5.9", "100", "1.0"); // rows reversed
        d.btOKClick();
        EXPECT_TRUE(d.closed());
    };
    // Pressing the energy button opens the calibration dialog; on OK the form switches to energy
    // and keeps the button down.
    form.sbE()->setChecked(true);
    form.sbEClick();
    EXPECT_TRUE(form.calibration().calAsE);
    EXPECT_EQ(form.calibration().n1, 100);
    EXPECT_EQ(form.calibration().E1, 1.0);
    EXPECT_EQ(form.calibration().n2, 800);
    EXPECT_EQ(form.calibration().E2, 5.9);
    EXPECT_TRUE(form.sbE()->isChecked());
}

TEST_F(ZoomWindowFixture, EnergyAndBackGivesTheChannelNumbers)
{
    channelsWithACurve();
    const AxisRanges slot0 = form.zoomHistory()[0];
    onCalibration = [&](TFormE_Cal& d) {
        setCalibrationFields(d, "100", "1.0", "800", "5.9");
        d.btOKClick();
    };
    form.mnNToEClick();
    EXPECT_TRUE(form.sbE()->isChecked());
    EXPECT_EQ(form.Chart1()->xAxis->label(), QStringLiteral("Energy E, keV"));
    const Curve& c = form.store().curve(0);
    for (const int i : {0, 99, 799, static_cast<int>(c.x.size()) - 1}) {
        const double channel = i + 1;
        // Line through (100, 1.0) and (800, 5.9): slope 4.9 / 700 = 0.007 keV per channel; index i
        // is channel i + 1, so i = 99 gives 1.0 and i = 799 gives 5.9.
        EXPECT_NEAR(c.x[static_cast<std::size_t>(i)], 1.0 + (channel - 100) * 4.9 / 700, 1e-9);
    }
    // The zoom history is converted with the same line, so Zoom Previous stays valid in energy.
    EXPECT_NEAR(form.zoomHistory()[0].xMin, 1.0 + (slot0.xMin - 100) * 4.9 / 700, 1e-9);
    EXPECT_NEAR(form.zoomHistory()[0].xMax, 1.0 + (slot0.xMax - 100) * 4.9 / 700, 1e-9);
    form.Chart1()->repaintNow();
    // After a repaint the x axis shows the converted slot 0.
    EXPECT_NEAR(form.Chart1()->xAxis->range().upper, form.zoomHistory()[0].xMax, 1e-9);

    form.mnEToNClick();
    EXPECT_TRUE(form.sbN()->isChecked());
    EXPECT_FALSE(form.calibration().calAsE);
    EXPECT_EQ(form.Chart1()->xAxis->label(), QStringLiteral("MCA Channel"));
    // Back in channels every x is exactly its channel number i + 1, not a near value from
    // converting back.
    for (std::size_t i = 0; i < c.x.size(); ++i)
        ASSERT_EQ(c.x[i], static_cast<double>(i + 1)) << i;
    // History comes back only within 1e-9, since it went through the line and its inverse.
    EXPECT_NEAR(form.zoomHistory()[0].xMin, slot0.xMin, 1e-9);
    EXPECT_NEAR(form.zoomHistory()[0].xMax, slot0.xMax, 1e-9);
}

TEST_F(ZoomWindowFixture, CancelLeavesChannelsWithTheChannelButtonDown)
{
    channelsWithACurve();
    // The user cancels instead of confirming.
    onCalibration = [](TFormE_Cal& d) { d.btCancelClick(); };
    form.sbE()->setChecked(true);
    form.sbEClick();
    // The dialog opened once, and on Cancel the channel button comes back down with no prompt;
    // x[9] stays channel 10.
    EXPECT_EQ(calibrationShown, 1);
    EXPECT_FALSE(form.calibration().calAsE);
    EXPECT_TRUE(form.sbN()->isChecked());
    EXPECT_FALSE(form.sbE()->isChecked());
    EXPECT_EQ(form.store().curve(0).x[9], 10.0);
    EXPECT_EQ(form.Chart1()->xAxis->label(), QStringLiteral("MCA Channel"));
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(ZoomWindowFixture, SwitchingWhileAToolWaitsIsUndone)
{
    channelsWithACurve();
    // While a tool is busy the energy press opens no dialog and the channel button is pressed
    // again.
    form.flags().toolsIdle = false;
    form.sbE()->setChecked(true);
    form.sbEClick();
    EXPECT_EQ(calibrationShown, 0);
    EXPECT_TRUE(form.sbN()->isChecked());
    EXPECT_FALSE(form.calibration().calAsE);

    form.flags().toolsIdle = true;
    onCalibration = [&](TFormE_Cal& d) { d.btOKClick(); }; // the shown calibration, unchanged
    form.mnNToEClick();
    ASSERT_TRUE(form.calibration().calAsE);
    // The energy value of channel 10, to show that the refused switch below leaves the curve as it
    // is.
    const double x9 = form.store().curve(0).x[9];

    form.flags().toolsIdle = false;
    form.sbN()->setChecked(true);
    // Pressing the channel button while busy is undone: energy stays selected and the data
    // untouched.
    form.sbNClick();
    EXPECT_TRUE(form.sbE()->isChecked());
    EXPECT_TRUE(form.calibration().calAsE);
    EXPECT_EQ(form.store().curve(0).x[9], x9);
}

TEST_F(ZoomWindowFixture, FindMinAndMaxShowsTheDataRangeFromZero)
{
    channelsWithACurve();
    // A narrow range first, so the Min/Max result cannot match the view already shown.
    form.Chart1()->xAxis->setRange(300, 400);
    onAxisDialog = [&](TFormAxis& d) {
        // Min/Max fills 0 and the channel count into the fields and turns the bottom axis off
        // automatic.
        d.btMinMaxClick();
        EXPECT_EQ(d.eMin->text(), QLocale().toString(0.0, 'f', 2));
        const double top = form.store().chanNum;
        EXPECT_EQ(d.eMax->text(),
                  QLocale().toString(top, 'f', 2).remove(QLocale().groupSeparator()));
        EXPECT_FALSE(form.Chart1()->axisAutomatic(ChartAxis::Bottom));
        d.Button1Click();
    };
    // Alt+X opens the bottom axis dialog; OK in the hook applies 0 to chanNum.
    form.FormKeyDown(Qt::Key_X, Qt::AltModifier);
    form.Chart1()->repaintNow();
    EXPECT_EQ(ranges()[0], 0);
    EXPECT_EQ(ranges()[1], form.store().chanNum);
}
