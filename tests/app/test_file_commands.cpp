// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_commands.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace quarvel;

namespace {

// A file that cannot be opened reads the same as an empty one; the full-disk case relies on this
// to compare a file's bytes before and after a failed save.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are built in declaration order, so the prompts, clock, settings directory and detector
// already exist when the form takes them, and store can only be bound after form. Settings go to
// their own temporary directory, apart from dir, where the spectrum files are written.
struct FileCommandsTest : ::testing::Test {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    CurveStore& store = form.store();

    FileCommandsTest()
    {
        // Each dialog gets an exec hook that returns 0 at once, so opening the properties or
        // settings dialog never waits for a user.
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        // With every timer stopped, nothing fires between a test's calls, and each state a test
        // checks comes only from the calls it makes.
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        form.resize(941, 460);
        form.show();
        // New starts from an empty document, and clear() drops whatever New showed, so each test
        // counts only its own prompts.
        form.mnNewFileClick();
        prompts.clear();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A measured curve with a comment, times, a colour entry and counts k * step.
    int addCurve(const QString& comment, double step)
    {
        // CreateNewSpectrum appends the curve, so its index is the last one, count() - 1.
        store.CreateNewSpectrum(QLatin1Char('N'));
        const int c = store.count() - 1;
        store.setSlot(c, Comment, comment);
        store.setSlot(c, TElapsed, QStringLiteral("60"));
        store.setSlot(c, TFull, QStringLiteral("120"));
        // Channel k gets k * step: with step 0.5, channel 1023 holds 511.5; with step 3, channel 5
        // holds 15. Later checks use both values.
        for (int k = 0; k < store.chanNum; ++k)
            store.setY(c, k, k * step);
        return c;
    }

    void setAxes(double x0, double x1, double y0, double y1, bool log)
    {
        ChartView& chart = *form.Chart1();
        // Automatic scaling is switched off on both axes first, so the ranges set below are not
        // replaced by autoscaling.
        chart.setAxisAutomatic(ChartAxis::Bottom, false);
        chart.setAxisAutomatic(ChartAxis::Left, false);
        chart.setLeftLogarithmic(log);
        chart.xAxis->setRange(x0, x1);
        chart.yAxis->setRange(y0, y1);
    }

    QStringList titles() const
    {
        QStringList t;
        for (int i = 0; i < store.count(); ++i)
            t << store.title(i);
        return t;
    }

    void saveAs(const QString& file)
    {
        // The queued name answers the next file dialog, and an empty name acts as a cancelled
        // dialog. Save always shows the dialog, recorded as a prompt of kind "save".
        prompts.fileName(file);
        form.mnSaveClick();
    }

    void open(const QString& file)
    {
        // Open's file dialog takes the queued name. Any questions about unsaved or existing data
        // use answers queued before this call.
        prompts.fileName(file);
        form.mnOpenClick();
    }
};

TEST_F(FileCommandsTest, SaveNewOpenBringsEverythingBack)
{
    const int a = addCurve(QStringLiteral("first sample"), 0.5);
    // The checks after reopening expect colour index 3 to come back both as slot text "3" and as
    // the colour 0x0000FF.
    store.applyListIndex(a, PropList::Color, 3);
    store.applyListIndex(a, PropList::Size, 2);
    // The second curve gets a title with a colon and one large whole count. The checks after
    // reopening show the colon does not make it a fit component and no digit of the count is lost.
    store.CreateNewSpectrum(QLatin1Char('x'));
    store.setTitle(1, QStringLiteral("Fe: K"));
    store.setY(1, 10, 1234567.0);
    EnergyCalibration& cal = form.calibration();
    cal.n1 = 2;
    cal.n2 = 900;
    cal.E1 = 1.5;
    cal.E2 = 48;
    cal.calAsE = false;
    Settings& s = form.settings();
    s.TFull_Default = 77;
    s.Stairs = true;
    s.MaxFitT = 9;
    s.Sigma = 0.3;
    // A logarithmic left axis with fixed ranges is set before saving, so the reopened file must
    // restore both the ranges and the log scale.
    setAxes(10, 500, 1, 2000, true);

    const QString file = path("a.mca");
    saveAs(file);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("save"));
    // The caption is "Quarvel", five spaces, then the bare file name without its directory.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     a.mca"));
    EXPECT_FALSE(store.dataChanged);

