// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_E_cal.h"
#include "app/chart_tools_controller.h"
#include "app/curve_tools_controller.h"
#include "app/mca_main.h"
#include "app/undo_controller.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_Ave.h"
#include "display/mca_math.h"
#include "display/mca_prop.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/spectrum_open.h"
#include "spectra/store_snapshot.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

using namespace quarvel;

namespace {

// Tests the window's undo history through its menus, dialogs, legend and chart clicks. UndoRig
// builds a full TForm1 offscreen with scripted prompts, a manual clock and a simulated detector,
// stops the window's timers, and routes each modal dialog to a std::function that a test can
// replace. It then loads two curves, saves them as a.mca with a copy b.mca, and clears the undo
// stack. Most tests compare saved(), the bytes a save would give, before a change, after Undo and
// after Redo, together with titles, the unsaved flag and the caption. Others cover the Edit menu
// and its keys, chart tools that wait for clicks, measurements, and the limits on steps and
// memory.
QString plain(QString text)
{
    // Drops the mnemonic ampersands so menu texts compare as plain words such as "Undo Hide N1".
    return text.remove(QLatin1Char('&'));
}

// The window offscreen in channels with two measured curves of 32 channels,
// N1 with a peak on channels 9 to 13 and N2 falling, saved as a.mca. The
// dialogs run the test's hands instead of a loop.
struct UndoRig {
    // The prompts, clock, directories and detector are declared before form, so they exist when
    // form is built from them.
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    // The settings directory is passed with a trailing slash.
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    CurveStore& store = form.store();
    UndoController& undo = form.undo();
    // The dialog hooks call these members at exec time, so a test may replace them after
    // construction. The defaults close each dialog without acting.
    std::function<void(TFormProp&)> onProperties = [](TFormProp&) {};
    std::function<void(TFormMath&)> onMath = [](TFormMath&) {};
    // By default the calibration dialog cancels, so a plain mnNToEClick changes nothing.
    // NothingChangedMakesNoStep relies on this.
    std::function<void(TFormE_Cal&)> onCalibration = [](TFormE_Cal& f) { f.btCancelClick(); };
    std::function<void(TFormSet&)> onSettings = [](TFormSet&) {};

