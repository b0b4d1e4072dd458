// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/protocol.h"

#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <span>

namespace quarvel {

// What one batch of the stream held.
struct SortTally {
    int events = 0;                // slots of the spectrum records, dead-time reports included
    int emptyRecords = 0;          // two separators in a row: the detector had nothing to say
    int usedRecords = 0;           // spectrum records (11 bytes)
    int droppedRecords = 0;        // records of any other length
    std::int64_t tickDeadTime = 0; // microseconds
    bool lowVoltage = false;       // status of the last spectrum record
};

// Channel index (0-based) of an event amplitude in a spectrum of `chanNum`
// channels: amplitude div (32768 div chanNum), kept inside the spectrum.
int ChannelOfAmplitude(int amplitude, int chanNum);

// Sorts a decoded record into `counts`; `weight`, when set, gives the weight
// of an event in a channel (the response correction), otherwise it is 1.
void SortSpectrumRecord(const SpectrumRecord& record, std::span<double> counts,
                        const std::function<double(int channel)>& weight, SortTally& tally);

// Splits `bytes` into records (keeping a cut record in `rx` for the next
// call), sorts every spectrum record into `counts` and counts the empty
// records; records of other lengths are dropped.
void SortStream(RecordBuffer& rx, QByteArrayView bytes, std::span<double> counts,
                const std::function<double(int channel)>& weight, SortTally& tally);

} // namespace quarvel
