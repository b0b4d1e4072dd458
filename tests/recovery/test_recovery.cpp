// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file as the user meets it: written while measuring, offered
// after a crash, kept aside on No, gone after a normal end, and left alone by
// a second running program.
#include "acquisition/window_bench.h"

#include "app/recovery_controller.h"
#include "spectra/mca_file.h"
#include "spectra/recovery_store.h"
#include "values/settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include <memory>
#include <numeric>

using namespace quarvel;

namespace {

// Returns an empty array when the file cannot be opened, so a missing recovery file and an empty
// one read the same; the tests compare whole files byte for byte through it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds the channel counts as doubles from 0.0, so an empty curve sums to 0 and the result can be
// compared exactly with the bench's total.
double sum(const std::vector<double>& y)
{
    return std::accumulate(y.begin(), y.end(), 0.0);
}

// Points XDG_STATE_HOME at a folder of the test's own while it lives, so that
// windows built meanwhile keep their recovery file there.
struct StateHome {
    QTemporaryDir dir;
    // Member initializers run before the constructor body, so the old value is read before it is
    // overwritten and can be put back by the destructor.
    QByteArray saved = qgetenv("XDG_STATE_HOME");
    StateHome() { qputenv("XDG_STATE_HOME", dir.path().toLocal8Bit()); }
    ~StateHome() { qputenv("XDG_STATE_HOME", saved); }
    // The window keeps its file in a Quarvel subfolder of the state home; the trailing slash lets
    // file() append the bare name.
    QString folder() const { return dir.path() + QStringLiteral("/Quarvel/"); }
    QString file() const { return folder() + RecoveryStore::FileName; }
};

struct Window : WindowBench {
    Window()
    {
        // The properties form gets an exec hook that returns 0 at once, so no test waits on it.
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
    }
    void measure(int seconds)
    {
        // The connect timer is fired by hand first, because starting is only checked once the
        // detector reports connected.
        form.tmConnectTimer();
        ASSERT_TRUE(form.detectorConnected());
        form.mnStartClick();
        ASSERT_TRUE(form.measuring());
        poll(seconds);
    }
    void closeWithoutSaving()
    {
        // Only changed data raises the three-button save question; No is queued for it so the
        // close goes on without saving.
        if (form.store().dataChanged)
            prompts.answer(Answer::No, QuestionButtons::YesNoCancel);
        EXPECT_TRUE(form.FormClose());
    }
};

TEST(RecoveryRun, AKilledProgramsCurveComesBackAtTheNextStart)
{
    StateHome state;
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), state.dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // QUARVEL_PROGRAM names the built program; it runs headless with its state and config folders
    // inside this test's temporary folders.
    program.start(QStringLiteral(QUARVEL_PROGRAM),
                  {QStringLiteral("--simulate"), QStringLiteral("--sim-speed=40"),
                   QStringLiteral("--measure")});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Until the file holds more than a minute of measuring, or two minutes of
    // real time have passed.
    int seen = 0;
    // At 100 ms per round, 1200 rounds give two minutes at most; the loop stops once the file's
    // elapsed time reads 61 or more, or leaves early if the program ended, which the next
    // assertion reports.
    for (int wait = 0; wait < 1200 && seen <= 60; ++wait) {
        if (program.waitForFinished(100))
            break;
        // A read can fail before the first write or while one is under way; such rounds just leave
        // the last seen value.
        const SpectrumReadResult read = loadSpectrumFile(state.file());
        if (read.ok() && !read.document->curves.empty())
            seen = read.document->curves.back().slot(TElapsed).toInt();
    }
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended by itself";
    // Killing the program leaves no chance for any exit code to run, so the file stays as it was
    // at the moment of the crash.
    program.kill(); // SIGKILL
    ASSERT_TRUE(program.waitForFinished(10000));
    ASSERT_GT(seen, 60);

    const SpectrumReadResult last = loadSpectrumFile(state.file());
    ASSERT_TRUE(last.ok());
    ASSERT_EQ(last.document->curves.size(), 1u);
    const double lastCounts = sum(last.document->curves[0].counts);
    EXPECT_GT(lastCounts, 0.0);
    // Kept to check that the question shows the file's time as HH:mm:ss.
    const QDateTime written = QFileInfo(state.file()).lastModified();

    Window w;
    // The answer is queued before FormShow because the question is asked while the window is
    // shown.
    w.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    EXPECT_TRUE(w.form.FormShow());
    ASSERT_EQ(w.prompts.shown().size(), 1u);
    const ScriptedPrompts::Shown& question = w.prompts.shown()[0];
    EXPECT_EQ(question.kind, QStringLiteral("question"));
    EXPECT_EQ(question.title, QStringLiteral("Quarvel Warning"));
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_TRUE(question.text.contains(QStringLiteral("N1")));
    EXPECT_TRUE(question.text.contains(written.toString(QStringLiteral("HH:mm:ss"))));

