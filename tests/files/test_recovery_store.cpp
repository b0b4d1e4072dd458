// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/mca_file.h"
#include "spectra/recovery_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarvel;

namespace {

// An unreadable or missing file gives an empty array, so a comparison fails instead of throwing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every curve gets the same seven slot texts and every channel the same count, so after a reload
// any one channel shows which document was written.
SpectrumDocument document(const QStringList& titles, int channels, double count)
{
    SpectrumDocument doc;
    doc.channels = channels;
    for (const QString& title : titles) {
        SpectrumCurveRecord curve;
        curve.title = title;
        curve.slotTexts = {QStringLiteral("60"), QStringLiteral("300"), QStringLiteral("0"),
                           QStringLiteral("0"),  QStringLiteral("0"),   QStringLiteral("0"),
                           QStringLiteral("4")};
        curve.hasDisplaySlots = true;
        curve.counts.assign(static_cast<std::size_t>(channels), count);
        doc.curves.push_back(curve);
    }
    return doc;
}

TEST(RecoveryFolder, FollowsXdgStateHomeAndFallsBackForARelativeOne)
{
    // The variable is saved and put back after the loop, since recoveryStateFolder reads it and
    // later tests share the process environment.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const struct {
        const char* value;
        QString expected;
    } cases[] = {
        {"/var/tmp/st", QStringLiteral("/var/tmp/st/Quarvel/")},
        {"/var/tmp/st/", QStringLiteral("/var/tmp/st/Quarvel/")},
        {"", QDir::homePath() + QStringLiteral("/.local/state/Quarvel/")},
        {"relative/dir", QDir::homePath() + QStringLiteral("/.local/state/Quarvel/")},
    };
    for (const auto& c : cases) {
        qputenv("XDG_STATE_HOME", c.value);
        EXPECT_EQ(recoveryStateFolder(), c.expected) << c.value;
    }
    qputenv("XDG_STATE_HOME", saved);
}

TEST(RecoveryAsideName, CarriesTheTimeAndNeverReusesAName)
{
    // Colons in the time become dashes in the name; a taken name gets a counter starting at 2, and
    // when every candidate is taken the result is empty.
    const QDateTime when(QDate(2026, 12, 13), QTime(2, 41, 7));
    const struct {
        QSet<QString> taken;
        QString expected;
    } cases[] = {
        {{}, QStringLiteral("recovery-2026-12-13T02-41-07.mca")},
        {{QStringLiteral("recovery-2026-12-13T02-41-07.mca")},
         QStringLiteral("recovery-2026-12-13T02-41-07-2.mca")},
        {{QStringLiteral("recovery-2026-12-13T02-41-07.mca"),
          QStringLiteral("recovery-2026-12-13T02-41-07-2.mca")},
         QStringLiteral("recovery-2026-12-13T02-41-07-3.mca")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asideFileName(when, [&](const QString& n) { return c.taken.contains(n); }),
                  c.expected);
    EXPECT_TRUE(asideFileName(when, [](const QString&) { return true; }).isEmpty());
}

// Only measured time counts toward the minute. In "reset", 40 s measured before the reset plus 20
// s after it reaches 60 at poll 7; in "continued", 260 - 200 reaches 60 at poll 2; with one second
// per poll, writes fall at polls 59 and 119.
TEST(RecoverySchedule, WritesAfterEachMinuteOfMeasuredTime)
{
    // Measured time after each poll, and the polls after which a write is due.
    const struct {
        const char* name;
        int startAt;
        std::vector<int> elapsed;
        std::vector<int> duePolls;
    } cases[] = {
        {"a minute, then another",
         0,
         [] {
             std::vector<int> v;
             for (int s = 1; s <= 130; ++s)
                 v.push_back(s);
             return v;
         }(),
         {59, 119}},
        // Reset Spectrum at 40 s: the measuring before it still counts.
        {"reset", 0, {10, 20, 30, 40, 5, 10, 15, 20, 25}, {7}},
        // Polls whose time stands still (pulse view) do not bring a write nearer.
        {"time stands still", 0, {30, 30, 30, 30, 59, 60}, {5}},
        // Continuing a curve at 200 s: only what is measured now counts.
        {"continued", 200, {230, 259, 260}, {2}},
    };
    for (const auto& c : cases) {
        RecoverySchedule schedule;
        schedule.measurementStarted(c.startAt);
        std::vector<int> due;
        for (std::size_t i = 0; i < c.elapsed.size(); ++i)
            if (schedule.duePoll(c.elapsed[i]))
                due.push_back(static_cast<int>(i));
        EXPECT_EQ(due, c.duePolls) << c.name;
    }
}

// written() restarts the minute from the time of that write: written at 50 s, the next write is
// due at 110 s and not before.
TEST(RecoverySchedule, AnOtherWriteStartsTheMinuteAgain)
{
    RecoverySchedule schedule;
    for (int s = 1; s <= 50; ++s)
        ASSERT_FALSE(schedule.duePoll(s));
    schedule.written(); // e.g. a measurement of a series ended
    for (int s = 51; s < 110; ++s)
        ASSERT_FALSE(schedule.duePoll(s)) << s;
    EXPECT_TRUE(schedule.duePoll(110));
}

// Lines are joined with "\r". Only the first 12 curve names are listed and the rest are counted,
// so 101 names end "N12, and 89 more."
TEST(RecoveryQuestion, NamesTheTimeAndTheCurves)
{
    const QDateTime when(QDate(2026, 12, 13), QTime(2, 41, 7));
    EXPECT_EQ(recoveryQuestion(when, {QStringLiteral("N1"), QStringLiteral("N2")}),
              QStringLiteral("Quarvel was not closed normally while it measured.\r"
                             "The recovery file of 2026-12-13 02:41:07 holds the curves: N1, "
                             "N2.\rRestore them?"));
    QStringList many;
    for (int i = 1; i <= 101; ++i)
        many << QStringLiteral("N%1").arg(i);
    const QString text = recoveryQuestion(when, many);
    EXPECT_TRUE(text.contains(QStringLiteral("N12, and 89 more.")));
    EXPECT_FALSE(text.contains(QStringLiteral("N13")));
}

// Each test gets its own temporary directory, and the store folder starts as a nested path that
// does not exist yet.
struct RecoveryStoreTest : ::testing::Test {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("state/Quarvel"));
};

