// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Intel HEX written here, independently of the program's reader, as
// Microchip's tools write a firmware file: one record per line.

#include <QByteArray>

#include <cstdint>
#include <map>

namespace quarvel::testhex {

inline QByteArray hexRecord(int type, std::uint16_t offset, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(data.size()));
    bytes.append(static_cast<char>(offset >> 8));
    bytes.append(static_cast<char>(offset & 0xFF));
    bytes.append(static_cast<char>(type));
    bytes.append(data);
    int sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    bytes.append(static_cast<char>((256 - sum % 256) % 256));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

// Words at twice their program address, 4 bytes each, low byte first, one
// record a word.
inline QByteArray hexFile(const std::map<std::uint32_t, std::uint32_t>& words)
{
    QByteArray text;
    std::uint32_t upper = 0xFFFFFFFF;
    for (const auto& [programAddress, value] : words) {
        const std::uint32_t byteAddress = 2 * programAddress;
        if (byteAddress >> 16 != upper) {
            upper = byteAddress >> 16;
            text += hexRecord(
                4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
        }
        QByteArray data;
        for (int b = 0; b < 4; ++b)
            data.append(static_cast<char>((value >> (8 * b)) & 0xFF));
        text += hexRecord(0, static_cast<std::uint16_t>(byteAddress & 0xFFFF), data);
    }
    return text + hexRecord(1, 0, {});
}

} // namespace quarvel::testhex
