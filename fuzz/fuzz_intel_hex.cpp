// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware file reader on arbitrary text: Intel HEX records, then the
// detector's page layout.
#include "detector/firmware_image.h"
#include "detector/intel_hex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::uint64_t bytes = 0;
    const QString problem =
        quarvel::IntelHexReader::read(text, [&bytes](std::uint32_t, QByteArrayView run) {
            if (run.size() > quarvel::IntelHexReader::MaxRecordBytes)
                std::abort();
            bytes += static_cast<std::uint64_t>(run.size());
            return QString();
        });
    if (bytes > static_cast<std::uint64_t>(size))
        std::abort();
    const quarvel::FirmwareFileResult image = quarvel::FirmwareImageFromIntelHex(text);
    // An image comes only with no problem, and a problem only with no image.
    if (image.image.has_value() == !image.problem.isEmpty())
        std::abort();
    if (image.image && !problem.isEmpty())
        std::abort();
    return 0;
}
