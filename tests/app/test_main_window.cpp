// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_E_cal.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/connection.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_axis.h"
#include "display/mca_prop.h"
#include "settings/mca_init.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// A main window on a manual clock with scripted prompts, the simulated
// detector and a settings folder of its own, its timers stopped so that only
// the test drives it. Modal dialogs return at once.
struct Window {
    // Each Window has its own prompts, clock, settings folder and detector, so several of them can
    // exist side by side in one test.
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    // Paths handed to the open-document hook, in call order.
    QStringList opened;
    // Counts how many times the Spectrum Settings dialog would have opened.
    int propertiesShown = 0;

    Window()
    {
        form.FormProp()->setExecHook([this](TFormProp&) {
            ++propertiesShown;
            return 0;
        });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        form.FormAxis()->setExecHook([](TFormAxis&) { return 0; });
        form.FormE_Cal()->setExecHook([](TFormE_Cal&) { return 0; });
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        // Records the path instead of opening it and reports success.
        form.setOpenDocument([this](const QString& path) {
            opened << path;
            return true;
        });
        // Normal state, a fixed size of 941×460, then show() and FormResize(): the layout tests
        // measure the chart's top at 45 and the first status panel at width − 170, so the geometry
        // must be set up before any test reads it.
        form.setWindowState(Qt::WindowNoState);
        form.resize(941, 460);
        form.show();
        form.FormResize();
    }

    // Adds a real curve, which makes HasRealCurves() true.
    void addCurve() { form.store().CreateNewSpectrum(QLatin1Char('N')); }
    // One tick of the connection timer finds, opens and starts the detector.
    void connect()
    {
        form.tmConnectTimer();
        // An ASSERT in a helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(form.detectorConnected());
    }
};

// Each TEST_F gets a fresh Window; tests that need several windows build their own.
struct MainWindowFixture : ::testing::Test, Window {
    // Position of a widget in the client's stacking order (higher is in front).
    static int stackIndex(QWidget* w)
    {
        // raise() and lower() reorder a parent's children list, and later children paint on top,
        // so a higher index is further in front.
        return static_cast<int>(w->parentWidget()->children().indexOf(w));
    }
};

} // namespace

TEST_F(MainWindowFixture, StartsEmptyWithTheDesignedState)
{
    // "Quarvel" followed by five spaces and then the file name; with no file open the name is
    // empty (see "Quarvel     a.mca" below).
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     "));
    EXPECT_FALSE(form.store().HasRealCurves());
    // With no curve, both the active and the property curve index are -1.
    EXPECT_EQ(form.store().activeCurve, -1);
    EXPECT_EQ(form.store().propCurve, -1);
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_FALSE(form.sbStart()->isEnabled());
    EXPECT_FALSE(form.sbSpectrum()->isEnabled());
    EXPECT_TRUE(form.sbSpectrum()->isChecked());
    EXPECT_TRUE(form.pnInfo()->isHidden());
    EXPECT_EQ(form.sbStart()->toolTip(), QStringLiteral("Start/Stop Measurement"));
    EXPECT_EQ(form.sbTM()->toolTip(), QStringLiteral("Mendeleev Table"));
    EXPECT_TRUE(form.mnShowButtons()->isChecked());
    EXPECT_TRUE(form.mnSpectrum()->isChecked());
}

