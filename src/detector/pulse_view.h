// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"
#include "detector/protocol.h"
#include "display/zoom_history.h"

#include <array>
#include <cstdint>

namespace quarvel {

// What one poll of the pulse view found in the stream.
struct PulsePoll {
    bool linkLost = false;
    std::uint32_t received = 0;
    bool traceFound = false;
    std::array<double, PulseSamples> millivolts{};
    int emptyRecords = 0;
    // Records of other lengths before the trace; what followed it is not looked at.
    int droppedRecords = 0;
};

// One poll of the pulse view: a read of what is queued (at most PollReadLimit
// bytes), split into records. The first trace record is decoded; the buffer
// is then emptied, so the rest of the poll's data goes unused and the next
// poll starts on fresh data.
PulsePoll ReadPulsePoll(FtdiInterface& driver, FtHandle handle, RecordBuffer& rx);

// The same on bytes already read; exposed for the tests of the splitting.
void TakePulseTrace(RecordBuffer& rx, QByteArrayView bytes, PulsePoll& poll);

// Time of every sample of a trace, in microseconds.
std::array<double, PulseSamples> PulseSampleTimes();

// The voltage axis of the pulse view reaches the pulse height of the highest
// channel that the spectrum showed: the channel at the bottom axis' right
// edge, from the pixel scale of the spectrum. A scale that gives no channel
// above 0 (an empty or inverted range) falls back to the full scale.
double PulseTopVoltage(double axisMaxPixel, double channelZeroPixel, double pixelsPerChannel,
                       int chanNum);

inline constexpr double PulseFullScaleMv = 1500.0;
inline constexpr int PulseViewIntervalMs = 500;
inline constexpr int SpectrumViewIntervalMs = 1000;

// The axis state every level of the pulse view's history gets on entering:
// time -400 to 800 us, voltage -V/5 to V.
AxisRanges PulseViewRanges(double topVoltage);

} // namespace quarvel