TEST_F(RecoveryStoreTest, OneOwnerAtATime)
{
    RecoveryStore first(folder);
    ASSERT_TRUE(first.acquire());
    // acquire creates the missing folder.
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_TRUE(first.write("first's curves").isEmpty());

    // A second store on the same folder is refused while the first holds the lock, and the first's
    // file stays untouched.
    RecoveryStore second(folder);
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.owned());
    EXPECT_EQ(readAll(first.filePath()), QByteArray("first's curves"));
}

TEST_F(RecoveryStoreTest, TheLockOfAProgramThatIsGoneIsTakenOver)
{
    // The child takes the lock and leaves through _exit, which runs no destructors, so the lock
    // file stays behind with its owner gone, as after a kill.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecoveryStore store(folder);
        // Leaves without unlocking, as a killed program does.
        _exit(store.acquire() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exit code 0 shows the child really held the lock; the parent's own store then takes it over
    // because no live process owns it.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(folder + QLatin1Char('/') + RecoveryStore::LockName));

    RecoveryStore next(folder);
    EXPECT_TRUE(next.acquire());
}

// On a shared home folder the lock may come from another machine, where its
// process cannot be looked up: an owner that has not refreshed its lock for
// longer than the heartbeat allows cannot be alive.
TEST_F(RecoveryStoreTest, ALockOfAnotherMachineIsTakenOverOnceItIsNoLongerRefreshed)
{
    const QString lockPath = folder + QLatin1Char('/') + RecoveryStore::LockName;
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* name;
        qint64 ageSec;
        bool taken;
    } cases[] = {
        {"refreshed a minute ago", 60, false},
        {"refreshed nine minutes ago", 9 * 60, false},
        {"not refreshed for eleven minutes", 11 * 60, true},
        {"not refreshed for a day", 24 * 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the lock from scratch and sets its modification time back by ageSec;
        // the cases place the takeover cutoff between nine and eleven minutes.
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::remove(lockPath);
        {
            QFile lock(lockPath);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write("4242\nquarvel\nlab-pc-7\n0123456789abcdef0123456789abcdef\n"
                       "00000000-1111-2222-3333-444444444444\n");
            ASSERT_TRUE(lock.flush());
            ASSERT_TRUE(lock.setFileTime(now.addSecs(-c.ageSec),
                                         QFileDevice::FileModificationTime));
        }
        RecoveryStore store(folder);
        EXPECT_EQ(store.acquire(), c.taken);
        // The lock file exists whether or not the store took it over.
        EXPECT_TRUE(QFile::exists(lockPath));
    }
}

TEST_F(RecoveryStoreTest, ALiveOwnerOnThisMachineKeepsItsLockHoweverOld)
{
    RecoveryStore first(folder);
    ASSERT_TRUE(first.acquire());
    const QString lockPath = folder + QLatin1Char('/') + RecoveryStore::LockName;
    {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                     QFileDevice::FileModificationTime));
    }
    RecoveryStore second(folder);
    // Three days without refresh are not enough to take the lock from a live local owner.
    EXPECT_FALSE(second.acquire());

    // The heartbeat makes the lock fresh again.
    first.refreshLock();
    EXPECT_LT(QFileInfo(lockPath).lastModified().secsTo(QDateTime::currentDateTime()), 60);
}