TEST_F(MainWindowFixture, ShowButtonsLaysTheChartOutUnderOrOverThePanels)
{
    const int clientHeight = form.centralWidget()->height();
    // With buttons shown, the chart begins 45 px down and fills the rest of the client, and every
    // button panel is stacked in front of it.
    EXPECT_EQ(form.Chart1()->geometry().top(), 45);
    EXPECT_EQ(form.Chart1()->width(), form.centralWidget()->width());
    EXPECT_EQ(form.Chart1()->height(), clientHeight - 45);
    for (QFrame* p : {form.pnStart(), form.pnReset(), form.pnOsc(), form.pnE_cal(), form.pnZoom(),
                      form.pnTools()})
        EXPECT_GT(stackIndex(p), stackIndex(form.Chart1())) << p->objectName().toStdString();

    // Hiding the buttons lets the chart fill the whole client and puts the panels behind it.
    form.mnShowButtons()->trigger();
    EXPECT_FALSE(form.mnShowButtons()->isChecked());
    EXPECT_EQ(form.Chart1()->geometry().top(), 0);
    EXPECT_EQ(form.Chart1()->height(), clientHeight);
    for (QFrame* p : {form.pnStart(), form.pnReset(), form.pnOsc(), form.pnE_cal(), form.pnZoom(),
                      form.pnTools()})
        EXPECT_LT(stackIndex(p), stackIndex(form.Chart1())) << p->objectName().toStdString();

    form.mnShowButtons()->trigger();
    EXPECT_EQ(form.Chart1()->geometry().top(), 45);
    EXPECT_GT(stackIndex(form.pnTools()), stackIndex(form.Chart1()));
    EXPECT_EQ(form.statusPanels()[0]->width(), form.width() - 170);
}

// Each command and whether it must still work while a chart tool waits for clicks.
struct Command {
    const char* name;
    // True for commands that must act even while a chart tool waits for clicks.
    bool alwaysWorks;
    std::function<void(Window&)> run;
    // Tells whether the command had its effect on that window.
    std::function<bool(Window&)> acted;
};

TEST_F(MainWindowFixture, CommandsWaitWhileAChartToolWaitsForClicks)
{
    const Command commands[] = {
        // without a detector a start still creates its curve, then fails
        {"F9", false, [](auto& f) { f.form.FormKeyDown(Qt::Key_F9, Qt::NoModifier); },
         [](auto& f) { return f.form.store().HasRealCurves(); }},
        {"Alt+X", false, [](auto& f) { f.form.FormKeyDown(Qt::Key_X, Qt::AltModifier); },
         [](auto& f) { return !f.form.lastAxisDialogCaption().isEmpty(); }},
        {"Alt+Z", false, [](auto& f) { f.form.FormKeyDown(Qt::Key_Z, Qt::AltModifier); },
         [](auto& f) { return f.form.sbZoom()->isChecked(); }},
        {"Alt+Y", true, [](auto& f) { f.form.FormKeyDown(Qt::Key_Y, Qt::AltModifier); },
         [](auto& f) { return !f.form.lastAxisDialogCaption().isEmpty(); }},
        {"Esc", true,
         [](auto& f) {
             // Zoom is switched on first so that Esc has something to undo.
             f.form.sbZoom()->setChecked(true);
             f.form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
         },
         [](auto& f) { return !f.form.sbZoom()->isChecked(); }},
        {"Start", false, [](auto& f) { f.form.mnStartClick(); },
         [](auto& f) { return f.form.store().HasRealCurves(); }},
        {"Info", false, [](auto& f) { f.form.mnInfoClick(); },
         [](auto& f) { return !f.prompts.shown().empty(); }},
        {"Contents", false, [](auto& f) { f.form.mnHContentsClick(); },
         [](auto& f) { return !f.opened.isEmpty(); }},
        {"Spectrum Settings", false,
         [](auto& f) {
             f.addCurve();
             f.form.mnParameterDerDarstellungClick();
         },
         [](auto& f) { return f.propertiesShown == 1; }},
        {"New", false,
         [](auto& f) {
             f.addCurve();
             // No to "Save Existing Data?" lets New clear the table without writing a file.
             f.prompts.answer(Answer::No);
             f.form.mnNewFileClick();
         },
         [](auto& f) { return !f.form.store().HasRealCurves(); }},
        {"Zoom Window menu", false, [](auto& f) { f.form.mnZoomFensterClick(); },
         [](auto& f) { return f.form.sbZoom()->isChecked(); }},
    };
    // Each command runs twice, each time on a fresh Window so that no state leaks between runs.
    // Expected effect = idle || alwaysWorks. For example, F9 while a tool waits gives false ||
    // false, so it must not act; Alt+Y gives false || true, so it must act.
    for (const Command& c : commands) {
        for (const bool idle : {true, false}) {
            Window f;
            f.form.flags().toolsIdle = idle;
            c.run(f);
            EXPECT_EQ(c.acted(f), idle || c.alwaysWorks)
                << c.name << (idle ? " with idle tools" : " while a tool waits");
        }
    }
}

