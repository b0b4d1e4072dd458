// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting and decoding of the detector's record stream on arbitrary bytes,
// delivered in reads of arbitrary sizes.
#include "detector/protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the read size, so records are cut across reads.
    const std::size_t step = 1 + data[0] % 64;
    quarvel::RecordBuffer rx;
    std::size_t total = 0;
    for (std::size_t at = 1; at < size; at += step) {
        const std::size_t n = std::min(step, size - at);
        quarvel::SplitRecords(
            rx, QByteArrayView(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)),
            [&total](QByteArrayView record) {
                total += static_cast<std::size_t>(record.size());
                quarvel::SpectrumRecord spectrum;
                if (quarvel::DecodeSpectrumRecord(record, spectrum)) {
                    for (const auto& slot : spectrum.slotData) {
                        if (slot.value < -32768 || slot.value > 32767)
                            std::abort();
                    }
                }
                std::array<double, quarvel::PulseSamples> mv{};
                if (quarvel::DecodePulseRecord(record, mv) && (mv[0] < -1500.0 || mv[0] >= 1500.0))
                    std::abort();
            });
        // The buffer never holds more than the longest record can use.
        if (rx.bytes.size() > quarvel::RecordKeepLimit + 1)
            std::abort();
    }
    std::int32_t version = 0;
    quarvel::DecodeVersionReply(
        QByteArrayView(reinterpret_cast<const char*>(data),
                       static_cast<qsizetype>(std::min<std::size_t>(size, 4))),
        version);
    return 0;
}
