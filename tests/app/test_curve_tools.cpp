// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/curve_tools_controller.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/mca_Ave.h"
#include "display/mca_math.h"
#include "display/mca_prop.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quarvel;

namespace {

// The main window offscreen, in channels, with one curve N1 of four points.
// The calculator and averaging dialogs run the test's hands instead of a loop.
struct CurveToolsWindow : ::testing::Test {
    // The tests read what was asked or reported through prompts.shown() and prompts.lastText(), so
    // no message box has to be answered by hand.
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    // Each run gets its own temporary settings folder, so no run reads settings left by another.
    // The path is handed over with a trailing slash.
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    // These do nothing until a test assigns them. The exec hooks call them through this, so
    // reassigning one between two clicks changes what the next dialog does.
    std::function<void(TFormMath&)> onMath = [](TFormMath&) {};
    std::function<void(TFormAve&)> onAve = [](TFormAve&) {};
    // These count how often each dialog was shown, so a test can prove that a command never opened
    // its dialog.
    int mathShown = 0;
    int aveShown = 0;

    CurveToolsWindow()
    {
        // With every timer stopped, nothing runs on its own. A test calls a timer handler directly
        // when it needs one, as tmConnectTimer is called in ARunningMeasurementKeepsItsCurve.
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        // Returning 0 at once replaces the modal loop, so these two dialogs close as soon as they
        // are opened.
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        // The count is raised before the test's body runs, so it is raised even when the body
        // cancels the dialog.
        form.curveTools().FormMath->setExecHook([this](TFormMath& f) {
            ++mathShown;
            onMath(f);
            return 0;
        });
        form.curveTools().FormAve->setExecHook([this](TFormAve& f) {
            ++aveShown;
            onAve(f);
            return 0;
        });
        // The curves stay in channels, so the detector-response command refuses with a message
        // until a test sets an energy calibration.
        form.calibration().calAsE = false;
        CurveStore& s = form.store();
        // chanNum is set before CreateNewSpectrum, so the new curve N1 is made with four points.
        // It is curve 0, the one that setY fills.
        s.chanNum = 4;
        s.CreateNewSpectrum(QLatin1Char('N'));
        // The last value is far above the others, which makes the edge weighting of the averaging
        // visible in the numbers.
        const double y[] = {1, 2, 3, 40};
        for (int i = 0; i < 4; ++i)
            s.setY(0, i, y[i]);
    }
    CurveStore& store() { return form.store(); }
};

} // namespace

TEST_F(CurveToolsWindow, BadConstantKeepsTheCalculatorOpenForCorrection)
{
    bool openAfterBadConstant = false;
    onMath = [&](TFormMath& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Spectrum Calculator"));
        EXPECT_EQ(f.lbMathN->text(), QStringLiteral("Math1 ="));
        EXPECT_EQ(f.cbSpectrumA->currentText(), QStringLiteral("N1"));
        EXPECT_EQ(f.cbSpectrumB->currentText(), QStringLiteral("N1"));
        EXPECT_EQ(f.cbSign->currentText(), QStringLiteral("+"));
        f.eC1->setText(QStringLiteral("two"));
        // OK with an unparsable constant reports an error and leaves the dialog open. Return then
        // accepts the corrected value.
        f.btOKClick();
        openAfterBadConstant = !f.closed();
        f.eC1->setText(QStringLiteral("2"));
        f.FormKeyDown(Qt::Key_Return);
        EXPECT_TRUE(f.closed());
    };
    form.sbMathClick();

    EXPECT_TRUE(openAfterBadConstant);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(prompts.lastText(), QStringLiteral("'two' is not a valid floating point value."));
    ASSERT_EQ(store().count(), 2);
    EXPECT_EQ(store().title(1), QStringLiteral("Math1"));
    // With C1 = 2, the second factor left at 1 and the constant at 0, each point is 3·N1. For
    // example, 2·40 + 1·40 + 0 = 120.
    EXPECT_EQ(store().curve(1).y, (std::vector<double>{3, 6, 9, 120}));
    EXPECT_EQ(store().slot(1, Comment), QStringLiteral("Math1=2*N1+1*N1+0"));
    EXPECT_EQ(store().activeCurve, 1);
}