    form.mnNewFileClick(); // nothing unsaved: no question
    // Calibration, settings and axes are set to other values before opening, so matching values
    // after Open can only come from the file.
    cal = EnergyCalibration{};
    s.TFull_Default = 300;
    s.Stairs = false;
    s.MaxFitT = 5;
    s.Sigma = 0.25;
    setAxes(0, 1024, 0, 1000, false);
    prompts.clear();

    open(file);
    // On failure, every prompt text is printed, joined with '|'.
    ASSERT_EQ(prompts.shown().size(), 1u) << prompts.texts().join(u'|').toStdString();
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("open"));
    // The 'N' curve comes back titled "N1".
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("N1"), QStringLiteral("Fe: K")}));
    EXPECT_EQ(store.slot(0, Comment), QStringLiteral("first sample"));
    EXPECT_EQ(store.slot(0, TElapsed), QStringLiteral("60"));
    EXPECT_EQ(store.slot(0, TFull), QStringLiteral("120"));
    EXPECT_EQ(store.slot(0, ColorIdx), QStringLiteral("3"));
    EXPECT_EQ(store.slot(0, SizeIdx), QStringLiteral("2"));
    EXPECT_EQ(store.curve(0).color, 0x0000FFu);
    // A curve saved without a comment gets its title followed by "; " as its comment after
    // loading. A curve saved without times gets "0".
    EXPECT_EQ(store.slot(1, Comment), QStringLiteral("Fe: K; "));
    EXPECT_EQ(store.slot(1, TElapsed), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(store.y(0, 1023), 511.5);
    EXPECT_DOUBLE_EQ(store.y(1, 10), 1234567.0); // whole counts keep every digit
    EXPECT_TRUE(store.curve(0).stairs);
    EXPECT_FALSE(store.curve(1).stairs);
    EXPECT_EQ(store.fitCompCount, 0); // "Fe: K" is no fit component
    // After the open, the last curve is the active one.
    EXPECT_EQ(store.activeCurve, 1);

    EXPECT_DOUBLE_EQ(cal.n1, 2);
    EXPECT_DOUBLE_EQ(cal.n2, 900);
    EXPECT_DOUBLE_EQ(cal.E1, 1.5);
    EXPECT_DOUBLE_EQ(cal.E2, 48);
    EXPECT_FALSE(cal.calAsE);
    EXPECT_EQ(s.TFull_Default, 77);
    EXPECT_TRUE(s.Stairs);
    EXPECT_EQ(s.MaxFitT, 9);
    EXPECT_DOUBLE_EQ(s.Sigma, 0.3);
    EXPECT_DOUBLE_EQ(form.Chart1()->xAxis->range().lower, 10);
    EXPECT_DOUBLE_EQ(form.Chart1()->xAxis->range().upper, 500);
    EXPECT_DOUBLE_EQ(form.Chart1()->yAxis->range().lower, 1);
    EXPECT_DOUBLE_EQ(form.Chart1()->yAxis->range().upper, 2000);
    EXPECT_TRUE(form.Chart1()->leftLogarithmic());
    // The first zoom-history entry takes the restored x range, so its xMax is 500.
    EXPECT_DOUBLE_EQ(form.zoomHistory()[0].xMax, 500);

    EXPECT_FALSE(store.dataChanged);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     a.mca"));
    // The opened path is remembered, which is why Save same name below writes to it with no
    // dialog.
    EXPECT_EQ(form.curvesFile().saveFileName, file);

    // Save writes to the opened file without asking; Save as still asks.
    prompts.clear();
    form.mnSaveSameNameClick();
    EXPECT_TRUE(prompts.shown().empty());
    saveAs(path("b.mca"));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("save"));
    EXPECT_TRUE(QFile::exists(path("b.mca")));
}

