// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/recovery_store.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QLabel;
class QMainWindow;

namespace quarvel {

class Acquisition;
class ChartView;
class CurveStore;
class FileCommands;
class Prompts;
struct CurvesFile;
struct EnergyCalibration;
struct Settings;

// The main window's side of the recovery file: written while measuring, offered
// at the next start after a crash, removed by a normal end. Inactive until the
// window has started as the user's program (not for a picture export) and has
// taken the lock.
class RecoveryController {
public:
    // Restored curves are opened through `files`; the note about the file
    // goes to the status bar of `window`.
    RecoveryController(QMainWindow& window, FileCommands& files, CurvesFile& curvesFile,
                       CurveStore& curves, const EnergyCalibration& calibration,
                       const Settings& settings, const ChartView& chart,
                       const Acquisition& acquisition, Prompts& prompts,
                       QString folder = recoveryStateFolder());
    ~RecoveryController();

    // Start-up: takes the lock, then offers a file left by a run that did not
    // end normally. True when its curves were restored.
    bool FormShow();
    void measurementStarted(int elapsedSec);
    // After every poll of the spectrum view.
    void afterPoll(int elapsedSec);
    // A measurement ended, by its preset or stopped: its finished state
    // (measured time, dead-time note, duration) goes to the file.
    void measurementEnded();
    // The program ends normally: the file goes once the last write is done.
    void normalEnd();

    bool active() const { return writer_ != nullptr; }
    const RecoveryStore& store() const { return store_; }
    // Returns once every write handed to the worker is on disk.
    void waitForWrites();
    // The note in the status bar: a failed write, writing again, or a second
    // program that runs without recovery. Empty when there is nothing to say.
    QString noteText() const;
    // Shows the outcome of the newest write; runs on the window's thread
    // after each write.
    void showWriteOutcome();

private:
    void writeNow();
    void restore(const QString& path);
    void showNote(const QString& text);

    QMainWindow& window_;
    FileCommands& files_;
    CurvesFile& curvesFile_;
    CurveStore& curves_;
    const EnergyCalibration& calibration_;
    const Settings& settings_;
    const ChartView& chart_;
    const Acquisition& acquisition_;
    Prompts& prompts_;
    RecoveryStore store_;
    RecoverySchedule schedule_;
    RecoveryHealth health_;
    QLabel* note_ = nullptr;
    QTimer heartbeat_;
    // Receives the writer's news on the window's thread; goes after the writer,
    // so that no news arrives for a controller that is gone.
    QObject newsContext_;
    std::unique_ptr<RecoveryWriter> writer_;
};

} // namespace quarvel