    CurveStore& store = w.store();
    ASSERT_TRUE(store.HasRealCurves());
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.title(0), QStringLiteral("N1"));
    // The restored curve must hold at least the counts last read from the killed program's file.
    EXPECT_GE(sum(store.curve(0).y), lastCounts);
    EXPECT_GT(store.slot(0, TElapsed).toInt(), 60);
    // The restored curve counts as unsaved work and is tied to no file name.
    EXPECT_TRUE(store.dataChanged);
    EXPECT_TRUE(w.form.curvesFile().saveFileName.isEmpty());
    EXPECT_FALSE(w.form.windowTitle().contains(QStringLiteral("recovery")));
}

TEST(Recovery, NoKeepsTheFileAsideWithItsBytes)
{
    StateHome state;
    QByteArray bytes;
    {
        // The store lives only in this block, so it is released before the window opens; held, it
        // would make the window a second owner.
        RecoveryStore earlier(state.folder());
        ASSERT_TRUE(earlier.acquire());
        SpectrumDocument doc;
        doc.channels = 256;
        SpectrumCurveRecord curve;
        curve.title = QStringLiteral("N4");
        curve.slotTexts = {QStringLiteral("60"), QStringLiteral("300"), QStringLiteral("0"),
                           QStringLiteral("0"),  QStringLiteral("0"),   QStringLiteral("0"),
                           QStringLiteral("4")};
        curve.hasDisplaySlots = true;
        curve.counts.assign(256, 3);
        doc.curves = {curve};
        bytes = writeMc2(doc);
        // An empty result from write is taken as success.
        ASSERT_TRUE(earlier.write(bytes).isEmpty());
    }
    // A fixed modification time makes both the question text and the name of the kept-aside file
    // predictable.
    const QDateTime written(QDate(2026, 12, 13), QTime(2, 41, 7));
    {
        QFile f(state.file());
        // setFileTime needs an open file, hence ReadWrite on the existing file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }

    Window w;
    w.prompts.answer(Answer::No, QuestionButtons::YesNo);
    // Answering No shows the window with nothing restored and FormShow reports false.
    EXPECT_FALSE(w.form.FormShow());
    EXPECT_TRUE(w.prompts.lastText().contains(QStringLiteral("2026-12-13 02:41:07")));
    EXPECT_TRUE(w.prompts.lastText().contains(QStringLiteral("N4")));
    EXPECT_FALSE(w.store().HasRealCurves());
    EXPECT_FALSE(QFile::exists(state.file()));
    // The kept-aside copy is named from the modification time with dashes instead of colons and
    // must hold the very bytes first written.
    EXPECT_EQ(readAll(state.folder() + QStringLiteral("recovery-2026-12-13T02-41-07.mca")), bytes);
}

TEST(Recovery, WrittenEveryMinuteOfMeasuringAndGoneAfterANormalEnd)
{
    StateHome state;
    Window w;
    EXPECT_FALSE(w.form.FormShow());
    EXPECT_TRUE(w.prompts.shown().empty()) << "nothing to offer";
    // After 59 seconds no minute is full, so nothing has been written yet.
    w.measure(59);
    w.form.recovery().waitForWrites();
    EXPECT_FALSE(QFile::exists(state.file()));
    // One more poll makes the elapsed time 60, which triggers the first write.
    w.poll();
    w.form.recovery().waitForWrites();
    const SpectrumReadResult first = loadSpectrumFile(state.file());
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.document->curves.at(0).slot(TElapsed), QStringLiteral("60"));
    EXPECT_EQ(sum(first.document->curves.at(0).counts), w.total());

    // Another 60 seconds rewrites the file with elapsed 120.
    w.poll(60);
    w.form.recovery().waitForWrites();
    const SpectrumReadResult second = loadSpectrumFile(state.file());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.document->curves.at(0).slot(TElapsed), QStringLiteral("120"));

    w.closeWithoutSaving();
    EXPECT_FALSE(QFile::exists(state.file()));
}

TEST(Recovery, ALostLinkIsWrittenAtOnce)
{
    StateHome state;
    Window w;
    w.form.FormShow();
    w.measure(10);
    // The link is lost ten seconds in, well before a minute, yet the file must hold every count so
    // far right after the next poll.
    w.detector.unplug();
    w.poll();
    w.form.recovery().waitForWrites();
    const SpectrumReadResult read = loadSpectrumFile(state.file());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(sum(read.document->curves.at(0).counts), w.total());
    EXPECT_EQ(w.prompts.lastText(),
              QStringLiteral("Connection to the detector is lost! Measurement stopped."));
}

TEST(Recovery, EachFinishedMeasurementOfASeriesIsWritten)
{
    StateHome state;
    Window w;
    w.form.FormShow();
    // A five-second preset with a series of two and a 600-second period: after 5 seconds the first
    // measurement ends and measuring stays off while the period runs.
    w.form.settings().TFull_Default = 5;
    w.form.FormSet()->chbAuto->setChecked(true);
    w.form.FormSet()->ePeriod->setText(QStringLiteral("600"));
    w.form.FormSet()->eNAuto->setText(QStringLiteral("2"));
    w.form.tmConnectTimer();
    w.form.mnStartAutoClick();
    ASSERT_TRUE(w.form.measuring());
    w.poll(5);
    ASSERT_FALSE(w.form.measuring());
    w.form.recovery().waitForWrites();
    const SpectrumReadResult read = loadSpectrumFile(state.file());
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.document->curves.size(), 1u);
    EXPECT_EQ(read.document->curves[0].slot(TElapsed), QStringLiteral("5"));
    EXPECT_TRUE(read.document->curves[0].comment.contains(QStringLiteral("Dead Time=")));
}