TEST_F(MainWindowFixture, AltKeysCountOnlyWithAltAlone)
{
    // Alt with Shift or Ctrl, or Z with no modifier, is not handled; zoom stays off.
    EXPECT_FALSE(form.FormKeyDown(Qt::Key_Z, Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_FALSE(form.FormKeyDown(Qt::Key_Z, Qt::AltModifier | Qt::ControlModifier));
    EXPECT_FALSE(form.FormKeyDown(Qt::Key_Z, Qt::NoModifier));
    EXPECT_FALSE(form.sbZoom()->isChecked());
}

TEST_F(MainWindowFixture, AxisDialogCaptionsFollowViewAndRepresentation)
{
    // The X caption follows calAsE; both captions change when spectrumView is false.
    form.calibration().calAsE = true;
    EXPECT_EQ(form.axisDialogCaption(true), QStringLiteral("X-Axis: Energy"));
    form.calibration().calAsE = false;
    EXPECT_EQ(form.axisDialogCaption(true), QStringLiteral("X-Axis: Channel"));
    EXPECT_EQ(form.axisDialogCaption(false), QStringLiteral("Y-Axis: Counts"));
    form.flags().spectrumView = false;
    EXPECT_EQ(form.axisDialogCaption(true), QStringLiteral("X-Axis: Time"));
    EXPECT_EQ(form.axisDialogCaption(false), QStringLiteral("Y-Axis: Voltage"));
}

TEST_F(MainWindowFixture, ShutdownAsksOnlyWhenRealCurvesAreUnsaved)
{
    // Only the placeholder curve exists, so the flag alone raises no prompt and closing goes
    // ahead.
    form.store().dataChanged = true; // a placeholder alone is nothing to save
    EXPECT_TRUE(form.FormClose());
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(MainWindowFixture, ShutdownAnswers)
{
    const struct {
        Answer answer;
        bool closes;
    } cases[] = {{Answer::Yes, true}, {Answer::No, true}, {Answer::Cancel, false}};
    for (const auto& c : cases) {
        Window w;
        w.connect();
        // A running measurement gives real, unsaved data, so closing must ask.
        w.form.mnStartClick();
        ASSERT_TRUE(w.form.measuring());
        w.prompts.answer(c.answer, QuestionButtons::YesNoCancel);
        QTemporaryDir saveDir;
        // Yes brings up a file dialog as a second prompt; the scripted name makes it save into
        // saveDir.
        if (c.answer == Answer::Yes)
            w.prompts.fileName(saveDir.filePath(QStringLiteral("results.mca")));
        EXPECT_EQ(w.form.FormClose(), c.closes);
        ASSERT_EQ(w.prompts.shown().size(), c.answer == Answer::Yes ? 2u : 1u);
        if (c.answer == Answer::Yes) {
            EXPECT_TRUE(QFileInfo::exists(saveDir.filePath(QStringLiteral("results.mca"))));
        }
        EXPECT_EQ(w.prompts.shown()[0].text, QStringLiteral("Save results?"));
        EXPECT_EQ(w.prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
        EXPECT_FALSE(w.form.measuring()) << "the measurement ends whatever the answer";
        // The last-session file is written only if the window really closes.
        EXPECT_EQ(QFileInfo::exists(w.form.settingsFiles().lastSessionPath()), c.closes)
            << "the session is written unless the user cancelled";
        if (!c.closes) {
            // the device was closed; the link watch notices and connects again
            w.form.tmConnectTimer();
            w.form.tmConnectTimer();
            EXPECT_TRUE(w.form.detectorConnected());
            EXPECT_TRUE(w.form.sbStart()->isEnabled());
        }
    }
}

TEST_F(MainWindowFixture, NewAsksToSaveThenEmptiesTheTable)
{
    addCurve();
    // Set to non-zero so that the reset to 0 can be seen.
    form.store().fitCounter = 4;
    form.setStatusText(0, QStringLiteral("busy"));
    form.setWindowTitle(QStringLiteral("Quarvel     a.mca"));
    prompts.answer(Answer::No);
    form.mnNewFileClick();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Save Existing Data?")});
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
    EXPECT_FALSE(form.store().HasRealCurves());
    EXPECT_FALSE(form.store().dataChanged);
    EXPECT_EQ(form.store().fitCounter, 0);
    EXPECT_EQ(form.statusText(0), QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     "));

    // after the settings dialog's confirmation New asks nothing, once
    addCurve();
    // The flag suppresses the save question for one New only and is cleared by it.
    form.store().skipSaveAsk = true;
    prompts.clear();
    form.mnNewFileClick();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_FALSE(form.store().skipSaveAsk);
}

TEST_F(MainWindowFixture, AboutBoxShowsTheDetectorFirmware)
{
    form.mnInfoClick();
    EXPECT_TRUE(prompts.lastText().endsWith(QStringLiteral("Detector firmware: ---")));
    connect();
    form.mnInfoClick();
    // The default simulator reports V3.0 once connected; before that the text is "---".
    EXPECT_TRUE(prompts.lastText().endsWith(QStringLiteral("Detector firmware: V3.0")));
    EXPECT_TRUE(prompts.lastText().startsWith(QStringLiteral("Quarvel")));
}

TEST_F(MainWindowFixture, HelpOpensThePageRelativeToTheWorkingFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("Help"));
    QFile page(dir.path() + QStringLiteral("/Help/MCA_help_en.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const QString previous = QDir::currentPath();
    // The working folder is restored before any ASSERT, so a failure does not leave the process
    // inside a folder that is about to be deleted.
    QDir::setCurrent(dir.path());
    form.mnHContentsClick();
    QDir::setCurrent(previous);
    ASSERT_EQ(opened.size(), 1);
    // canonicalFilePath resolves symbolic links, so the check holds where the temporary folder's
    // path contains one.
    EXPECT_EQ(opened[0], QFileInfo(page.fileName()).canonicalFilePath());
}

TEST_F(MainWindowFixture, ZoomAllSpansTheDataFromZeroAndZoomPreviousStepsBack)
{
    // Channel axis, so the x range is in channels and the 1024 bound applies.
    form.calibration().calAsE = false;
    addCurve();
    form.store().setY(0, 99, 250.0); // channel 100
    const QCPRange before = form.Chart1()->yAxis->range();

    form.FormKeyDown(Qt::Key_A, Qt::AltModifier);
    // Repainted so that the new ranges are in place before they are read.
    form.Chart1()->repaintNow();
    EXPECT_DOUBLE_EQ(form.Chart1()->xAxis->range().lower, 0.0);
    EXPECT_GE(form.Chart1()->xAxis->range().upper, 1024.0);
    EXPECT_DOUBLE_EQ(form.Chart1()->yAxis->range().lower, 0.0);
    EXPECT_GE(form.Chart1()->yAxis->range().upper, 250.0);
    // The left axis starts at 0 and reaches at least the peak of 250, but stays below 1000.
    EXPECT_LT(form.Chart1()->yAxis->range().upper, 1000.0);

    // Zoom Previous restores the y range from before Zoom All.
    form.sbZPrevClick();
    EXPECT_EQ(form.Chart1()->yAxis->range(), before);

    // all counts zero: the left axis becomes 0 to 1
    form.store().setY(0, 99, 0.0);
    form.sbZAllClick();
    EXPECT_DOUBLE_EQ(form.Chart1()->yAxis->range().upper, 1.0);
}
