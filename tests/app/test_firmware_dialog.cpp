// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_E_cal.h"
#include "app/firmware_update_controller.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/connection.h"
#include "detector/faulty_driver.h"
#include "detector/flash.h"
#include "detector/simulator_driver.h"
#include "display/mca_axis.h"
#include "display/mca_prop.h"
#include "support/scripted_prompts.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// The exact question shown when the detector's firmware is older than the program's; tests compare
// whole prompt lists against it, so the "\r" between the two sentences must match too.
const QString kOlder = QStringLiteral("Detector firmware version is older than Quarvel version!\r"
                                      "Should Quarvel update detector firmware?");

// The main window with a simulated detector of firmware version 2, so that the
// first tick of the connection timer offers the update.
struct FlashWindow : ::testing::Test {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    // The config's third value must make the detector report firmware 2, older than the program's,
    // so the first connection tick offers the update.
    SimulatorDriver detector{clock, SimulatorConfig{SimSource::Fe55, 1500.0, 2, 1}};
    // The window talks to this wrapper rather than to the simulator, so every write it sends is
    // counted in driver.writes.
    FaultyDriver driver{detector};
    // Members are built in declaration order, so prompts, clock, settings folder and driver all
    // exist before the window that takes them.
    TForm1 form{{prompts, clock, driver, settingsDir.path() + QLatin1Char('/')}};
    // A reference into the window's update controller; it stays valid only while form lives.
    TFormFlash& flash = *form.firmwareUpdate().FormFlash;
    std::vector<int> barValues;
    std::vector<bool> cancelEnabledWhileUpdating;

    FlashWindow()
    {
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        form.FormAxis()->setExecHook([](TFormAxis&) { return 0; });
        form.FormE_Cal()->setExecHook([](TFormE_Cal&) { return 0; });
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        // The handler runs inside the update, once per bar change. It tries to close the dialog at
        // each step; the run test still ends Accepted with all 27 values, so closing is refused
        // while updating.
        QObject::connect(flash.pb_progress, &QProgressBar::valueChanged, [this](int v) {
            barValues.push_back(v);
            if (flash.updating()) {
                cancelEnabledWhileUpdating.push_back(flash.b_cancel->isEnabled());
                flash.reject(); // Escape or the close button meanwhile
            }
        });
    }

    // Answers the update question Yes and, in the dialog, presses `button`.
    void connectPressing(QPushButton* TFormFlash::*button)
    {
        // Replaces the modal exec: it checks the state every showing starts in, presses the button
        // and returns the result the click left.
        flash.setExecHook([button](TFormFlash& f) {
            EXPECT_TRUE(f.b_program->isEnabled());
            EXPECT_TRUE(f.b_cancel->isEnabled());
            EXPECT_EQ(f.pb_progress->value(), 0);
            (f.*button)->click();
            return f.result();
        });
        // One scripted Yes answers the kOlder question; the connection tick then runs the whole
        // dialog through the hook before it returns.
        prompts.answer(Answer::Yes, QuestionButtons::YesNo);
        form.tmConnectTimer();
    }
};