TEST_F(CurveToolsWindow, CalculatorKeepsTheConstantsAndCancelMakesNothing)
{
    onMath = [](TFormMath& f) {
        f.eC3->setText(QStringLiteral("5"));
        f.cbSign->setCurrentIndex(1);
        // The result is 5 at every point, so the two curve terms cancel under the second sign and
        // only C3 = 5 remains.
        f.btOKClick();
    };
    form.mnMathClick();
    ASSERT_EQ(store().count(), 2);
    EXPECT_EQ(store().curve(1).y, (std::vector<double>{5, 5, 5, 5}));

    QString label, c3;
    onMath = [&](TFormMath& f) {
        label = f.lbMathN->text();
        c3 = f.eC3->text();
        EXPECT_EQ(f.cbSign->currentText(), QStringLiteral("+"));
        EXPECT_EQ(f.cbSpectrumA->count(), 2);
        EXPECT_EQ(f.cbSpectrumA->currentIndex(), 1); // the result is the active curve now
        // Escape cancels. Both cancelled dialogs still offer Math2 and keep C3 at 5, but the sign
        // goes back to "+". mathCounter stays at 1 because no curve was made.
        f.FormKeyDown(Qt::Key_Escape);
    };
    form.sbMathClick();
    form.sbMathClick();
    EXPECT_EQ(label, QStringLiteral("Math2 ="));
    EXPECT_EQ(c3, QStringLiteral("5"));
    EXPECT_EQ(store().count(), 2);
    EXPECT_EQ(store().mathCounter, 1);
}

TEST_F(CurveToolsWindow, CurveToolsWaitWhileAChartToolWaitsForClicks)
{
    // With toolsIdle false, no command shows anything. That includes the detector command, which
    // would otherwise show its calibration message, since the curves are in channels here.
    form.flags().toolsIdle = false;
    form.sbMathClick();
    form.mnAveragingClick();
    form.mnDetResponseClick();
    EXPECT_EQ(mathShown + aveShown, 0);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(store().count(), 1);
}

TEST_F(CurveToolsWindow, AveragingSmoothsTheActiveCurveIntoANewOne)
{
    onAve = [](TFormAve& f) {
        EXPECT_EQ(f.cbAvPoints->currentText(), QStringLiteral("3"));
        f.cbAvPoints->setCurrentText(QStringLiteral("25"));
        f.Button1Click();
    };
    form.mnAveragingClick();
    ASSERT_EQ(store().count(), 2);
    EXPECT_EQ(store().title(1), QStringLiteral("Av1"));
    // 25 points over four: (13·1 + 2 + 3 + 10·40)/25 at the start, (10·1 + 2 + 3 + 13·40)/25
    // at the end
    EXPECT_DOUBLE_EQ(store().y(1, 0), 418.0 / 25);
    EXPECT_DOUBLE_EQ(store().y(1, 3), 535.0 / 25);
    EXPECT_EQ(store().slot(1, Comment), QStringLiteral("Average of N1 on 25 points."));
    // Unlike the calculator, averaging leaves N1 as the active curve. That is why the next call
    // averages N1 again.
    EXPECT_EQ(store().activeCurve, 0);

    // closing the dialog without OK still averages, over the width shown
    onAve = [](TFormAve&) {};
    form.mnAveragingClick();
    // The new curve is the third one, index 2.
    EXPECT_EQ(store().slot(2, Comment), QStringLiteral("Average of N1 on 3 points."));
}

TEST_F(CurveToolsWindow, AveragingAndCalculatorNeedAnActiveCurve)
{
    store().activeCurve = -1;
    form.mnAveragingClick();
    form.sbMathClick();
    EXPECT_EQ(mathShown + aveShown, 0);
    EXPECT_EQ(store().count(), 1);
}

TEST_F(CurveToolsWindow, DetectorCurveNeedsTheEnergyRepresentation)
{
    form.mnDetResponseClick();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("message"));
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("You should make energy calibration first."));
    EXPECT_EQ(prompts.shown()[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(store().count(), 1);

    // rewriteX recomputes the x values after the calibration changes. Going by the trailing
    // comments, the four points then lie 5 keV apart, from 5 to 20 keV.
    form.calibration() = {1, 4, 5, 20, true};
    store().rewriteX();
    form.mnDetResponseClick();
    ASSERT_EQ(store().count(), 2);
    EXPECT_EQ(store().title(1), QStringLiteral("Detector"));
    EXPECT_NEAR(store().y(1, 0), 0.908, 0.0005); // 5 keV
    EXPECT_NEAR(store().y(1, 1), 0.776, 0.0005); // 10 keV
    EXPECT_NEAR(store().y(1, 3), 0.202, 0.0005); // 20 keV
}

// The result of a command becomes the active curve, and a running measurement
// counts into the active curve: while it runs, the calculator and the
// detector curve make nothing, as the calculator's button is disabled then.
TEST_F(CurveToolsWindow, ARunningMeasurementKeepsItsCurve)
{
    form.calibration().calAsE = true;
    // The connect tick is run by hand to connect the simulated detector, since its timer is
    // stopped.
    form.tmConnectTimer();
    form.mnStartClick();
    ASSERT_TRUE(form.measuring());
    const int measured = store().activeCurve;
    form.mnMathClick();
    form.mnDetResponseClick();
    EXPECT_EQ(mathShown, 0);
    // The count shows that the measured curve is still the last one, so neither command added a
    // curve.
    EXPECT_EQ(store().count(), measured + 1);
    EXPECT_EQ(store().activeCurve, measured);
}