TEST_F(FileCommandsTest, MergingAppendsIToTitlesInUseAndAFileNameToTheCaption)
{
    // The curve is saved with an empty comment, so its comment after loading is "N1; ".
    addCurve({}, 1);
    const QString file = path("a.mca");
    saveAs(file);
    // The save just above cleared the unsaved mark, so this New asks nothing. The curve "mine"
    // made next is again titled N1.
    form.mnNewFileClick();
    addCurve(QStringLiteral("mine"), 2);
    prompts.clear();

    // Each round answers No to saving and Yes to keeping. A loaded title already in use gets an
    // "I" appended until it is free: the first round turns N1 into N1I; in the second round N1 and
    // N1I are both taken, giving N1II.
    for (const char* expected : {"N1I", "N1II"}) {
        prompts.answer(Answer::No, QuestionButtons::YesNo);  // save existing data?
        prompts.answer(Answer::Yes, QuestionButtons::YesNo); // keep existing spectra?
        open(file);
        EXPECT_EQ(store.title(store.count() - 1), QString::fromLatin1(expected));
        EXPECT_TRUE(form.curvesFile().mergedOpen);
        // Merged curves count as unsaved, so the second round is asked the save question again.
        // pendingAnswers() being 0 afterwards shows each queued answer was used.
        EXPECT_TRUE(store.dataChanged);
    }
    EXPECT_EQ(prompts.pendingAnswers(), 0);
    EXPECT_EQ(prompts.texts().filter(QStringLiteral("keep")),
              QStringList(2, QStringLiteral("Do you want to keep already existing spectra?")));
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("Do you want to save existing data?"));
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("N1"), QStringLiteral("N1I"), QStringLiteral("N1II")}));
    EXPECT_EQ(store.slot(0, Comment), QStringLiteral("mine"));
    // The merged curve's comment keeps the title read from the file, "N1; ", not its new title
    // N1II.
    EXPECT_EQ(store.slot(2, Comment), QStringLiteral("N1; "));
    // Each merged file adds its name to the caption, separated by ", ".
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     a.mca, a.mca"));

    // After merging, Save asks for a name instead of writing over a.mca.
    prompts.clear();
    // After a merge, Save same name shows the save dialog like Save as does. The new name replaces
    // the caption and clears mergedOpen.
    prompts.fileName(path("merged.mca"));
    form.mnSaveSameNameClick();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("save"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     merged.mca"));
    EXPECT_FALSE(form.curvesFile().mergedOpen);
}

TEST_F(FileCommandsTest, CorruptedFileChangesNothing)
{
    const int a = addCurve(QStringLiteral("keep me"), 3);
    form.calibration().E2 = 33;
    form.settings().TFull_Default = 42;
    const QString caption = form.windowTitle();

    // A valid 4-channel document with its own calibration, a distinct TFull_Default of 999 and two
    // curves is built. Every value in it differs from the window's, so each later check shows that
    // nothing from the broken file was applied.
    SpectrumDocument doc;
    doc.channels = 4;
    doc.calibration = CalibrationPoints{1, 2, 3, 4};
    FileSettings fs;
    fs.TFull_Default = 999;
    doc.settings = fs;
    SpectrumCurveRecord r;
    r.title = QStringLiteral("N7");
    r.counts = {1, 2, 3, 4};
    doc.curves = {r, r};
    QByteArray bytes = writeMc2(doc);
    // An x is appended to every line reading 3, tab, 3, so a number on those lines no longer
    // parses.
    bytes.replace("3\t3\r\n", "3\t3x\r\n");
    const QString file = path("bad.mca");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    // The unsaved curve "keep me" makes Open ask the save question first, and No is queued for it.
    prompts.answer(Answer::No, QuestionButtons::YesNo);
    open(file);
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_TRUE(prompts.lastText().startsWith(QStringLiteral("Corrupted File!")))
        << prompts.lastText().toStdString();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("N1")});
    EXPECT_EQ(store.slot(a, Comment), QStringLiteral("keep me"));
    EXPECT_DOUBLE_EQ(store.y(a, 5), 15);
    // The channel count stays 1024 although the file declares 4 channels.
    EXPECT_EQ(store.chanNum, 1024);
    EXPECT_DOUBLE_EQ(form.calibration().E2, 33);
    EXPECT_EQ(form.settings().TFull_Default, 42);
    EXPECT_EQ(form.windowTitle(), caption);
    // The failed open leaves no remembered file name, so a later Save still asks for one.
    EXPECT_TRUE(form.curvesFile().saveFileName.isEmpty());
}