TEST(RecoveryHealth, AFailureIsToldOnceAndSoIsItsEnd)
{
    // Only changes of state are reported: the first failure, then the first success after it; a
    // repeated or different failure stays silent.
    RecoveryHealth health;
    const QString disk = QStringLiteral("No space left on device");
    EXPECT_EQ(health.written({}), std::nullopt) << "writing works: nothing to tell";
    EXPECT_EQ(health.written(disk),
              QStringLiteral("Recovery file not written (No space left on device): a crash "
                             "would lose the curves."));
    EXPECT_EQ(health.written(disk), std::nullopt);
    EXPECT_EQ(health.written(QStringLiteral("other")), std::nullopt);
    EXPECT_EQ(health.written({}), QStringLiteral("Recovery file written again."));
    EXPECT_EQ(health.written({}), std::nullopt);
}

TEST_F(RecoveryStoreTest, AWriteCutOffLeavesThePreviousFileReadable)
{
    RecoveryStore store(folder);
    ASSERT_TRUE(store.acquire());
    // The larger document has two curves of 4096 channels, well past the file-size limit of
    // previous.size() + 100 bytes set in the child.
    const QByteArray previous = writeMc2(document({QStringLiteral("N1")}, 256, 7));
    ASSERT_TRUE(store.write(previous).isEmpty());
    const QByteArray larger =
        writeMc2(document({QStringLiteral("N1"), QStringLiteral("N2")}, 4096, 123456));

    // The file-size limit either fails the write (signal ignored) or kills
    // the writer in the middle of it (signal's default).
    for (const bool killed : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An ignored SIGXFSZ makes the write fail and the child exits with 3; the default
            // action kills the child mid-write.
            std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            rlimit tight{};
            getrlimit(RLIMIT_FSIZE, &tight);
            tight.rlim_cur = static_cast<rlim_t>(previous.size() + 100);
            setrlimit(RLIMIT_FSIZE, &tight);
            _exit(store.write(larger).isEmpty() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (killed) {
            EXPECT_TRUE(WIFSIGNALED(status));
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3);
        }
        // In both cases the file must still hold the previous bytes and load as a valid spectrum,
        // so the new bytes must not reach the file in place until they are complete.
        EXPECT_EQ(readAll(store.filePath()), previous) << killed;
        const SpectrumReadResult read = loadSpectrumFile(store.filePath());
        ASSERT_TRUE(read.ok()) << killed;
        EXPECT_EQ(read.document->curves.at(0).counts.at(0), 7);
    }
}

TEST_F(RecoveryStoreTest, MovingAsideKeepsTheBytesAndEveryEarlierFile)
{
    RecoveryStore store(folder);
    ASSERT_TRUE(store.acquire());
    const QDateTime when(QDate(2026, 12, 13), QTime(2, 41, 7));
    QStringList moved;
    for (const char* bytes : {"first", "second"}) {
        ASSERT_TRUE(store.write(bytes).isEmpty());
        // moveAside returns the new path and leaves no current file; the second move finds the
        // first name taken and adds "-2".
        moved << store.moveAside(when);
        EXPECT_FALSE(store.hasFile());
    }
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0], store.folder() + QStringLiteral("recovery-2026-12-13T02-41-07.mca"));
    EXPECT_EQ(moved[1], store.folder() + QStringLiteral("recovery-2026-12-13T02-41-07-2.mca"));
    EXPECT_EQ(readAll(moved[0]), QByteArray("first"));
    EXPECT_EQ(readAll(moved[1]), QByteArray("second"));
}

TEST_F(RecoveryStoreTest, TheWorkerWritesTheNewestDocumentAndFinishesBeforeItGoes)
{
    RecoveryStore store(folder);
    ASSERT_TRUE(store.acquire());
    constexpr int Submitted = 20;
    {
        // The worker may skip documents replaced before it got to them, so anything from 1 to 20
        // writes is valid, but the file must hold the last one.
        RecoveryWriter writer(store);
        for (int i = 1; i <= Submitted; ++i)
            writer.submit(document({QStringLiteral("N1")}, 1024, i));
        writer.waitIdle();
        EXPECT_GE(writer.writesDone(), 1);
        EXPECT_LE(writer.writesDone(), Submitted);
        EXPECT_TRUE(writer.takeError().isEmpty());
        const SpectrumReadResult read = loadSpectrumFile(store.filePath());
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.document->curves.at(0).counts.at(5), Submitted);

        // Handed in just before the end: still written.
        writer.submit(document({QStringLiteral("N1"), QStringLiteral("N2")}, 1024, 99));
    }
    const SpectrumReadResult read = loadSpectrumFile(store.filePath());
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.document->curves.size(), 2u);
    EXPECT_EQ(read.document->curves.at(1).counts.at(5), 99);
}

TEST_F(RecoveryStoreTest, AFailedWriteIsReported)
{
    RecoveryStore store(folder);
    ASSERT_TRUE(store.acquire());
    // A folder where the file should be makes every write fail.
    ASSERT_TRUE(QDir().mkpath(store.filePath()));
    RecoveryWriter writer(store);
    writer.submit(document({QStringLiteral("N1")}, 256, 1));
    writer.waitIdle();
    // takeError hands over the error only once, so the second call is empty.
    EXPECT_FALSE(writer.takeError().isEmpty());
    EXPECT_TRUE(writer.takeError().isEmpty());
}

} // namespace
