// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/mca_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Keeping the curves of a running measurement on disk, so that a crash or a
// killed program loses at most a minute of measuring.
namespace quarvel {

// `$XDG_STATE_HOME/Quarvel/`, or `~/.local/state/Quarvel/` when the variable is
// unset or not an absolute path; ends with a slash.
QString recoveryStateFolder();

// The recovery file and the lock that makes one running program its owner.
// Without the lock nothing is written, removed or offered: another program
// measures into that file.
class RecoveryStore {
public:
    explicit RecoveryStore(QString folder);

    static inline const QString FileName = QStringLiteral("recovery.mca");
    static inline const QString LockName = QStringLiteral("recovery.lock");

    // A program that owns the lock refreshes it this often, so that a lock
    // not refreshed for StaleAfterSec has an owner that cannot be alive, even
    // on another machine, where its process cannot be looked up.
    static constexpr int HeartbeatSec = 60;
    static constexpr int StaleAfterSec = 10 * 60;

    // Creates the folder and takes the lock for as long as this object lives;
    // a lock left by a program that is gone is taken over.
    bool acquire();
    bool owned() const { return owned_; }
    // The heartbeat of an owned lock.
    void refreshLock() const;

    QString folder() const { return folder_; }
    QString filePath() const { return folder_ + FileName; }
    bool hasFile() const;

    // Whole or not at all; the platform's error text, or empty on success.
    QString write(const QByteArray& bytes) const;
    // True when no recovery file is left.
    bool remove() const;
    // Renames the file to a name carrying `when`; returns the new path, or
    // empty when the file could not be moved. An existing name is never
    // overwritten.
    QString moveAside(const QDateTime& when) const;

private:
    bool ownerCannotBeAlive() const;

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    bool owned_ = false;
};

// `recovery-2026-12-13T02-41-07.mca`, then `-2`, `-3`, ... before the extension
// while `exists` says the name is taken; empty when every tried name is taken.
QString asideFileName(const QDateTime& when, const std::function<bool(const QString&)>& exists);

// Decides on the measured time, not on the wall clock, when the curves are due
// to be written again.
class RecoverySchedule {
public:
    static constexpr int IntervalSec = 60;

    // After a poll; `elapsedSec` is the measured time of the running
    // measurement, which starts again at 0 for a new or reset curve.
    bool duePoll(int elapsedSec);
    // A write happened for another reason: the minute starts again.
    void written() { sinceWrite_ = 0; }
    void measurementStarted(int elapsedSec) { lastElapsed_ = elapsedSec; }

private:
    int lastElapsed_ = 0;
    int sinceWrite_ = 0;
};

// The restore question: the time the file was written and the curves it holds.
QString recoveryQuestion(const QDateTime& written, const QStringList& titles);

// Tells the user once that the recovery file cannot be written, not after
// every failed write, and once that it is written again.
class RecoveryHealth {
public:
    // The outcome of a write: the platform's error text, or empty on
    // success. Returns the note to show, or nullopt when the user knows.
    std::optional<QString> written(const QString& error);
    bool failing() const { return failing_; }

private:
    bool failing_ = false;
};

QString recoveryFailedNote(const QString& error);
inline const QString RecoveryWorksAgainNote = QStringLiteral("Recovery file written again.");
inline const QString RecoveryNotOwnedNote =
    QStringLiteral("No crash recovery: another Quarvel owns the recovery file.");

// Writes documents on a thread of its own. At most one write runs; a document
// handed in meanwhile waits, and a newer one replaces it.
class RecoveryWriter {
public:
    // `written` runs on the writer's thread after each write.
    explicit RecoveryWriter(const RecoveryStore& store, std::function<void()> written = {});
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    void submit(SpectrumDocument document);
    // Returns once nothing waits and nothing is being written.
    void waitIdle();
    // The error of the last write that failed since the last call; empty if none.
    QString takeError();
    // The outcome of the newest write finished since the last call (its error
    // text, empty on success); nullopt when none finished.
    std::optional<QString> takeResult();
    int writesDone() const;

private:
    void run();

    const RecoveryStore& store_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<SpectrumDocument> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    int writesDone_ = 0;
    QString error_;
    std::optional<QString> result_;
    std::function<void()> written_;
    std::thread thread_;
};

} // namespace quarvel
