// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A measurement end to end: the main window on offscreen widgets, the
// simulated detector behind the driver interface, everything on a manual clock.
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/acquisition.h"
#include "detector/simulator_driver.h"
#include "display/mca_prop.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QTabWidget>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace quarvel;

namespace {

// Members are built in declaration order. So the form is built after the prompts, clock, settings
// folder and detector it is given, and destroyed before them.
struct Bench {
    ScriptedPrompts prompts;
    // The measurement comment reports this wall time of the clock as the start time.
    ManualClock clock{0, QDateTime(QDate(2013, 2, 3), QTime(9, 5, 7))};
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    int propertiesShown = 0;
    QString startCaption;

    Bench()
    {
        // With these timers stopped, only the test fires them, at the steps it chooses.
        for (QTimer* t :
             {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(), &form.tmCursorCoord()})
            t->stop();
        // This hook stands in for the modal properties dialog. It counts each opening and keeps
        // the OK caption as it was when the dialog opened.
        form.FormProp()->setExecHook([this](TFormProp& dialog) {
            ++propertiesShown;
            startCaption = dialog.btOK->text();
            return 0;
        });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        // Without this, the default WindowState would maximise the window. The size is the default
        // Width and Height from Settings.
        form.setWindowState(Qt::WindowNoState);
        form.resize(941, 460);
        form.show();
    }

    void connect()
    {
        form.tmConnectTimer();
        // A failed ASSERT here returns only from this helper, not from the test calling it.
        ASSERT_TRUE(form.detectorConnected());
        ASSERT_TRUE(form.sbStart()->isEnabled());
    }

    // One second of the update timer.
    void poll(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // The clock moves before the tick, so each poll covers exactly one second.
            clock.advance(1000);
            form.tmUpdateTimer();
        }
    }

    CurveStore& store() { return form.store(); }
    int active() { return store().activeCurve; }
    QString slot(int n) { return store().slot(active(), n); }
    double total()
    {
        // The total counts of the active curve; it is 0.0 for an empty curve.
        const auto& y = store().curve(active()).y;
        return std::accumulate(y.begin(), y.end(), 0.0);
    }
};

struct Measurement : ::testing::Test, Bench {};

} // namespace

TEST_F(Measurement, RunsToThePresetAndShowsTheIronLines)
{
    connect();
    form.FormKeyDown(Qt::Key_F9, Qt::NoModifier);
    ASSERT_TRUE(form.measuring());
    EXPECT_TRUE(prompts.shown().empty()) << "a first start asks nothing";
    EXPECT_EQ(store().title(active()), QStringLiteral("N1"));
    EXPECT_FALSE(form.sbFit()->isEnabled());
    EXPECT_TRUE(form.sbOscilloscope()->isEnabled());
    EXPECT_FALSE(form.tmConnect().isActive());

    // After 299 polls the 300 s preset is one second short, so the next poll ends the measurement.
    poll(299);
    EXPECT_TRUE(form.measuring());
    EXPECT_TRUE(form.statusText(0).startsWith(
        QStringLiteral("Spectrum: N1; Duration: 300 s; Measured: 299 s; ")))
        << form.statusText(0).toStdString();
    poll();
    EXPECT_FALSE(form.measuring());
    EXPECT_FALSE(form.sbStart()->isChecked());
    EXPECT_TRUE(form.tmConnect().isActive());
    EXPECT_EQ(slot(TElapsed), QStringLiteral("300"));
    EXPECT_EQ(slot(TFull), QStringLiteral("300"));
    EXPECT_TRUE(
        slot(Comment).startsWith(QStringLiteral("Measurement started at 9:5:7 on 3.2.2013; ")))
        << slot(Comment).toStdString();
    EXPECT_TRUE(slot(Comment).contains(QStringLiteral("  Dead Time=")));
    EXPECT_TRUE(slot(Comment).endsWith(QStringLiteral(" %)")));

    // Mn K-alpha at 5.9 keV: the default calibration puts it at point index 94.
    const auto& y = store().curve(active()).y;
    // The default calibration has channel n = 1 + E·1023/64. So 5.9 keV is channel 95.3, which is
    // point index 94.3 with 1-based channels. The search starts at index 50 to skip the low end.
    const auto peak = std::max_element(y.begin() + 50, y.begin() + 200) - y.begin();
    EXPECT_NEAR(static_cast<double>(peak), 94.0, 1.0);
    // 1500 photons a second, less those lost in the 200 us after each one taken.
    EXPECT_NEAR(total(), 1500.0 / 1.3 * 300, 1500.0 / 1.3 * 300 * 0.05);
}

