// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

namespace quarvel {

// Reads Intel HEX text: data records (00), end of file (01), extended segment
// (02) and extended linear (04) addresses; start addresses (03, 05) are read
// and ignored. Every record's checksum is checked. The data go to `onData` in
// file order with their absolute 32-bit byte address; `onData` may refuse them
// by returning a non-empty reason, which ends the reading.
class IntelHexReader {
public:
    // Far more than any firmware of the detector needs; keeps a wrong file
    // from being read for long.
    static constexpr qsizetype MaxTextBytes = 1 << 20;
    static constexpr int MaxRecordBytes = 255;

    using DataHandler = std::function<QString(std::uint32_t address, QByteArrayView bytes)>;

    // Empty on success; otherwise what is wrong, naming the line.
    static QString read(QByteArrayView text, const DataHandler& onData);
};

} // namespace quarvel
