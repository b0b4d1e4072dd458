// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/pulse_view.h"

#include <cmath>

namespace quarvel {

// Once a trace has been taken, the callback ignores later records, though SplitRecords still walks
// them. Empty records and records of other lengths are counted only until the trace is found.
void TakePulseTrace(RecordBuffer& rx, QByteArrayView bytes, PulsePoll& poll)
{
    bool taken = false;
    SplitRecords(rx, bytes, [&](QByteArrayView record) {
        if (taken)
            return;
        if (record.isEmpty()) {
            ++poll.emptyRecords;
            return;
        }
        if (DecodePulseRecord(record, poll.millivolts)) {
            poll.traceFound = true;
            taken = true;
            return;
        }
        ++poll.droppedRecords;
    });
    // Drops any partial record left after the split, so the next poll cannot join stale bytes to
    // new ones.
    if (taken)
        rx.clear();
}

PulsePoll ReadPulsePoll(FtdiInterface& driver, FtHandle handle, RecordBuffer& rx)
{
    PulsePoll poll;
    FtStatus status = FtOk;
    const QByteArray bytes = ReadQueued(driver, handle, PollReadLimit, status);
    // On a failing read, the buffer is left untouched and nothing is split; only linkLost is
    // reported.
    if (status != FtOk) {
        poll.linkLost = true;
        return poll;
    }
    poll.received = static_cast<std::uint32_t>(bytes.size());
    TakePulseTrace(rx, bytes, poll);
    return poll;
}

std::array<double, PulseSamples> PulseSampleTimes()
{
    std::array<double, PulseSamples> t{};
    for (int i = 0; i < PulseSamples; ++i)
        t[static_cast<std::size_t>(i)] = PulseSampleTimeUs(i);
    return t;
}

double PulseTopVoltage(double axisMaxPixel, double channelZeroPixel, double pixelsPerChannel,
                       int chanNum)
{
    if (chanNum <= 0 || !std::isfinite(pixelsPerChannel) || pixelsPerChannel == 0.0)
        return PulseFullScaleMv;
    // For example, axisMax 1000, zero 100 and 0.9 pixels per channel give 1000 channels. With
    // chanNum 1024 the divisor is 32, so the result is 1000*32*1500/32768, about 1464.8 mV.
    const double channels = (axisMaxPixel - channelZeroPixel) / pixelsPerChannel;
    if (!std::isfinite(channels) || channels < 1.0)
        return PulseFullScaleMv;
    const double topChannel = std::trunc(channels);
    const int chanDivisor = 32768 / chanNum;
    return topChannel * chanDivisor * PulseFullScaleMv / 32768.0;
}

AxisRanges PulseViewRanges(double topVoltage)
{
    return {-400.0, -topVoltage / 5.0, 800.0, topVoltage};
}

} // namespace quarvel
