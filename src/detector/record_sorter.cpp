// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/record_sorter.h"

namespace quarvel {

// For example, with chanNum 1024 the divisor is 32. An amplitude of 100 lands in channel 3, -240
// truncates to -7 and is clamped to 0, and 32767 gives 1023. Above 32768 channels the divisor is
// held at 1.
int ChannelOfAmplitude(int amplitude, int chanNum)
{
    const int divisor = std::max(1, 32768 / chanNum);
    const int channel = amplitude / divisor; // truncates toward zero
    if (channel >= chanNum)
        return chanNum - 1;
    return channel < 0 ? 0 : channel;
}

void SortSpectrumRecord(const SpectrumRecord& record, std::span<double> counts,
                        const std::function<double(int channel)>& weight, SortTally& tally)
{
    const int chanNum = static_cast<int>(counts.size());
    // Overwritten on every record, so the tally keeps the last record's status.
    tally.lowVoltage = record.lowVoltage;
    tally.events += SpectrumSlots;
    ++tally.usedRecords;
    for (const SpectrumSlot& slot : record.slotData) {
        if (slot.deadTimeReport) {
            tally.tickDeadTime += slot.value;
            continue;
        }
        // Each ordinary event adds a fixed 200 us of dead time, while a report adds its own value;
        // both count toward `events`.
        tally.tickDeadTime += 200;
        // An empty spectrum still gets its dead time and events tallied, but ChannelOfAmplitude is
        // never called with zero channels.
        if (chanNum == 0)
            continue;
        const int channel = ChannelOfAmplitude(slot.value, chanNum);
        counts[static_cast<std::size_t>(channel)] += weight ? weight(channel) : 1.0;
    }
}

void SortStream(RecordBuffer& rx, QByteArrayView bytes, std::span<double> counts,
                const std::function<double(int channel)>& weight, SortTally& tally)
{
    // One record object is reused for every callback; each successful decode overwrites all of its
    // fields.
    SpectrumRecord record;
    SplitRecords(rx, bytes, [&](QByteArrayView r) {
        if (r.isEmpty()) {
            ++tally.emptyRecords;
        } else if (DecodeSpectrumRecord(r, record)) {
            SortSpectrumRecord(record, counts, weight, tally);
        } else {
            ++tally.droppedRecords;
        }
    });
}

} // namespace quarvel
