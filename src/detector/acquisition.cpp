// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/acquisition.h"

#include "analysis/detector_response.h"
#include "base/clock.h"
#include "base/number_format.h"
#include "spectra/curve_store.h"
#include "spectra/measurement_notes.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <algorithm>

namespace quarvel {

Acquisition::Acquisition(CurveStore& store, Clock& clock, const Settings& settings,
                         const EnergyCalibration& calibration)
    : store_(store), clock_(clock), settings_(settings), calibration_(calibration)
{
}

bool Acquisition::Begin(FtdiInterface& driver, FtHandle handle)
{
    // The dead time is cleared even when the purge fails. elapsedSec is left as it is.
    totalDeadTime = 0;
    // Handle 0 counts as not open. Purging the receive side drops whatever the detector streamed
    // before this measurement, so none of it is sorted into the new spectrum.
    if (handle == 0 || driver.purge(handle, FtPurgeRx) != FtOk)
        return false;
    running_ = true;
    rxBuffer.clear();
    // Both ticks start at Begin. The first advanceTime then measures from here, and the silence
    // warning counts from here.
    lastDataTick = clock_.tickCount();
    lastPollTick_ = lastDataTick;
    carryMs_ = 0;
    pollSpanMs_ = 0;
    const int c = store_.activeCurve;
    // Appends the start note to whatever the comment slot already holds.
    if (c >= 0)
        store_.setSlot(c, Comment, store_.slot(c, Comment) + startNote(clock_.now()));
    return true;
}

void Acquisition::End()
{
    // A second End does nothing, so TElapsed is written once per measurement.
    if (!running_)
        return;
    running_ = false;
    const int c = store_.activeCurve;
    if (c >= 0 && c < store_.count())
        store_.setSlot(c, TElapsed, QString::number(elapsedSec));
}

Acquisition::Poll Acquisition::readAndSort(FtdiInterface& driver, FtHandle handle,
                                           bool correctResponse)
{
    Poll poll;
    const int c = store_.activeCurve;
    // Without a real active curve, `counts` stays an empty span. The stream is still read and
    // tallied, so warnings keep working.
    const bool haveCurve = c >= 0 && c < store_.count() && store_.HasRealCurves();
    std::span<double> counts;
    if (haveCurve)
        counts = store_.writableCounts(c);

    std::function<double(int)> weight;
    // The response costs more than the rest of an event's sorting; a poll
    // brings thousands of events into far fewer channels.
    std::vector<double> weightOf;
    // Weights are used only when the calibration gives energies. weightOf caches one weight per
    // channel, and 0.0 marks a weight not yet computed.
    if (correctResponse && calibration_.calAsE && haveCurve) {
        const std::vector<double>& x = store_.curve(c).x;
        weightOf.assign(x.size(), 0.0);
        weight = [&x, &weightOf](int channel) {
            const auto i = static_cast<std::size_t>(channel);
            if (weightOf[i] == 0.0)
                weightOf[i] = ResponseWeight(x[i]);
            return weightOf[i];
        };
    }

    // The link carries more than one chunk a second at full rate: reading a
    // single chunk per poll would let the backlog grow without end, so a poll
    // drains the queue.
    std::uint32_t received = 0;
    // The loop stops on a link error, on an empty read, on a short chunk (the queue is drained),
    // or after MaxChunksPerPoll full chunks.
    for (int chunk = 0; chunk < MaxChunksPerPoll; ++chunk) {
        FtStatus status = FtOk;
        const QByteArray bytes = ReadQueued(driver, handle, ChunkSize, status);
        if (status != FtOk) {
            poll.linkLost = true;
            break;
        }
        if (bytes.isEmpty())
            break;
        received += static_cast<std::uint32_t>(bytes.size());
        SortStream(rxBuffer, bytes, counts, weight, poll.tally);
        if (bytes.size() < static_cast<qsizetype>(ChunkSize))
            break;
    }
    // Only more than one received byte refreshes lastDataTick, which the silence warning measures
    // from.
    if (received > 1)
        lastDataTick = clock_.tickCount();
    // The curve is marked changed only when records were actually sorted into it.
    if (haveCurve && (poll.tally.usedRecords > 0))
        store_.touch(c);
    return poll;
}

DetectorWarning Acquisition::warningFor(const SortTally& tally, int intervalMs) const
{
    if (tally.lowVoltage)
        return DetectorWarning::LowVoltage;
    // A late poll has read the empty records of its whole span.
    const auto span = std::max<std::int64_t>(intervalMs, pollSpanMs_);
    // The threshold is one empty record per 250 ms of span. For example, a 1000 ms timer with a
    // late 3000 ms poll gives a span of 3000 and needs 12 empty records.
    if (tally.emptyRecords >= span / 250)
        return DetectorWarning::Overload;
    if (clock_.since(lastDataTick) > SilenceMs)
        return DetectorWarning::Silence;
    return DetectorWarning::None;
}

QString Acquisition::warningText(DetectorWarning w)
{
    switch (w) {
    case DetectorWarning::LowVoltage:
        return QStringLiteral("Voltage on USB port is too low!");
    case DetectorWarning::Overload:
        return QStringLiteral("Ambient temperature or X-Ray load is too high!");
    case DetectorWarning::Silence:
        return QStringLiteral("Detector malfunction is detected!");
    case DetectorWarning::None:
        break;
    }
    return {};
}

bool Acquisition::advanceTime()
{
    const std::uint32_t now = clock_.tickCount();
    // Unsigned subtraction survives the tick counter wrapping. For example, last 0xFFFFFF00 and
    // now 0x100 give 512 ms.
    pollSpanMs_ = now - lastPollTick_;
    lastPollTick_ = now;
    const std::uint64_t ms = std::uint64_t(pollSpanMs_) + carryMs_;
    // For example, a 1700 ms span plus 500 ms carried gives 2200 ms: 2 s are added and 200 ms are
    // carried on.
    elapsedSec += static_cast<int>(ms / 1000);
    carryMs_ = static_cast<std::uint32_t>(ms % 1000);
    const int every = settings_.RedrawInterval;
    // A repaint is due when elapsedSec lands on a multiple of RedrawInterval. With an interval of
    // 5, a jump from 4 to 6 s is not a multiple, so no repaint.
    return every <= 0 || elapsedSec % every == 0;
}

void Acquisition::restartPollSpan()
{
    lastPollTick_ = clock_.tickCount();
}

QString Acquisition::finishPoll(const QString& curveName, int preset, const SortTally& tally)
{
    totalDeadTime += tally.tickDeadTime;
    const auto intervalMs = static_cast<qint64>(pollSpanMs_);
    // For example, 2500 events over a 1250 ms span give 2000 counts/s.
    const qint64 rate = intervalMs > 0 ? qint64(tally.events) * 1000 / intervalMs : 0;
    // tickDeadTime is in microseconds: /1000 gives ms, and *100/interval gives percent. For
    // example, 50000 µs over 1000 ms gives 5.0 %.
    const double dead =
        intervalMs > 0 ? double(tally.tickDeadTime) / 1000.0 * 100.0 / intervalMs : 0.0;
    return QStringLiteral("Spectrum: ") + curveName + QStringLiteral("; ") +
           QStringLiteral("Duration: ") + QString::number(preset) + QStringLiteral(" s; ") +
           QStringLiteral("Measured: ") + QString::number(elapsedSec) + QStringLiteral(" s; ") +
           QString::number(rate) + QStringLiteral(" Counts/s; ") + QStringLiteral("Dead Time: ") +
           formatFixed(dead, 1, 4) + QStringLiteral(" %");
}

QString Acquisition::deadTimeNote() const
{
    // Converts the microsecond total to seconds for the note.
    return quarvel::deadTimeNote(double(totalDeadTime) / 1000000.0, elapsedSec);
}

QString Acquisition::startNote(const QDateTime& when)
{
    return quarvel::startNote(when);
}

void Acquisition::resetSpectrum()
{
    // The times are cleared even without a valid active curve. The poll span and the carry stay as
    // they are.
    elapsedSec = 0;
    totalDeadTime = 0;
    const int c = store_.activeCurve;
    if (c < 0 || c >= store_.count())
        return;
    store_.resetCounts(c);
}

} // namespace quarvel
