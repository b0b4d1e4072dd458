// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/recovery_store.h"

#include <memory>

namespace quarvel {

class Prompts;
class TForm1;

// The main window's side of the recovery file: written while measuring, offered
// at the next start after a crash, removed by a normal end. Inactive until the
// window has started as the user's program (not for a picture export) and has
// taken the lock.
class RecoveryController {
public:
    RecoveryController(TForm1& form, Prompts& prompts, QString folder = recoveryStateFolder());
    ~RecoveryController();

    // Start-up: takes the lock, then offers a file left by a run that did not
    // end normally. True when its curves were restored.
    bool FormShow();
    void measurementStarted(int elapsedSec);
    // After every poll of the spectrum view.
    void afterPoll(int elapsedSec);
    // Before the user is told: the message box waits for a click.
    void linkLost();
    // A measurement of a long-term series ran to its preset.
    void seriesMeasurementCompleted();
    // The program ends normally: the file goes once the last write is done.
    void normalEnd();

    bool active() const { return writer_ != nullptr; }
    const RecoveryStore& store() const { return store_; }
    // Returns once every write handed to the worker is on disk.
    void waitForWrites();

private:
    void writeNow();
    void restore(const QString& path);

    TForm1& form_;
    Prompts& prompts_;
    RecoveryStore store_;
    RecoverySchedule schedule_;
    std::unique_ptr<RecoveryWriter> writer_;
};

} // namespace quarvel