TEST_F(Measurement, AnUnfinishedCurveMayBeContinued)
{
    connect();
    form.mnStartClick();
    poll(60);
    form.mnStopClick();
    EXPECT_EQ(slot(TElapsed), QStringLiteral("60"));
    const double counted = total();

    // The queued Yes answers the continue question, so the same curve goes on from 60 s to 61 s.
    prompts.answer(Answer::Yes);
    form.mnStartClick();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("Should measurement of N1 be continued? You can choose \"No\" to "
                             "create a new spectrum."));
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Info"));
    EXPECT_EQ(store().count(), 1);
    poll();
    EXPECT_EQ(form.acquisition().elapsedSec, 61);
    EXPECT_GT(total(), counted);

    form.mnStopClick();
    // No makes a new curve, N2, whose time starts from 0.
    prompts.answer(Answer::No);
    form.mnStartClick();
    EXPECT_EQ(store().count(), 2);
    EXPECT_EQ(store().title(active()), QStringLiteral("N2"));
    EXPECT_EQ(form.acquisition().elapsedSec, 0);
}

TEST_F(Measurement, ResetClearsCountsAndTimeAndGoesOn)
{
    connect();
    form.mnStartClick();
    poll(5);
    ASSERT_GT(total(), 0.0);
    // The reset empties the curve and its time, but keeps the measurement running.
    form.sbResetSpectrumClick();
    EXPECT_EQ(total(), 0.0);
    EXPECT_EQ(form.acquisition().elapsedSec, 0);
    EXPECT_TRUE(form.measuring());
    poll();
    EXPECT_EQ(form.acquisition().elapsedSec, 1);
    EXPECT_GT(total(), 0.0);
}

TEST_F(Measurement, WarningsBlinkWithTheirPriority)
{
    connect();
    form.mnStartClick();
    poll(2);
    EXPECT_TRUE(form.pnInfo()->isHidden());

    detector.detector().setOverload(true);
    poll();
    EXPECT_FALSE(form.pnInfo()->isHidden());
    EXPECT_EQ(form.pnInfo()->text(),
              QStringLiteral("Ambient temperature or X-Ray load is too high!"));
    const QColor first = form.pnInfo()->palette().color(QPalette::WindowText);
    poll();
    EXPECT_NE(form.pnInfo()->palette().color(QPalette::WindowText), first) << "it blinks";

    // With both faults set, the low-voltage text wins over the overload text.
    detector.detector().setLowVoltage(true);
    poll(2);
    EXPECT_EQ(form.pnInfo()->text(), QStringLiteral("Voltage on USB port is too low!"));

    detector.detector().setLowVoltage(false);
    detector.detector().setOverload(false);
    poll(2);
    EXPECT_TRUE(form.pnInfo()->isHidden());

    detector.detector().setSilent(true);
    // Ten silent polls still show nothing. Two more bring the malfunction warning.
    poll(10);
    EXPECT_TRUE(form.pnInfo()->isHidden()) << "ten seconds of silence are still normal";
    poll(2);
    EXPECT_EQ(form.pnInfo()->text(), QStringLiteral("Detector malfunction is detected!"));
    EXPECT_TRUE(form.measuring()) << "warnings do not stop the measurement";
}