// The note in the status bar, as the user reads it.
QString recoveryNote(TForm1& form)
{
    // The label is found by object name; missing or hidden gives an empty string, so an empty note
    // means the user sees none.
    const auto* note = form.findChild<QLabel*>(QStringLiteral("lbRecovery"));
    return note && note->isVisibleTo(&form) ? note->text() : QString();
}

TEST(Recovery, ASingleMeasurementIsWrittenWhenItEnds)
{
    StateHome state;
    Window w;
    w.form.FormShow();
    w.form.settings().TFull_Default = 5;
    w.measure(5);
    ASSERT_FALSE(w.form.measuring());
    w.form.recovery().waitForWrites();
    const SpectrumReadResult preset = loadSpectrumFile(state.file());
    ASSERT_TRUE(preset.ok());
    ASSERT_EQ(preset.document->curves.size(), 1u);
    // The preset run ends by itself at 5 seconds and is written with its full time and dead-time
    // comment.
    EXPECT_EQ(preset.document->curves[0].slot(TElapsed), QStringLiteral("5"));
    EXPECT_EQ(preset.document->curves[0].slot(TFull), QStringLiteral("5"));
    EXPECT_TRUE(preset.document->curves[0].comment.contains(QStringLiteral("Dead Time=")));
    EXPECT_EQ(sum(preset.document->curves[0].counts), w.total());

    // Stopped by hand before its minute was full.
    w.form.settings().TFull_Default = 300;
    // Stopped by hand after 17 seconds, the run is appended as a second curve rather than
    // replacing the first.
    w.measure(17);
    w.form.mnStopClick();
    ASSERT_FALSE(w.form.measuring());
    w.form.recovery().waitForWrites();
    const SpectrumReadResult stopped = loadSpectrumFile(state.file());
    ASSERT_TRUE(stopped.ok());
    ASSERT_EQ(stopped.document->curves.size(), 2u);
    EXPECT_EQ(stopped.document->curves[1].slot(TElapsed), QStringLiteral("17"));
    EXPECT_EQ(sum(stopped.document->curves[1].counts), w.total());
}

// A write that fails is told once in the status bar, not in a box every
// minute, and so is the first write that works again.
TEST(Recovery, AFailingWriteIsToldOnceAndSoIsItsEnd)
{
    StateHome state;
    Window w;
    w.form.FormShow();
    // A folder where the file should be fails every write, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(state.file()));
    // processEvents lets the status-bar update queued by the write reach the label before it is
    // read.
    const auto written = [&w] {
        w.form.recovery().waitForWrites();
        QCoreApplication::processEvents();
        return recoveryNote(w.form);
    };
    w.measure(60);
    const QString failed = written();
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Recovery file not written (")))
        << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(QStringLiteral("): a crash would lose the curves.")));
    w.poll(60);
    // The second failed write leaves the same note and raises no message box.
    EXPECT_EQ(written(), failed);
    EXPECT_TRUE(w.prompts.shown().empty()) << w.prompts.texts().join(u'|').toStdString();

    // With the directory gone the next minute's write succeeds; three full minutes give elapsed
    // 180.
    ASSERT_TRUE(QDir(state.file()).removeRecursively());
    w.poll(60);
    EXPECT_EQ(written(), QStringLiteral("Recovery file written again."));
    const SpectrumReadResult read = loadSpectrumFile(state.file());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.document->curves.at(0).slot(TElapsed), QStringLiteral("180"));
    EXPECT_TRUE(w.prompts.shown().empty());
}

TEST(Recovery, ASecondProgramNeitherOffersNorWritesNorRemovesTheFirstOnesFile)
{
    StateHome state;
    // The first window takes ownership of the recovery file and writes it after a minute.
    Window first;
    first.form.FormShow();
    first.measure(60);
    first.form.recovery().waitForWrites();
    const QByteArray bytes = readAll(state.file());
    ASSERT_FALSE(bytes.isEmpty());

    {
        Window second;
        // The second window finds the file owned, so it offers nothing and reports false.
        EXPECT_FALSE(second.form.FormShow());
        EXPECT_TRUE(second.prompts.shown().empty());
        EXPECT_EQ(recoveryNote(second.form),
                  QStringLiteral("No crash recovery: another Quarvel owns the recovery file."));
        // Only the window without ownership shows the note.
        EXPECT_TRUE(recoveryNote(first.form).isEmpty());
        // The second window measures a full minute and closes, yet the first one's file must keep
        // its bytes.
        second.measure(60);
        second.form.recovery().waitForWrites();
        second.closeWithoutSaving();
    }
    EXPECT_EQ(readAll(state.file()), bytes);

    // Once the owner ends normally, its file is removed.
    first.closeWithoutSaving();
    EXPECT_FALSE(QFile::exists(state.file()));
}

} // namespace
