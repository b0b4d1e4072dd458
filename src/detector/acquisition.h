// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"
#include "detector/protocol.h"
#include "detector/record_sorter.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace quarvel {

class Clock;
class CurveStore;
struct EnergyCalibration;
struct Settings;

enum class DetectorWarning { None, LowVoltage, Overload, Silence };

// The measurement of a spectrum: the state of a running measurement and the
// steps of one poll. The window drives it from its update timer and shows what
// it reports; the counts go into the active curve of the store.
class Acquisition {
public:
    // How much one poll reads at once; a poll reads as many chunks as are
    // queued, up to MaxChunksPerPoll.
    static constexpr std::uint32_t ChunkSize = PollReadLimit;
    static constexpr int MaxChunksPerPoll = 64;
    static constexpr std::uint32_t SilenceMs = 10000;

    Acquisition(CurveStore& store, Clock& clock, const Settings& settings,
                const EnergyCalibration& calibration);

    bool running() const { return running_; }

    // Purges what the detector streamed since the last measurement and starts
    // counting into the active curve. False when the purge failed.
    bool Begin(FtdiInterface& driver, FtHandle handle);
    // Stops counting; the measured time goes into the active curve.
    void End();

    struct Poll {
        bool linkLost = false;
        SortTally tally;
    };
    // Reads everything queued, in chunks, and sorts it into the active curve.
    // `correctResponse` weights each event by the inverse detector response.
    Poll readAndSort(FtdiInterface& driver, FtHandle handle, bool correctResponse);

    // The warning a poll's records call for; low voltage wins over overload,
    // overload over silence. `intervalMs` is the poll timer's interval. Call
    // it after advanceTime: a poll is judged over the span it covered.
    DetectorWarning warningFor(const SortTally& tally, int intervalMs) const;
    static QString warningText(DetectorWarning w);

    // Adds the time that really passed since the previous poll to the measured
    // time, in whole seconds with the rest carried to the next poll: a poll
    // that comes late (behind a modal question or a long fit) has sorted
    // everything queued meanwhile, so counts and time stay in step. True when
    // the chart is due for a repaint; a redraw interval of 0 or less repaints
    // on every poll.
    bool advanceTime();
    // The next advanceTime counts from now: time that passed while the
    // spectrum was not counted is not measured time.
    void restartPollSpan();
    // Milliseconds the last advanceTime covered.
    std::uint32_t pollSpanMs() const { return pollSpanMs_; }
    // Adds the poll's dead time and gives the status line; the rate and the
    // dead-time share are taken over the poll's real span.
    QString finishPoll(const QString& curveName, int preset, const SortTally& tally);
    bool presetReached(int preset) const { return elapsedSec >= preset; }

    // "Dead Time=T s; (P %)" of the whole measurement.
    QString deadTimeNote() const;
    static QString startNote(const QDateTime& when);

    // Clears the running spectrum and its times; the measurement goes on.
    void resetSpectrum();

    int elapsedSec = 0;
    std::int64_t totalDeadTime = 0; // microseconds
    std::uint32_t lastDataTick = 0;
    RecordBuffer rxBuffer;

private:
    CurveStore& store_;
    Clock& clock_;
    const Settings& settings_;
    const EnergyCalibration& calibration_;
    bool running_ = false;
    std::uint32_t lastPollTick_ = 0;
    std::uint32_t carryMs_ = 0;
    std::uint32_t pollSpanMs_ = 0;
};

} // namespace quarvel