    UndoRig()
    {
        // With the timers stopped, nothing runs between a test's own calls. Tests call
        // tmConnectTimer and tmUpdateTimer by hand where they need a tick.
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        // Each dialog's exec is replaced by the current member function. The hook's return value
        // becomes the dialog result, fixed at 0 here.
        form.FormProp()->setExecHook([this](TFormProp& f) {
            onProperties(f);
            return 0;
        });
        form.FormSet()->setExecHook([this](TFormSet& f) {
            onSettings(f);
            return 0;
        });
        form.curveTools().FormMath->setExecHook([this](TFormMath& f) {
            onMath(f);
            return 0;
        });
        // The averaging dialog needs no script; it is closed at once.
        form.curveTools().FormAve->setExecHook([](TFormAve&) { return 0; });
        form.FormE_Cal()->setExecHook([this](TFormE_Cal& f) {
            onCalibration(f);
            return 0;
        });
        // A fixed window state and size give the chart a known layout for the pixels that at() and
        // legend() compute.
        form.setWindowState(Qt::WindowNoState);
        form.resize(941, 460);
        form.show();
        form.FormResize();
        // The rig starts in channel view, so "Energy Representation" is a real change.
        form.mnEToNClick();
        form.mnNewFileClick();
        // 32 channels per curve. N1 is 10 apart from the table values 20, 60, 100, 60, 20 on
        // channels 9 to 13, counting from 1. N2 is 200 - 5k, from 200 at k = 0 down to 45 at k =
        // 31.
        store.chanNum = 32;
        const double peak[] = {10, 10, 10, 10, 10, 10, 10, 10, 20, 60, 100, 60, 20, 10};
        for (int c = 0; c < 2; ++c) {
            store.CreateNewSpectrum(QLatin1Char('N'));
            store.setSlot(c, TElapsed, QStringLiteral("60"));
            store.setSlot(c, TFull, QStringLiteral("60"));
            for (int k = 0; k < 32; ++k)
                store.setY(c, k, c == 0 ? (k < 14 ? peak[k] : 10) : 200.0 - 5 * k);
        }
        // Fixed axis ranges go into saved() through FileAxes, so automatic rescaling after a
        // change cannot differ between the states compared. They also keep the clicked pixels in
        // place.
        form.Chart1()->setAxisAutomatic(ChartAxis::Bottom, false);
        form.Chart1()->setAxisAutomatic(ChartAxis::Left, false);
        form.Chart1()->xAxis->setRange(0, 33);
        form.Chart1()->yAxis->setRange(0, 220);
        form.Chart1()->repaintNow();
        // Saving makes the starting state the saved one, so Undo must leave dataChanged false.
        // b.mca is an identical file for the Open cases.
        prompts.fileName(path("a.mca"));
        form.mnSaveClick();
        QFile::copy(path("a.mca"), path("b.mca"));
        prompts.clear();
        // The setup steps leave no history, so each test's first change is step 1.
        undo.stack().clear();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The bytes Save would write now, temporary fit curves included.
    QByteArray saved()
    {
        // The bytes are built from the store, calibration, settings and current axes and written
        // in Mc2 form, without going through the Save command.
        const ChartView& c = *form.Chart1();
        const FileAxes axes{c.xAxis->range().lower, c.xAxis->range().upper,
                            c.yAxis->range().lower, c.yAxis->range().upper, c.leftLogarithmic()};
        return writeMc2(documentFromStore(store, form.calibration(), form.settings(), axes));
    }
    QStringList titles() const
    {
        QStringList t;
        for (int i = 0; i < store.count(); ++i)
            t << store.title(i);
        return t;
    }
    QString undoText() const { return plain(undo.mnUndo->text()); }
    QString redoText() const { return plain(undo.mnRedo->text()); }

    // The pixel of point `index` of curve `curve`.
    QPoint at(int curve, double index) const
    {
        // pointPixel takes only whole point indices. The fraction is added as part of a channel
        // width, so index 5.5 lands half a channel right of point 5.
        const QPointF a = form.Chart1()->pointPixel(curve, static_cast<int>(index));
        return {qRound(a.x() + (index - static_cast<int>(index)) * form.Chart1()->pixelsPerChannel),
                qRound(a.y())};
    }
    void click(Qt::MouseButton button, QPoint pos)
    {
        form.Chart1MouseDown(button, Qt::NoModifier, pos);
    }
    // The chart is repainted first so legendTop and legendItemHeight are current. The click goes
    // at x 10, in the vertical middle of the given legend row. twice marks a double click.
    void legend(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool twice)
    {
        form.Chart1()->repaintNow();
        const ChartView& c = *form.Chart1();
        const QPoint pos(10, c.legendTop + 1 + row * c.legendItemHeight + c.legendItemHeight / 2);
        emit form.Chart1()->legendClicked(button, modifiers, pos, twice);
    }
};

struct UndoWindow : ::testing::Test, UndoRig {};

// undoName is the text expected after "Undo " and "Redo " in the Edit menu; run makes the change
// through the window.
struct Change {
    const char* undoName;
    std::function<void(UndoRig&)> run;
};

} // namespace

// Every kind of change, through the window as the user makes it: Undo names
// it, puts back the bytes a save gave before, whether the work was saved and
// the caption; Redo gives the changed file again.
TEST(Undo, EveryChangeOfTheCurvesIsUndoneToTheSameFile)
{
    const Change changes[] = {
        {"Delete N2",
         [](UndoRig& w) {
             w.onProperties = [](TFormProp& f) {
                 // Delete with Ctrl held; NothingChangedMakesNoStep shows that Delete without Ctrl
                 // makes no step.
                 f.btDeleteMouseDown(Qt::LeftButton, Qt::ControlModifier);
             };
             w.form.mnParameterDerDarstellungClick();
         }},
        {"Spectrum Settings N2",
         [](UndoRig& w) {
             w.onProperties = [](TFormProp& f) {
                 f.mComment->setPlainText(QStringLiteral("after the filter"));
                 f.eTFull->setText(QStringLiteral("99"));
                 f.applyListIndex(PropList::Color, 4);
                 f.applyListIndex(PropList::Symbol, 9);
             };
             w.form.mnParameterDerDarstellungClick();
         }},
        {"Hide N1", [](UndoRig& w) { w.legend(0, Qt::LeftButton, Qt::ControlModifier, false); }},
        {"Set Active N1", [](UndoRig& w) { w.legend(0, Qt::LeftButton, Qt::NoModifier, true); }},
        {"Delete N1",
         [](UndoRig& w) {
             w.onProperties = [](TFormProp& f) {
                 f.btDeleteMouseDown(Qt::LeftButton, Qt::ControlModifier);
             };
             // A right click on N1's legend row opens the properties dialog for N1.
             w.legend(0, Qt::RightButton, Qt::NoModifier, false);
         }},
        {"Spectrum Calculator Math1",
         [](UndoRig& w) {
             w.onMath = [](TFormMath& f) {
                 f.eC2->setText(QStringLiteral("-0.5"));
                 f.btOKClick();
             };
             w.form.mnMathClick();
         }},
        {"Averaging Av1", [](UndoRig& w) { w.form.mnAveragingClick(); }},
        {"Baseline Correction N2,cor.",
         [](UndoRig& w) {
             w.form.mnBaselineClick();
             // Two left clicks on N2 at points 3 and 25, then a right click, give the corrected
             // curve named "N2,cor.".
             w.click(Qt::LeftButton, w.at(1, 3));
             w.click(Qt::LeftButton, w.at(1, 25));
             w.click(Qt::RightButton, w.at(1, 25));
         }},
        {"Gauss-Fit Fit1",
         [](UndoRig& w) {
             // The fit works on the active curve, so N1 with the peak is made active first. The
             // clicks sit on its peak at point 10 and at 5.5 and 16.5 on either side.
             w.store.activeCurve = 0;
             w.form.mnGaussFitClick();
             w.click(Qt::LeftButton, w.at(0, 10));
             w.click(Qt::RightButton, w.at(0, 10));
             w.click(Qt::LeftButton, w.at(0, 5.5));
             w.click(Qt::LeftButton, w.at(0, 16.5));
         }},
        {"Energy Representation",
         [](UndoRig& w) {
             w.onCalibration = [](TFormE_Cal& f) {
                 // Two calibration points are entered: channel 3 at 1 and channel 30 at 5.9.
                 f.eN1->setText(QStringLiteral("3"));
                 f.eE1->setText(QStringLiteral("1"));
                 f.eN2->setText(QStringLiteral("30"));
                 f.eE2->setText(QStringLiteral("5.9"));
                 f.btOKClick();
             };
             w.form.mnNToEClick();
         }},
        {"New", [](UndoRig& w) { w.form.mnNewFileClick(); }},
        {"Open b.mca",
         [](UndoRig& w) {
             w.prompts.fileName(w.path("b.mca"));
             w.prompts.answer(Answer::Yes); // keep the curves shown
             w.form.mnOpenClick();
         }},
        {"Settings",
         [](UndoRig& w) {
             w.onSettings = [&w](TFormSet& f) {
                 f.cbStairs->setChecked(true);
                 f.rgChanNum->button(3)->click(); // 2048 channels
                 w.prompts.answer(Answer::Yes);   // delete the curves
                 f.btOKClick();
             };
             w.form.mnSettingsClick();
         }},
    };
    // A fresh rig per change keeps the changes apart, so each history holds exactly one step.
    for (const Change& change : changes) {
        UndoRig w;
        const QByteArray before = w.saved();
        const QStringList titlesBefore = w.titles();
        const QString captionBefore = w.form.windowTitle();
        change.run(w);
        const QByteArray after = w.saved();
        // The flag and caption after the change are kept so Redo can be checked to bring them
        // back.
        const bool unsavedAfter = w.store.dataChanged;
        const QString captionAfter = w.form.windowTitle();
        ASSERT_EQ(w.undo.stack().count(), 1) << change.undoName;
        EXPECT_EQ(w.undoText(), QStringLiteral("Undo ") + QLatin1String(change.undoName));

        w.undo.mnUndo->trigger();
        EXPECT_EQ(w.saved(), before) << change.undoName;
        EXPECT_EQ(w.titles(), titlesBefore) << change.undoName;
        // The rig's starting state was saved, so undoing any single step must clear the unsaved
        // mark.
        EXPECT_FALSE(w.store.dataChanged) << change.undoName;
        EXPECT_EQ(w.form.windowTitle(), captionBefore) << change.undoName;
        EXPECT_EQ(w.redoText(), QStringLiteral("Redo ") + QLatin1String(change.undoName));

        w.undo.mnRedo->trigger();
        EXPECT_EQ(w.saved(), after) << change.undoName;
        EXPECT_EQ(w.store.dataChanged, unsavedAfter) << change.undoName;
        EXPECT_EQ(w.form.windowTitle(), captionAfter) << change.undoName;
        // Each scripted answer was used up by the change, none left over.
        EXPECT_TRUE(w.prompts.pendingAnswers() == 0) << change.undoName;
    }
}

TEST_F(UndoWindow, ChannelRepresentationAndTheSecondChangeUndoOneByOne)
{
    // With OK pressed on the defaults, the channel-to-energy switch is recorded as a step.
    onCalibration = [](TFormE_Cal& f) { f.btOKClick(); };
    form.mnNToEClick();
    const QByteArray inEnergy = saved();
    form.mnEToNClick();
    EXPECT_EQ(undoText(), QStringLiteral("Undo Channel Representation"));
    undo.mnUndoClick();
    EXPECT_EQ(saved(), inEnergy);
    EXPECT_TRUE(form.sbE()->isChecked());
    EXPECT_EQ(undoText(), QStringLiteral("Undo Energy Representation"));
    undo.mnUndoClick();
    EXPECT_TRUE(form.sbN()->isChecked());
    EXPECT_FALSE(form.calibration().calAsE);
    // Back in channel view, x is the channel number starting at 1.
    EXPECT_EQ(store.curve(0).x[0], 1.0);
}

TEST_F(UndoWindow, NothingChangedMakesNoStep)
{
    form.mnParameterDerDarstellungClick(); // opened and closed
    // The default calibration hook cancels.
    form.mnNToEClick();                    // calibration cancelled
    form.mnSettingsClick();                // nothing chosen
    onProperties = [](TFormProp& f) { f.btDeleteMouseDown(Qt::LeftButton, Qt::NoModifier); };
    form.mnParameterDerDarstellungClick(); // Delete without Ctrl
    EXPECT_EQ(undo.stack().count(), 0);
    EXPECT_FALSE(undo.mnUndo->isEnabled());
    // With an empty history, the item reads just "Undo" with no name after it.
    EXPECT_EQ(undoText(), QStringLiteral("Undo"));
}

TEST_F(UndoWindow, EditMenuSitsBetweenFileAndViewAndAnswersItsKeys)
{
    QStringList menus;
    for (QAction* a : form.menuBar()->actions())
        menus << plain(a->text());
    ASSERT_GE(menus.size(), 3);
    EXPECT_EQ(menus.mid(0, 3),
              (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View")}));

    form.mnAveragingClick();
    // Math with the default hook closes without OK and adds no step. Only the second Math call,
    // with OK, does.
    form.mnMathClick();
    onMath = [](TFormMath& f) { f.btOKClick(); };
    form.mnMathClick();
    const QByteArray afterAll = saved();
    // Undoing and redoing at once reads the state after averaging alone, leaving the history as it
    // was.
    const QByteArray afterAverage = [&] {
        undo.stack().undo();
        const QByteArray b = saved();
        undo.stack().redo();
        return b;
    }();

    // The keys reach the Edit shortcuts only while the window is active, so the test stops if
    // activation failed.
    form.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &form);
    QTest::keyClick(form.Chart1(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(saved(), afterAverage);
    EXPECT_EQ(redoText(), QStringLiteral("Redo Spectrum Calculator Math1"));
    // Both Ctrl+Shift+Z and, after another undo, Ctrl+Y redo.
    QTest::keyClick(form.Chart1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(saved(), afterAll);
    QTest::keyClick(form.Chart1(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form.Chart1(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(saved(), afterAll);
    EXPECT_EQ(undoText(), QStringLiteral("Undo Spectrum Calculator Math1"));
    // At the newest step there is nothing left to redo.
    EXPECT_FALSE(undo.mnRedo->isEnabled());
}

// Save between a change and its undo: the state put back no longer matches
// the file, and the caption names the file the work went to.
TEST_F(UndoWindow, UnsavedMarkAndCaptionFollowTheSaves)
{
    form.mnAveragingClick();
    EXPECT_TRUE(store.dataChanged);
    prompts.fileName(path("c.mca"));
    form.mnSaveClick();
    EXPECT_FALSE(store.dataChanged);
    // Undo returns to a state that differs from c.mca on disk, so the work counts as unsaved
    // again. The caption keeps the last saved file's name.
    undo.mnUndoClick();
    EXPECT_TRUE(store.dataChanged);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     c.mca"));
    undo.mnRedoClick();
    EXPECT_FALSE(store.dataChanged);

    prompts.fileName(path("b.mca"));
    prompts.answer(Answer::Yes);
    form.mnOpenClick();
    // The scripted Yes keeps the curves shown. The caption then lists both files, and the store is
    // marked as a merged open.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     c.mca, b.mca"));
    EXPECT_TRUE(form.curvesFile().mergedOpen);
    // Undoing the open also restores the save target and the saved mark from before it.
    undo.mnUndoClick();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     c.mca"));
    EXPECT_FALSE(form.curvesFile().mergedOpen);
    EXPECT_FALSE(store.dataChanged);
    EXPECT_EQ(form.curvesFile().saveFileName, path("c.mca"));
}

TEST_F(UndoWindow, UndoWaitsWhileAChartToolWaitsForClicks)
{
    form.mnAveragingClick();
    form.mnBaselineClick();
    // Baseline waits for chart clicks, and while it does Undo does nothing.
    ASSERT_FALSE(form.flags().toolsIdle);
    undo.mnUndo->trigger();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("N1"), QStringLiteral("N2"),
                                     QStringLiteral("Av1")}));
    // Escape leaves the tool, after which Undo removes Av1.
    form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    undo.mnUndo->trigger();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
}

// A measurement is no step: starting one empties the history, and what is
// done while it runs is not recorded. After it the history starts anew.
TEST_F(UndoWindow, MeasurementStartsTheHistoryAnew)
{
    form.mnAveragingClick();
    // One connect tick is run by hand so the detector is found and Start is enabled.
    form.tmConnectTimer();
    ASSERT_TRUE(form.sbStart()->isEnabled());
    form.FormKeyDown(Qt::Key_F9, Qt::NoModifier);
    ASSERT_TRUE(form.measuring());
    // Starting the measurement dropped the averaging step too.
    EXPECT_EQ(undo.stack().count(), 0);
    EXPECT_FALSE(undo.mnUndo->isEnabled());

    // The clock moves and one update tick runs, giving the measurement data before the properties
    // change.
    clock.advance(1000);
    form.tmUpdateTimer();
    onProperties = [](TFormProp& f) { f.mComment->setPlainText(QStringLiteral("iron")); };
    form.mnParameterDerDarstellungClick();
    ASSERT_EQ(store.slot(store.activeCurve, Comment), QStringLiteral("iron"));
    // The comment change went through during the measurement but made no step.
    EXPECT_EQ(undo.stack().count(), 0);

    form.FormKeyDown(Qt::Key_F9, Qt::NoModifier);
    ASSERT_FALSE(form.measuring());
    const QByteArray measured = saved();
    form.mnAveragingClick();
    EXPECT_EQ(undo.stack().count(), 1);
    undo.mnUndoClick();
    EXPECT_EQ(saved(), measured);
    // Undo goes back only to the state after the measurement, never into it.
    EXPECT_FALSE(undo.mnUndo->isEnabled());
}

TEST_F(UndoWindow, MemoryIsBoundedByStepsAndBytes)
{
    // The size of one snapshot of the two-curve table is the unit for the memory limits below.
    const std::size_t one = snapshotBytes(store);
    // Five more comment changes than the step limit: the oldest five steps are dropped.
    for (int i = 0; i < UndoController::MaxSteps + 5; ++i) {
        onProperties = [i](TFormProp& f) {
            f.mComment->setPlainText(QStringLiteral("comment %1").arg(i));
        };
        form.mnParameterDerDarstellungClick();
    }
    EXPECT_EQ(undo.stack().count(), UndoController::MaxSteps);

    // The table grows by one curve each step: the last two states fit.
    undo.stack().clear();
    // Each averaging adds a curve, so every snapshot is larger than the one before. The limit of
    // six starting snapshots keeps at least two of them but fewer than five.
    const std::size_t limit = 6 * one;
    undo.setMemoryLimit(limit);
    std::vector<QByteArray> states{saved()};
    for (int i = 0; i < 5; ++i) {
        form.mnAveragingClick();
        states.push_back(saved());
        EXPECT_LE(undo.bytesHeld(), limit);
    }
    ASSERT_GE(undo.stack().count(), 2);
    const int kept = undo.stack().count();
    EXPECT_LT(kept, 5);
    for (int i = 0; i < kept; ++i)
        undo.mnUndoClick();
    // Undoing all kept steps reaches the oldest kept state. For example, with two kept steps that
    // is states[3], the state after the third averaging.
    EXPECT_EQ(saved(), states[static_cast<std::size_t>(5 - kept)]);
    EXPECT_FALSE(undo.mnUndo->isEnabled());
    for (int i = 0; i < kept; ++i)
        undo.mnRedoClick();
    EXPECT_EQ(saved(), states[5]);

    // A table too large to keep even once: the step clears the history.
    undo.setMemoryLimit(one / 2);
    form.mnAveragingClick();
    EXPECT_EQ(undo.stack().count(), 0);
    EXPECT_EQ(undo.bytesHeld(), 0u);
}