TEST_F(FileCommandsTest, SaveOnAFullDiskKeepsTheOldFileAndTheUnsavedMark)
{
    addCurve({}, 1);
    const QString file = path("a.mca");
    saveAs(file);
    const QByteArray previous = readAll(file);
    ASSERT_FALSE(previous.isEmpty());
    // Four more full curves make the new content far longer than the old file plus 100 bytes, so
    // rewriting it must hit the limit set below.
    for (int i = 0; i < 4; ++i)
        addCurve(QStringLiteral("more"), 1000.5);
    prompts.clear();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring the
    // signal makes the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // The cap is the old file's size plus 100 bytes, so only a write longer than that fails.
    tight.rlim_cur = static_cast<rlim_t>(previous.size() + 100);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    form.mnSaveSameNameClick();
    // The limit and the signal handler are restored right after the save and before any ASSERT can
    // return early, so later tests do not run under the cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("error"));
    EXPECT_FALSE(prompts.shown()[0].text.isEmpty());
    // The file holds exactly its old bytes, so the failed save left no partial content in it.
    EXPECT_EQ(readAll(file), previous);
    EXPECT_TRUE(store.dataChanged);
}

TEST_F(FileCommandsTest, SaveWithoutCurvesSaysSoAndWritesNothing)
{
    // With no curves, Save shows only this message and no file dialog.
    form.mnSaveClick();
    EXPECT_EQ(prompts.lastText(), QStringLiteral("There is no data to save!"));
    EXPECT_EQ(prompts.shown().size(), 1u);
}

TEST_F(FileCommandsTest, ExitQuestionYesSavesAndAFailedSaveKeepsTheWindow)
{
    addCurve(QStringLiteral("at exit"), 1);
    // Yes on the Yes/No/Cancel exit question leads to the save dialog. The empty file name cancels
    // it, so FormClose returns false, the window stays open and the data stays unsaved.
    prompts.answer(Answer::Yes, QuestionButtons::YesNoCancel);
    prompts.fileName(QString()); // the save dialog is cancelled
    EXPECT_FALSE(form.FormClose());
    EXPECT_TRUE(store.dataChanged);

    const QString file = path("exit.mca");
    prompts.answer(Answer::Yes, QuestionButtons::YesNoCancel);
    prompts.fileName(file);
    // With a real file name, the save succeeds and FormClose returns true.
    EXPECT_TRUE(form.FormClose());
    EXPECT_EQ(prompts.pendingAnswers(), 0);
    EXPECT_FALSE(store.dataChanged);
    // The written file is read back with loadSpectrumFile, outside the form, to check what was
    // actually saved.
    const SpectrumReadResult back = loadSpectrumFile(file);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.document->curves.size(), 1u);
    EXPECT_EQ(back.document->curves[0].comment, QStringLiteral("at exit"));
}

TEST_F(FileCommandsTest, NewQuestionYesSavesBeforeClearing)
{
    addCurve({}, 1);
    const QString file = path("new.mca");
    prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    prompts.fileName(file);
    // The Yes answer saves through the file dialog before New clears the curves.
    form.mnNewFileClick();
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("Save Existing Data?"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(store.HasRealCurves());
}

} // namespace

// What `quarvel FILE` does at start: the file is opened as Open opens it, with
// no question and no file dialog.
TEST_F(FileCommandsTest, OpeningAPathAtStartAsksNothing)
{
    addCurve(QStringLiteral("kept"), 2.0);
    saveAs(path("start.mca"));
    form.mnNewFileClick();
    prompts.clear();

    // openPath is given the path directly: no file name is queued, and with nothing unsaved no
    // question is asked.
    form.fileCommands().openPath(path("start.mca"));
    EXPECT_TRUE(prompts.shown().empty()) << prompts.texts().join(u'|').toStdString();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("N1")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvel     start.mca"));
    EXPECT_FALSE(store.dataChanged);
}

// An older-layout file merged into curves of the same channel count: its
// titles get the "I" suffix, the swapped duration and measured time land in
// their slots, and a title with a colon is an ordinary curve.
TEST_F(FileCommandsTest, AnOlderLayoutFileMergesAfterTheExistingCurves)
{
    addCurve(QStringLiteral("mine"), 1.0);
    // The window's curves must have the file's channel count of 1024 for the file to be merged
    // into them.
    ASSERT_EQ(store.chanNum, 1024);
    prompts.answer(Answer::No, QuestionButtons::YesNo);  // save existing data?
    prompts.answer(Answer::Yes, QuestionButtons::YesNo); // keep existing spectra?
    // QUARVEL_TEST_DATA is prefixed to the file name to locate the checked-in test data directory.
    prompts.fileName(QStringLiteral(QUARVEL_TEST_DATA "/files/older_two_curves.mca"));
    form.mnOpenClick();

    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("N1"), QStringLiteral("N1I"), QStringLiteral("Fe: K")}));
    EXPECT_EQ(store.slot(1, TFull), QStringLiteral("300"));
    EXPECT_EQ(store.slot(1, TElapsed), QStringLiteral("120"));
    EXPECT_EQ(store.slot(2, TFull), QStringLiteral("0"));
    EXPECT_EQ(store.slot(1, Comment), QStringLiteral("first curve"));
    // The first channel of each merged curve holds the file's own values, 5 and 6.
    EXPECT_EQ(store.curve(1).y[0], 5.0);
    EXPECT_EQ(store.curve(2).y[0], 6.0);
    EXPECT_EQ(store.curve(0).y[1], 1.0) << "the existing curve is untouched";
    EXPECT_TRUE(store.dataChanged) << "merged curves are not saved yet";
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("older_two_curves.mca")));
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT here returns only from this helper, not from the test that called it. The file is
    // closed when f goes out of scope, before the caller opens it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file of `count` measured curves N1, N2, ... of 1024 channels.
