// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/intel_hex.h"

#include <array>

namespace quarvel {

namespace {

// Turns Intel HEX text into addressed data runs, one line per record: each line is decoded into
// bytes, checked for length, hex digits, byte count and checksum, and then handled by its record
// type. Extended address records set a base that is added to the 16-bit offset of every later data
// record, and the resulting absolute address and data go to the caller's handler in file order.
// Reading stops at the end-of-file record with an empty result, or at the first fault with a
// message naming the line; the two helpers decode one hex digit and prefix that line number.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QString atLine(int line, const QString& what)
{
    return QStringLiteral("Line %1: %2").arg(line).arg(what);
}

} // namespace

QString IntelHexReader::read(QByteArrayView text, const DataHandler& onData)
{
    // The size limit is checked before any parsing, so an oversized file is refused as a whole
    // rather than partly handed to the handler.
    if (text.size() > MaxTextBytes)
        return QStringLiteral("The file is larger than %1 bytes.").arg(MaxTextBytes);

    // count, address (2), type, data, checksum
    constexpr int MaxBytes = 5 + MaxRecordBytes;
    std::array<std::uint8_t, MaxBytes> rec{};
    // Zero until an 02 or 04 record sets it, so a file without them addresses only the first 64
    // KiB.
    std::uint32_t base = 0;
    int line = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        ++line;
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        QByteArrayView row = text.sliced(pos, end - pos);
        // When no newline remains, end equals the text size and pos moves past it, which ends the
        // loop after this last row.
        pos = end + 1;
        if (row.endsWith('\r'))
            row.chop(1);
        // Blank lines are skipped but still counted, so error messages keep the line numbers of
        // the file.
        if (row.isEmpty())
            continue;
        if (row.front() != ':')
            return atLine(line, QStringLiteral("a record must begin with \":\"."));
        row = row.sliced(1);
        // Ten hex digits is the shortest record (count, two address bytes, type, checksum); 520 is
        // the longest, with 255 data bytes.
        if (row.size() % 2 != 0 || row.size() < 2 * 5 || row.size() > 2 * MaxBytes)
            return atLine(line, QStringLiteral("the record has a wrong length."));
        const int n = static_cast<int>(row.size() / 2);
        std::uint8_t sum = 0;
        for (int i = 0; i < n; ++i) {
            const int hi = hexDigit(row[2 * i]);
            const int lo = hexDigit(row[2 * i + 1]);
            if (hi < 0 || lo < 0)
                return atLine(line, QStringLiteral("the record holds a character that is not "
                                                   "a hexadecimal digit."));
            rec[i] = static_cast<std::uint8_t>(hi * 16 + lo);
            // The checksum byte makes the sum of all bytes zero modulo 256: for ":0100000041BE",
            // 0x01 + 0x41 + 0xBE = 0x100, which wraps to 0.
            sum = static_cast<std::uint8_t>(sum + rec[i]);
        }
        const int count = rec[0];
        if (n != count + 5)
            return atLine(line, QStringLiteral("the byte count does not match the record."));
        if (sum != 0)
            return atLine(line, QStringLiteral("the checksum is wrong."));
        const std::uint32_t offset = (std::uint32_t{rec[1]} << 8) | rec[2];
        // The view points into rec, which the next record overwrites, so a handler that keeps the
        // bytes must copy them.
        const QByteArrayView data(reinterpret_cast<const char*>(rec.data() + 4), count);
        switch (rec[3]) {
        case 0x00: {
            // Summed in 64 bits so that an overrun is seen rather than wrapped: base 0xFFFF0000,
            // offset 0xFFF0 and 0x20 bytes reach 0x100000010 and are refused.
            const std::uint64_t address = std::uint64_t{base} + offset;
            if (address + static_cast<std::uint64_t>(count) > 0x100000000ull)
                return atLine(line, QStringLiteral("the data run past the 4 GiB address space."));
            if (count == 0)
                break;
            const QString refused = onData(static_cast<std::uint32_t>(address), data);
            if (!refused.isEmpty())
                return atLine(line, refused);
            break;
        }
        case 0x01:
            if (count != 0)
                return atLine(line, QStringLiteral("an end-of-file record carries no data."));
            return {};
        case 0x02:
        case 0x04: {
            if (count != 2)
                return atLine(line, QStringLiteral("an address record carries two bytes."));
            const std::uint32_t value = (std::uint32_t{rec[4]} << 8) | rec[5];
            // Segment records shift by 4 bits and linear records by 16: the value 0x1000 gives a
            // base of 0x10000 as type 02, and 0x0001 gives the same as type 04.
            base = rec[3] == 0x02 ? value << 4 : value << 16;
            break;
        }
        case 0x03:
        case 0x05:
            if (count != 4)
                return atLine(line, QStringLiteral("a start address record carries four bytes."));
            break;
        default:
            return atLine(line, QStringLiteral("unknown record type %1.").arg(rec[3]));
        }
    }
    // Reached only when the text ends before any 01 record.
    return QStringLiteral("The file has no end-of-file record.");
}

} // namespace quarvel