// The overload threshold scales with the span a poll covers: four empty
// records a second. A poll right after a late one covers one second again.
TEST_F(Measurement, OverloadIsJudgedOnTheSpanOfThePollItself)
{
    connect();
    form.mnStartClick();
    detector.detector().setOverload(true); // five empty records a second
    poll();
    EXPECT_FALSE(form.pnInfo()->isHidden());
    // Three seconds bring 15 empty records, more than the 12 allowed for that span. The single
    // poll after it covers one second again: 5 against 4.
    clock.advance(3000);
    form.tmUpdateTimer();
    EXPECT_FALSE(form.pnInfo()->isHidden()) << "three seconds bring fifteen";
    poll();
    EXPECT_FALSE(form.pnInfo()->isHidden()) << "one second brings five";
    EXPECT_EQ(form.pnInfo()->text(),
              QStringLiteral("Ambient temperature or X-Ray load is too high!"));
}

TEST_F(Measurement, ALostLinkEndsTheMeasurementAndKeepsTheCounts)
{
    connect();
    form.mnStartClick();
    poll(3);
    const double counted = total();
    ASSERT_GT(counted, 0.0);
    detector.unplug();
    poll();
    EXPECT_FALSE(form.measuring());
    EXPECT_FALSE(form.sbStart()->isChecked());
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Connection to the detector is lost! Measurement stopped."));
    EXPECT_EQ(total(), counted);
    EXPECT_EQ(slot(TElapsed), QStringLiteral("3"));
    EXPECT_TRUE(form.flags().spectrumView);

    // the link watch takes over again and finds the detector once it is back
    form.tmConnectTimer();
    // With the detector still unplugged, a connect tick leaves Start disabled.
    EXPECT_FALSE(form.sbStart()->isEnabled());
    detector.plugIn();
    form.tmConnectTimer();
    EXPECT_TRUE(form.sbStart()->isEnabled());
}

TEST_F(Measurement, ALostLinkEndsTheMeasurementEvenWhileAChartToolWaitsForClicks)
{
    connect();
    form.mnStartClick();
    poll(2);
    // The failed poll must still stop the measurement and show a plain message with one OK button.
    form.flags().toolsIdle = false; // as while a fit waits for its peaks
    detector.unplug();
    poll();
    EXPECT_FALSE(form.measuring());
    EXPECT_FALSE(form.sbStart()->isChecked());
    EXPECT_FALSE(form.tmUpdate().isActive());
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().kind, QStringLiteral("message"));
    EXPECT_EQ(prompts.shown().back().buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Connection to the detector is lost! Measurement stopped."));
}

// A modal question or a long fit holds the window; the poll that follows
// sorts everything queued meanwhile and must count the same span of time.
TEST_F(Measurement, APollThatComesLateCountsTheTimeThatPassed)
{
    connect();
    form.mnStartClick();
    poll(2);
    // The late tick covers 6 s, bringing the time to 2 + 6 = 8 s. The later rate per second must
    // stay within 10% of the rate up to then.
    clock.advance(6000);
    form.tmUpdateTimer();
    EXPECT_TRUE(form.statusText(0).contains(QStringLiteral("Measured: 8 s; ")))
        << form.statusText(0).toStdString();
    const double perSecond = total() / 8.0;
    poll(2);
    EXPECT_NEAR(total() / 10.0, perSecond, perSecond * 0.1)
        << "counts and measured time stay in step";
}

TEST_F(Measurement, StartWithoutADetectorFailsWithError13)
{
    form.mnStartClick();
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("Error 13:\rConnection to detector failed at start!")});
    EXPECT_FALSE(form.measuring());
    EXPECT_FALSE(form.sbStart()->isChecked());
    EXPECT_TRUE(store().HasRealCurves()) << "the new curve was made before the failure";
    EXPECT_TRUE(form.tmConnect().isActive());
}

TEST_F(Measurement, WithoutDirectStartThePropertiesDialogComesFirst)
{
    connect();
    form.settings().DirectStart = false;
    form.mnStartClick();
    EXPECT_EQ(propertiesShown, 1);
    // The dialog opens with the caption Start and is left showing Close afterwards.
    EXPECT_EQ(startCaption, QStringLiteral("Start"));
    EXPECT_EQ(form.FormProp()->btOK->text(), QStringLiteral("Close"));
    EXPECT_TRUE(form.measuring());
}