TEST_F(FlashWindow, TheDialogAsTheUserSeesIt)
{
    EXPECT_EQ(flash.windowTitle(), QStringLiteral("Detector Firmware Update"));
    EXPECT_EQ(flash.size(), QSize(290, 160));
    EXPECT_EQ(flash.lbImportant->text(), QStringLiteral("Important:"));
    EXPECT_EQ(flash.lbUnplug->text(), QStringLiteral("Do not unplug the detector during update!"));
    for (QLabel* label : {flash.lbImportant, flash.lbUnplug}) {
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }
    EXPECT_EQ(flash.lbProgress->text(), QStringLiteral("Operation progress:"));
    EXPECT_EQ(flash.b_program->text(), QStringLiteral("Update Firmware"));
    EXPECT_EQ(flash.b_cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(flash.pb_progress->minimum(), 0);
    // 27 is the number of bar steps a full run reports.
    EXPECT_EQ(flash.pb_progress->maximum(), 27);
    EXPECT_EQ(flash.parentWidget(), &form);
}

TEST_F(FlashWindow, UpdateFirmwareRunsToTheEndAndTheDetectorStarts)
{
    connectPressing(&TFormFlash::b_program);
    std::vector<int> expected;
    // valueChanged fires only on a change, and the bar starts at 0, so the first recorded value is
    // 1: the list reads 1, 2, …, 27.
    for (int v = 1; v <= 27; ++v)
        expected.push_back(v);
    EXPECT_EQ(barValues, expected);
    // Cancel is disabled at every one of the 27 steps and, as the next checks show, enabled again
    // afterwards.
    EXPECT_EQ(cancelEnabledWhileUpdating, std::vector<bool>(27, false));
    EXPECT_EQ(prompts.texts(), QStringList{kOlder});
    EXPECT_EQ(flash.result(), QDialog::Accepted);
    EXPECT_TRUE(flash.b_cancel->isEnabled());
    EXPECT_EQ(form.connection().firmwareVersion(), 3);
    EXPECT_TRUE(form.sbStart()->isEnabled());
    // 20 pages are written although the bar counts 27 steps.
    EXPECT_EQ(detector.detector().flashPages().size(), 20u);
}

TEST_F(FlashWindow, CancelSendsNothing)
{
    connectPressing(&TFormFlash::b_cancel);
    EXPECT_EQ(flash.result(), QDialog::Rejected);
    // The stop, the version request and the start: no erase, no page.
    EXPECT_EQ(driver.writes, 3);
    EXPECT_TRUE(detector.detector().flashPages().empty());
    // Cancelling leaves the old firmware 2 in place, and the detector can still be started.
    EXPECT_EQ(form.connection().firmwareVersion(), 2);
    EXPECT_TRUE(form.sbStart()->isEnabled());
}

TEST_F(FlashWindow, APageAnsweredFLeavesTheDetectorStoppedAndTheBarAt26)
{
    // With this fault set, the run stops one step short, at 26 of 27.
    detector.detector().setFlashFaults({false, 11});
    connectPressing(&TFormFlash::b_program);
    EXPECT_EQ(barValues.back(), 26);
    // The three prompts are the update question, the detector's error, and the failure notice.
    ASSERT_EQ(prompts.texts().size(), 3);
    EXPECT_EQ(prompts.texts()[1], QStringLiteral("Error 14:\rData error!"));
    EXPECT_EQ(prompts.texts()[2], DetectorConnection::updateFailedMessage());
    EXPECT_FALSE(form.sbStart()->isEnabled());
    EXPECT_FALSE(form.detectorConnected());
    EXPECT_EQ(form.connection().aboutVersionText(), QStringLiteral("---"));

    // Shown again, the bar starts from 0.
    detector.detector().setFlashFaults({});
    barValues.clear();
    prompts.clear();
    connectPressing(&TFormFlash::b_program);
    // The failed run left the bar at 26, so resetting it on the next showing emits 0 first.
    EXPECT_EQ(barValues.front(), 0);
    EXPECT_EQ(barValues.back(), 27);
    EXPECT_TRUE(form.sbStart()->isEnabled());
}

} // namespace

// No reply can come from a detector that is gone: the update ends at once with
// one message, and the detector is not started.
TEST_F(FlashWindow, UnpluggingMidUpdateEndsItAtOnceWithOneMessage)
{
    std::uint32_t unpluggedAt = 0;
    const QMetaObject::Connection unplugging = QObject::connect(
        flash.pb_progress, &QProgressBar::valueChanged, [this, &unpluggedAt](int v) {
            if (v == 5) {
                detector.unplug();
                // The tick count is read on the manual clock; only the code under test advances
                // it.
                unpluggedAt = clock.tickCount();
            }
        });
    connectPressing(&TFormFlash::b_program);
    // Disconnected before the second run, so the run after plugging in is not cut off at 5 again.
    QObject::disconnect(unplugging);
    // Less than 100 ticks pass between the unplug and the end of the update, so it does not wait
    // out a reply timeout.
    EXPECT_LT(clock.since(unpluggedAt), 100u);
    EXPECT_EQ(barValues.back(), 5);
    EXPECT_EQ(prompts.texts(),
              QStringList({kOlder, QStringLiteral("The firmware update failed: the connection to "
                                                  "the detector was lost!\rThe detector needs a "
                                                  "new firmware update before it can measure.\r"
                                                  "Quarvel offers the update again when it "
                                                  "connects to the detector.")}));
    EXPECT_EQ(flash.result(), QDialog::Accepted);
    EXPECT_FALSE(form.detectorConnected());
    EXPECT_FALSE(form.sbStart()->isEnabled());

    // Plugged in again, the detector is offered the update once more.
    detector.plugIn();
    barValues.clear();
    prompts.clear();
    connectPressing(&TFormFlash::b_program);
    EXPECT_EQ(prompts.texts(), QStringList{kOlder});
    EXPECT_EQ(barValues.back(), 27);
    EXPECT_TRUE(form.sbStart()->isEnabled());
}