QByteArray curvesFile(int count)
{
    SpectrumDocument doc;
    doc.channels = 1024;
    doc.settings = FileSettings{};
    // The distinctive 999 shows whether a merge applied the file's settings.
    doc.settings->TFull_Default = 999;
    doc.calibration = CalibrationPoints{1, 1024, 0, 99};
    for (int i = 1; i <= count; ++i) {
        SpectrumCurveRecord r;
        r.title = QStringLiteral("N%1").arg(i);
        r.slotTexts = {QStringLiteral("60"), QStringLiteral("60"), QStringLiteral("0"),
                       QStringLiteral("0"),  QStringLiteral("0"),  QStringLiteral("0"),
                       QStringLiteral("4")};
        r.hasDisplaySlots = true;
        // Curve Ni holds i in every channel, so channel 7 of the i-th curve read is i.
        r.counts.assign(1024, double(i));
        doc.curves.push_back(r);
    }
    return writeMc2(doc);
}

} // namespace

// Merging keeps every existing curve and adds every curve of the file; shown
// fit components give up their places first. A file with more curves than
// free places is refused as a whole before anything changes.
TEST_F(FileCommandsTest, MergingAddsEveryCurveOrNone)
{
    // By the expected refusal message, 60 curves leave 41 places free, 101 in all. In the
    // "components free their places" case, 97 measured curves plus the fit curve plus 3 file
    // curves also fill 101, which fits only once the 2 components are removed.
    const struct {
        const char* name;
        int measured;   // curves N1.. in the window
        int components; // temporary fit components after a fit curve
        int fileCurves;
        bool refused;
    } cases[] = {
        {"no temporary component", 2, 0, 3, false},
        {"one temporary component", 1, 1, 3, false},
        {"two temporary components", 1, 2, 3, false},
        {"components free their places", 97, 2, 3, false},
        {"more curves than free places", 60, 0, 60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the mark before New means New asks nothing. It is cleared again before the
        // open, so the open asks only the keep question.
        store.dataChanged = false;
        form.mnNewFileClick();
        prompts.clear();
        // SaveGauss off gives what the comment inside the loop below describes. The values 300 and
        // 64 let the refused case check that its settings and calibration were left alone.
        form.settings().SaveGauss = false;
        form.settings().TFull_Default = 300;
        form.calibration().E2 = 64;
        for (int i = 0; i < c.measured; ++i)
            addCurve({}, 1);
        if (c.components > 0) {
            // What a fit with "Show components" on and "Save components" off leaves.
            store.CreateNewSpectrum(QLatin1Char('F'));
            for (int i = 0; i < c.components; ++i)
                store.CreateNewSpectrum(QLatin1Char('G'));
            // fitTempShown marks the G curves as shown temporary components, the ones a merge may
            // remove.
            store.fitTempShown = true;
            ASSERT_EQ(store.fitCompCount, c.components);
        }
        // Only the G components are removed. The F fit curve stays, so it counts toward the
        // expected total.
        const int fits = c.components > 0 ? 1 : 0;
        const QStringList before = titles();
        const QString caption = form.windowTitle();
        const QString file = path("merge.mca");
        writeFile(file, curvesFile(c.fileCurves));
        store.dataChanged = false;

        prompts.answer(Answer::Yes, QuestionButtons::YesNo); // keep existing spectra?
        open(file);
        EXPECT_EQ(prompts.pendingAnswers(), 0);

        if (c.refused) {
            EXPECT_EQ(prompts.lastText(),
                      QStringLiteral("Corrupted File!\rThe file holds 60 curves, but only 41 "
                                     "places are free."));
            EXPECT_EQ(titles(), before);
            EXPECT_EQ(form.settings().TFull_Default, 300);
            EXPECT_DOUBLE_EQ(form.calibration().E2, 64);
            EXPECT_EQ(form.windowTitle(), caption);
            EXPECT_FALSE(form.curvesFile().mergedOpen);
            EXPECT_FALSE(store.dataChanged);
            continue;
        }
        ASSERT_EQ(store.count(), c.measured + fits + c.fileCurves)
            << titles().join(u' ').toStdString();
        EXPECT_EQ(store.fitCompCount, 0);
        for (int i = 0; i < c.fileCurves; ++i) {
            const int at = c.measured + fits + i;
            // N1 and N2 are taken by the window's curves, N3 is not.
            const QString title = QStringLiteral("N%1").arg(i + 1);
            // A file curve gets "I" only when a window curve already has its title, which is the
            // case for index i < measured. With one measured curve, N1 becomes N1I while N2 and N3
            // keep their titles.
            EXPECT_EQ(store.title(at), i < c.measured ? title + QLatin1Char('I') : title);
            EXPECT_DOUBLE_EQ(store.y(at, 7), i + 1.0);
            EXPECT_TRUE(store.curve(at).inLegend);
        }
        // The active curve moves to the last merged curve.
        EXPECT_EQ(store.activeCurve, store.count() - 1);
        EXPECT_TRUE(store.dataChanged) << "merged curves are not saved yet";
        EXPECT_TRUE(form.curvesFile().mergedOpen);
        EXPECT_EQ(form.settings().TFull_Default, 999);
    }
}

// An SPE file holds one measured spectrum: whatever its title, it opens as an
// ordinary curve with its times, is saved, and comes back the same.
TEST_F(FileCommandsTest, AnSpeCurveSurvivesOpenSaveOpenWhateverItsTitle)
{
    for (const char* title : {"Eu-152 source", "Gd", "N1", "x"}) {
        SCOPED_TRACE(title);
        // The mark is cleared first, so New asks no question.
        store.dataChanged = false;
        form.mnNewFileClick();
        prompts.clear();
        const QString spe = path("in.spe");
        // The data block covers channels 0 to 3, so y(0, 3) reads the fourth count, 40.
        writeFile(spe, "$SPEC_ID:\r\n" + QByteArray(title) +
                           "\r\n$MEAS_TIM:\r\n95 100\r\n$DATA:\r\n0 3\r\n10\r\n20\r\n30\r\n40\r\n");
        const QString first = path("first.mca");
        const QString second = path("second.mca");

        // The SPE file is opened and saved as first.mca, then first.mca is opened and saved as
        // second.mca. The two saved files must have identical bytes, so a curve read from an SPE
        // file saves just as a reloaded one does.
        for (const QString& source : {spe, first}) {
            form.mnNewFileClick();
            open(source);
            ASSERT_EQ(titles(), QStringList{QString::fromLatin1(title)});
            EXPECT_EQ(store.fitCompCount, 0);
            EXPECT_TRUE(store.curve(0).inLegend);
            EXPECT_EQ(store.curve(0).color, store.curve(0).curveColor);
            EXPECT_EQ(store.slot(0, TElapsed), QStringLiteral("100"));
            EXPECT_EQ(store.slot(0, TFull), QStringLiteral("100"));
            EXPECT_DOUBLE_EQ(store.y(0, 3), 40);
            EXPECT_EQ(store.activeCurve, 0);
            saveAs(source == spe ? first : second);
        }
        // The last save leaves nothing unsaved.
        EXPECT_FALSE(store.dataChanged);
        const QByteArray saved = readAll(first);
        EXPECT_EQ(readAll(second), saved);
        const SpectrumReadResult back = loadSpectrumFile(first);
        ASSERT_TRUE(back.ok());
        ASSERT_EQ(back.document->curves.size(), 1u);
        EXPECT_EQ(back.document->curves[0].slot(TElapsed), QStringLiteral("100"));

        // A new measured curve leaves it in place.
        EXPECT_EQ(store.NewMeasuredSpectrum(), 1);
        EXPECT_EQ(store.title(0), QString::fromLatin1(title));
    }
}