TEST_F(Measurement, AnOpenDialogOnTheActiveCurveFollowsTheMeasurement)
{
    connect();
    form.mnStartClick();
    // Timers go on under the modal dialog: the polls run while it is open on
    // the running curve, and the duration comes from its field; text that is
    // not a number falls back to the default duration.
    form.FormProp()->setExecHook([this](TFormProp& dialog) {
        // The poll reads the field, finds no number and writes back the default 300. Then 3 s is
        // set, and two more polls (1 + 2 = 3 s) reach it and end the measurement.
        dialog.eTFull->setText(QStringLiteral("abc"));
        poll();
        EXPECT_EQ(dialog.eTFull->text(), QStringLiteral("300"));
        dialog.eTFull->setText(QStringLiteral("3"));
        poll(2);
        EXPECT_FALSE(form.measuring());
        EXPECT_EQ(dialog.eTElapsed->text(), QStringLiteral("3"));
        EXPECT_TRUE(dialog.mComment->toPlainText().contains(QStringLiteral("Dead Time=")));
        return 0;
    });
    form.mnParameterDerDarstellungClick();
    EXPECT_EQ(slot(TFull), QStringLiteral("3"));
}

// The dialog may still point at the running curve after it was closed; its
// empty duration field must not replace the curve's own preset.
TEST_F(Measurement, AClosedDialogDoesNotSetTheDuration)
{
    connect();
    form.mnStartClick();
    store().setSlot(active(), TFull, QStringLiteral("5"));
    // The closed dialog still points at the running curve, but its empty field is ignored. So the
    // curve's own 5 s preset ends the measurement after five polls.
    store().propCurve = active();
    form.FormProp()->eTFull->clear();
    poll(4);
    EXPECT_TRUE(form.statusText(0).contains(QStringLiteral("Duration: 5 s; Measured: 4 s")))
        << form.statusText(0).toStdString();
    poll();
    EXPECT_FALSE(form.measuring());
    EXPECT_EQ(slot(TFull), QStringLiteral("5"));
    EXPECT_EQ(slot(TElapsed), QStringLiteral("5"));
}

TEST_F(Measurement, ResponseCorrectionWeightsEvents)
{
    connect();
    form.settings().EfficiencyCorr = true;
    form.mnStartClick();
    poll(5);
    const auto& y = store().curve(active()).y;
    // every count is a sum of weights 1/R(E) > 1, so the total exceeds the events
    bool fractional = false;
    // Any count that is not a whole number shows that events were weighted rather than counted one
    // by one.
    for (double v : y)
        fractional = fractional || std::fabs(v - std::round(v)) > 1e-9;
    EXPECT_TRUE(fractional);
}

TEST_F(Measurement, SettingsAndParameterStopTheMeasurementAndOpenTheirPages)
{
    int page = -1;
    form.FormSet()->setExecHook([&page](TFormSet& dialog) {
        page = dialog.PageControl1->currentIndex();
        return 0;
    });
    const struct {
        // Each case names a menu command, through a member pointer, and the settings page it must
        // open.
        void (TForm1::*command)();
        int page;
    } cases[] = {{&TForm1::mnSettingsClick, TFormSet::McaPage},
                 {&TForm1::mnMesParamClick, TFormSet::MeasurementPage}};
    connect();
    for (const auto& c : cases) {
        form.mnStartClick();
        poll(2);
        ASSERT_TRUE(form.measuring());
        (form.*c.command)();
        EXPECT_FALSE(form.measuring());
        EXPECT_EQ(slot(TElapsed), QStringLiteral("2"));
        EXPECT_EQ(page, c.page);
        // This answers the continue question at the next loop's Start, so that start makes a new
        // curve instead of going on with the stopped one.
        prompts.answer(Answer::No);
    }
    // "Parameter" opens its page even when nothing runs
    page = -1;
    form.mnMesParamClick();
    EXPECT_EQ(page, TFormSet::MeasurementPage);
}
