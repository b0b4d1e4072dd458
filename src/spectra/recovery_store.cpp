// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/recovery_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quarvel {

namespace {

// More titles than this make the question longer than a screen.
constexpr int MaxTitlesNamed = 12;
constexpr int MaxAsideSuffix = 1000;
constexpr int WorkerNice = 10;
constexpr qint64 MaxLockBytes = 4096;
constexpr qsizetype MachineIdLine = 3;

} // namespace

QString recoveryStateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/Quarvel")) + QLatin1Char('/');
}

RecoveryStore::RecoveryStore(QString folder) : folder_(std::move(folder))
{
    if (!folder_.endsWith(QLatin1Char('/')))
        folder_ += QLatin1Char('/');
}

bool RecoveryStore::acquire()
{
    if (owned_)
        return true;
    if (!QDir().mkpath(folder_))
        return false;
    lock_ = std::make_unique<QLockFile>(folder_ + LockName);
    // A program may measure for days: its lock must never count as stale
    // by age, only when its process is gone.
    lock_->setStaleLockTime(0);
    owned_ = lock_->tryLock(0);
    if (!owned_ && lock_->error() == QLockFile::LockFailedError && ownerCannotBeAlive()) {
        lock_->removeStaleLockFile();
        owned_ = lock_->tryLock(0);
    }
    if (!owned_)
        lock_.reset();
    return owned_;
}

bool RecoveryStore::ownerCannotBeAlive() const
{
    const QString path = folder_ + LockName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // pid, program, host name, machine id, boot id: a lock of this machine
    // was judged by its process already, and that process runs.
    const QList<QByteArray> lines = file.read(MaxLockBytes).split('\n');
    if (lines.size() > MachineIdLine && lines[MachineIdLine] == QSysInfo::machineUniqueId())
        return false;
    const QDateTime refreshed = QFileInfo(path).lastModified();
    return refreshed.isValid() &&
           qAbs(refreshed.secsTo(QDateTime::currentDateTime())) > StaleAfterSec;
}

void RecoveryStore::refreshLock() const
{
    if (owned_)
        ::utimensat(AT_FDCWD, QFile::encodeName(folder_ + LockName).constData(), nullptr, 0);
}

bool RecoveryStore::hasFile() const
{
    return QFileInfo::exists(filePath());
}

QString RecoveryStore::write(const QByteArray& bytes) const
{
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

bool RecoveryStore::remove() const
{
    return !hasFile() || QFile::remove(filePath());
}

QString RecoveryStore::moveAside(const QDateTime& when) const
{
    const QString name =
        asideFileName(when, [this](const QString& n) { return QFileInfo::exists(folder_ + n); });
    if (name.isEmpty())
        return {};
    const QString target = folder_ + name;
    // rename() never replaces an existing file, so a name taken meanwhile
    // fails instead of being overwritten.
    return QFile::rename(filePath(), target) ? target : QString();
}

QString asideFileName(const QDateTime& when, const std::function<bool(const QString&)>& exists)
{
    const QString stem =
        QStringLiteral("recovery-") + when.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    const QString ext = QStringLiteral(".mca");
    if (!exists(stem + ext))
        return stem + ext;
    for (int n = 2; n <= MaxAsideSuffix; ++n) {
        const QString name = stem + QLatin1Char('-') + QString::number(n) + ext;
        if (!exists(name))
            return name;
    }
    return {};
}

bool RecoverySchedule::duePoll(int elapsedSec)
{
    // A measured time that went back belongs to a new or reset curve, whose
    // time counts from 0.
    const int advanced = elapsedSec >= lastElapsed_ ? elapsedSec - lastElapsed_ : elapsedSec;
    lastElapsed_ = elapsedSec;
    sinceWrite_ += std::max(0, advanced);
    if (sinceWrite_ < IntervalSec)
        return false;
    sinceWrite_ = 0;
    return true;
}

QString recoveryQuestion(const QDateTime& written, const QStringList& titles)
{
    QStringList named = titles.mid(0, MaxTitlesNamed);
    if (titles.size() > MaxTitlesNamed)
        named << QStringLiteral("and %1 more").arg(titles.size() - MaxTitlesNamed);
    return QStringLiteral("Quarvel was not closed normally while it measured.\r"
                          "The recovery file of %1 holds the curves: %2.\r"
                          "Restore them?")
        .arg(written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             named.join(QStringLiteral(", ")));
}

std::optional<QString> RecoveryHealth::written(const QString& error)
{
    const bool failing = !error.isEmpty();
    if (failing == failing_)
        return std::nullopt;
    failing_ = failing;
    return failing ? recoveryFailedNote(error) : RecoveryWorksAgainNote;
}

QString recoveryFailedNote(const QString& error)
{
    return QStringLiteral("Recovery file not written (%1): a crash would lose the curves.")
        .arg(error);
}

RecoveryWriter::RecoveryWriter(const RecoveryStore& store, std::function<void()> written)
    : store_(store), written_(std::move(written)), thread_([this] { run(); })
{
}

RecoveryWriter::~RecoveryWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void RecoveryWriter::submit(SpectrumDocument document)
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(document);
    }
    wake_.notify_one();
}

void RecoveryWriter::waitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_ && !pending_; });
}

QString RecoveryWriter::takeError()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(error_, QString());
}

std::optional<QString> RecoveryWriter::takeResult()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(result_, std::nullopt);
}

int RecoveryWriter::writesDone() const
{
    const std::lock_guard lock(mutex_);
    return writesDone_;
}

void RecoveryWriter::run()
{
    // The window's thread comes first: a poll must not wait for a core while
    // the file is formatted. On Linux the nice value is per thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WorkerNice);
    sched_param batch{};
    sched_setscheduler(0, SCHED_BATCH, &batch);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        // A document handed in before the end is still written: shutdown
        // waits for it rather than losing the last minute.
        if (!pending_)
            return;
        SpectrumDocument document = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        lock.unlock();
        const QString error = store_.write(writeMc2(document));
        lock.lock();
        ++writesDone_;
        if (!error.isEmpty())
            error_ = error;
        result_ = error;
        // Told before the writer counts as idle, so that whoever waited for
        // the write finds its outcome announced.
        if (written_) {
            lock.unlock();
            written_();
            lock.lock();
        }
        busy_ = false;
        idle_.notify_all();
    }
}

} // namespace quarvel
