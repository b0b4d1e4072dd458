// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quarvel {

class Clock;

// A series of ordinary measurements at a fixed period: measurement k (from 0)
// starts k periods after the series began, or as soon as the one before it has
// completed if that is later. The window starts the measurements and runs the
// pause timer; this says when and what the status line tells meanwhile.
class LongTermSeries {
public:
    static constexpr int MaxMeasurements = 100;
    static constexpr int DefaultPeriodSec = 600;
    static constexpr int DefaultCount = 1;
    static constexpr int PauseTimerMs = 500;

    // The fields "Period, s:" and "Number of measurements:" as read at the
    // start; a corrected text is what the field must show afterwards.
    struct Fields {
        int periodSec = DefaultPeriodSec;
        int count = DefaultCount;
        std::optional<QString> periodShown;
        std::optional<QString> countShown;
    };
    static Fields ReadFields(const QString& periodText, const QString& countText);

    // Added to the message that tells of a lost link when it ends a series.
    static QString StoppedNote()
    {
        return QStringLiteral("\rAutomatic long-term measurement stopped.");
    }

    explicit LongTermSeries(Clock& clock);

    void start(int periodSec, int count);
    void stop() { running_ = false; }

    enum class AfterMeasurement { NotRunning, Pause, Finished };
    // A measurement of the series ran to its preset. Finished ends the series.
    AfterMeasurement measurementCompleted();

    // One tick of the pause timer: either the next start is due, or the
    // countdown for the status line.
    struct PauseTick {
        bool startNext = false;
        QString status;
    };
    PauseTick tick() const;

    bool running() const { return running_; }
    int done() const { return done_; }
    int periodSec() const { return periodSec_; }
    int count() const { return count_; }

private:
    Clock& clock_;
    bool running_ = false;
    int done_ = 0;
    int periodSec_ = DefaultPeriodSec;
    int count_ = DefaultCount;
    std::int64_t startMs_ = 0; // on the clock's count that never wraps
};

} // namespace quarvel
