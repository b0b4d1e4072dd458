// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <span>

namespace quarvel {

class Clock;

// --- commands the program writes (all ASCII, one write each unless noted)
namespace cmd {
inline constexpr QByteArrayView StartDetector("Xk");
inline constexpr QByteArrayView ResetDetector("R");
inline constexpr QByteArrayView SelectPulseMode("f");
// SelectSpectrumMode is "f", a pause of more than 50 ms, then "k": two writes.
inline constexpr QByteArrayView SelectSpectrumModeFirst("f");
inline constexpr QByteArrayView SelectSpectrumModeSecond("k");
inline constexpr std::uint32_t SelectSpectrumModePauseMs = 51;
inline constexpr QByteArrayView EraseFlash("E");
// Makes the detector stop streaming and answer with its 4-byte VersionReply.
// 'V' is not used by any other command, so a detector that streams while it is
// asked cannot mistake it for part of a frame.
inline constexpr QByteArrayView RequestVersion("V");
inline constexpr char WritePage = 'P';
inline constexpr char WriteConfig = 'C';
} // namespace cmd

// --- replies of the firmware-update commands
namespace reply {
inline constexpr char EraseDone = 'e';
inline constexpr char Accepted = 'W';
inline constexpr char DataError = 'F';
} // namespace reply

inline constexpr std::uint32_t VersionReplySize = 4;
inline constexpr std::uint32_t VersionReadLimit = 256;
inline constexpr std::uint32_t PollReadLimit = 8192;
inline constexpr std::uint32_t ReplyTimeoutMs = 1000;
// How long the program lets the detector answer RequestVersion; the reply is
// read once more than this has passed.
inline constexpr std::uint32_t VersionWaitMs = 200;

inline constexpr qsizetype SpectrumRecordSize = 11;
inline constexpr qsizetype PulseRecordSize = 348;
inline constexpr int PulseSamples = 174;
inline constexpr int SpectrumSlots = 5;
inline constexpr qsizetype PageFrameSize = 325;
inline constexpr qsizetype ConfigFrameSize = 7;
inline constexpr int PageWords = 64;
inline constexpr char RecordSeparatorByte = 0x55;
inline constexpr char NormalStatus = 0x21;
inline constexpr unsigned char DeadTimeMark = 0xAA;

// --- link operations on an open device
FtStatus SendCommand(FtdiInterface& driver, FtHandle handle, QByteArrayView bytes);
// Queue status, the count cut to `limit`, then one read; `status` is the sum of
// the statuses.
QByteArray ReadQueued(FtdiInterface& driver, FtHandle handle, std::uint32_t limit,
                      FtStatus& status);
// Waits (on the clock) until a byte is queued or more than ReplyTimeoutMs have
// passed since `sentAtTick`, reads what is queued (at most the frame size) into
// `frameBuffer` from its first byte and returns that first byte. With no reply
// the buffer still starts with the command letter that was sent. A failing
// queue status ends the wait at once, since a device that has gone cannot
// answer; `linkFailed`, when given, tells that case.
char AwaitReplyByte(FtdiInterface& driver, FtHandle handle, Clock& clock, std::uint32_t sentAtTick,
                    QByteArray& frameBuffer, bool* linkFailed = nullptr);
// "f", a pause of more than 50 ms on the clock, "k"; the statuses are not judged
// by the callers.
FtStatus SendSelectSpectrumMode(FtdiInterface& driver, FtHandle handle, Clock& clock);

// --- record stream
// Bytes received and not yet split into records. A stretch with no separator
// can never become a record once it is longer than the longest record, so the
// buffer keeps only its beginning and its last byte: memory stays bounded
// whatever arrives, and the stretch still comes out as one record of another
// length.
struct RecordBuffer {
    QByteArray bytes;
    // No separator begins before this index.
    qsizetype scanFrom = 0;

    void clear()
    {
        bytes.clear();
        scanFrom = 0;
    }
};

// The longest stretch a RecordBuffer keeps whole.
inline constexpr qsizetype RecordKeepLimit = PulseRecordSize + 2;

namespace detail {
void compactRecordBuffer(RecordBuffer& rx);
}

// Appends `incoming` and hands every complete record, in order, to
// `onRecord(QByteArrayView)` (empty records too); the views live until
// onRecord returns. Bytes after the last separator stay for the next call.
template <class OnRecord>
void SplitRecords(RecordBuffer& rx, QByteArrayView incoming, OnRecord&& onRecord)
{
    rx.bytes.append(incoming.data(), incoming.size());
    const char* d = rx.bytes.constData();
    const qsizetype n = rx.bytes.size();
    qsizetype start = 0;
    qsizetype i = rx.scanFrom;
    while (i + 1 < n) {
        if (d[i + 1] != RecordSeparatorByte) {
            i += 2;
            continue;
        }
        if (d[i] != RecordSeparatorByte) {
            ++i;
            continue;
        }
        onRecord(QByteArrayView(d + start, i - start));
        start = i + 2;
        i = start;
    }
    if (start > 0)
        rx.bytes.remove(0, start);
    // The last byte may be the first half of a separator.
    rx.scanFrom = std::max<qsizetype>(0, i - start);
    if (rx.bytes.size() > RecordKeepLimit + 1)
        detail::compactRecordBuffer(rx);
}

struct SpectrumSlot {
    bool deadTimeReport = false;
    // Event amplitude (signed, 0..32767 on the detector's scale) or, for a
    // dead-time report, the dead time in microseconds.
    int value = 0;
};

struct SpectrumRecord {
    bool lowVoltage = false;
    std::array<SpectrumSlot, SpectrumSlots> slotData{};
};

// False (and `out` untouched) for a record that is not 11 bytes long.
bool DecodeSpectrumRecord(QByteArrayView record, SpectrumRecord& out);
// 174 voltages in mV; false for a record that is not 348 bytes long.
bool DecodePulseRecord(QByteArrayView record, std::array<double, PulseSamples>& millivolts);
double PulseSampleTimeUs(int index);

// Version from a reply of exactly VersionReplySize bytes; false otherwise.
bool DecodeVersionReply(QByteArrayView reply, std::int32_t& version);
QString VersionText(std::int32_t version);

QByteArray BuildPageFrame(std::uint32_t address, std::span<const std::uint64_t, PageWords> words);
QByteArray BuildConfigFrame(std::uint32_t address, std::uint32_t value);
// The checksum byte of a page frame: the sum of bytes 1..323 modulo 256.
std::uint8_t PageFrameChecksum(QByteArrayView frame);

} // namespace quarvel
