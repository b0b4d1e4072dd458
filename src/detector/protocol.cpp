// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/protocol.h"

#include "base/clock.h"

namespace quarvel {

// Only the driver's status comes back; the count of bytes written is not passed on to the caller.
FtStatus SendCommand(FtdiInterface& driver, FtHandle handle, QByteArrayView bytes)
{
    std::uint32_t written = 0;
    return driver.write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
}

// With a failing queue status or nothing queued, this returns an empty array without reading. The
// read is capped at `limit`, so anything beyond it stays queued for the next call.
QByteArray ReadQueued(FtdiInterface& driver, FtHandle handle, std::uint32_t limit, FtStatus& status)
{
    std::uint32_t queued = 0;
    status = driver.getQueueStatus(handle, queued);
    if (status != FtOk)
        return {};
    const std::uint32_t count = std::min(queued, limit);
    if (count == 0)
        return {};
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    std::uint32_t got = 0;
    status += driver.read(handle, bytes.data(), count, got);
    // Keeps only the bytes the driver reports it filled. The min also holds the size to `count` if
    // the driver reports more than it was asked for.
    bytes.truncate(static_cast<qsizetype>(std::min(got, count)));
    return bytes;
}

char AwaitReplyByte(FtdiInterface& driver, FtHandle handle, Clock& clock, std::uint32_t sentAtTick,
                    QByteArray& frameBuffer, bool* linkFailed)
{
    // resize keeps the existing contents, so a buffer that is already large enough still holds its
    // old first byte. That is the byte returned when no reply arrives.
    if (frameBuffer.size() < PageFrameSize)
        frameBuffer.resize(PageFrameSize, '\0');
    if (linkFailed)
        *linkFailed = false;
    std::uint32_t queued = 0;
    for (;;) {
        if (driver.getQueueStatus(handle, queued) != FtOk) {
            if (linkFailed)
                *linkFailed = true;
            return frameBuffer.at(0);
        }
        // Polls once per millisecond of the clock. For example, with sentAtTick 5000 and the clock
        // at 6001, since() is 1001, which is more than 1000, so the loop ends with nothing queued.
        if (queued > 0 || clock.since(sentAtTick) > ReplyTimeoutMs)
            break;
        clock.wait(1);
    }
    // At most one page frame is read; any further queued bytes stay in the driver for a later
    // read.
    const std::uint32_t count = std::min<std::uint32_t>(queued, PageFrameSize);
    if (count > 0) {
        std::uint32_t got = 0;
        // The read's status is not checked. The reply overwrites the buffer from index 0, so the
        // returned byte is the reply's first byte.
        driver.read(handle, frameBuffer.data(), count, got);
    }
    return frameBuffer.at(0);
}

FtStatus SendSelectSpectrumMode(FtdiInterface& driver, FtHandle handle, Clock& clock)
{
    FtStatus status = SendCommand(driver, handle, cmd::SelectSpectrumModeFirst);
    clock.wait(cmd::SelectSpectrumModePauseMs);
    status += SendCommand(driver, handle, cmd::SelectSpectrumModeSecond);
    return status;
}

namespace detail {

// Runs when the buffer is longer than RecordKeepLimit + 1. It keeps the first RecordKeepLimit
// bytes and the last byte. For example, with 400 bytes, remove(350, 49) leaves 351 bytes. If the
// scan had not yet reached the old last byte, it must still be checked as the start of a
// separator, so scanFrom points at it.
void compactRecordBuffer(RecordBuffer& rx)
{
    const qsizetype oldSize = rx.bytes.size();
    const bool lastChecked = rx.scanFrom >= oldSize;
    rx.bytes.remove(RecordKeepLimit, oldSize - 1 - RecordKeepLimit);
    // A separator may still begin at the kept last byte, never across the cut.
    rx.scanFrom = lastChecked ? rx.bytes.size() : rx.bytes.size() - 1;
}

} // namespace detail

// Layout: byte 0 is the status, then five slots of two bytes each (low, high). A slot whose high
// byte is DeadTimeMark is a dead-time report of lo*35+200 us; for example, lo 4 gives 340.
// Otherwise the high byte is signed: hi 0xFF, lo 0x10 gives -256+16 = -240, and hi 0x12, lo 0x34
// gives 4660.
bool DecodeSpectrumRecord(QByteArrayView record, SpectrumRecord& out)
{
    if (record.size() != SpectrumRecordSize)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(record.data());
    out.lowVoltage = b[0] != static_cast<unsigned char>(NormalStatus);
    for (int j = 0; j < SpectrumSlots; ++j) {
        const unsigned lo = b[2 * j + 1];
        const unsigned hi = b[2 * j + 2];
        SpectrumSlot& slot = out.slotData[static_cast<std::size_t>(j)];
        if (hi == DeadTimeMark) {
            slot.deadTimeReport = true;
            slot.value = static_cast<int>(lo) * 35 + 200;
        } else {
            slot.deadTimeReport = false;
            slot.value =
                static_cast<int>(static_cast<std::int8_t>(hi)) * 256 + static_cast<int>(lo);
        }
    }
    return true;
}

// Each sample is a little-endian signed 16-bit value, scaled so that 32768 corresponds to 1500 mV.
// For example, bytes 00 40 give 16384, which is 750 mV; bytes FF FF give -1, about -0.046 mV.
bool DecodePulseRecord(QByteArrayView record, std::array<double, PulseSamples>& millivolts)
{
    if (record.size() != PulseRecordSize)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(record.data());
    for (int i = 0; i < PulseSamples; ++i) {
        const auto sample = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(b[2 * i] | (static_cast<unsigned>(b[2 * i + 1]) << 8)));
        millivolts[static_cast<std::size_t>(i)] = sample * 1500.0 / 32768.0;
    }
    return true;
}

// Samples are 2.3 us apart, so the last sample (index 173) falls at 397.9 us.
double PulseSampleTimeUs(int index)
{
    return index * 2.3;
}

// Byte 0 is ignored. Bytes 1..3 form an unsigned 24-bit little-endian number, so the version is
// never negative. For example, 0C 00 00 gives 12, which VersionText shows as "V12.0".
bool DecodeVersionReply(QByteArrayView reply, std::int32_t& version)
{
    if (reply.size() != VersionReplySize)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(reply.data());
    version = static_cast<std::int32_t>(b[1] | (b[2] << 8) | (b[3] << 16));
    return true;
}

QString VersionText(std::int32_t version)
{
    return QStringLiteral("V") + QString::number(version) + QStringLiteral(".0");
}

std::uint8_t PageFrameChecksum(QByteArrayView frame)
{
    unsigned sum = 0;
    // For a full 325-byte frame, end is 324, so indices 1..323 are summed. This skips the command
    // byte and the checksum byte itself; a shorter frame is summed as far as it goes.
    const qsizetype end = std::min<qsizetype>(frame.size(), PageFrameSize - 1);
    for (qsizetype i = 1; i < end; ++i)
        sum += static_cast<unsigned char>(frame[i]);
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

// Layout: byte 0 is 'P' and bytes 1..3 are the address, low byte first. Word k (1-based) fills
// bytes 5k-1 to 5k+3, so the 64 words cover bytes 4..323 and the checksum goes into byte 324.
QByteArray BuildPageFrame(std::uint32_t address, std::span<const std::uint64_t, PageWords> words)
{
    QByteArray frame(PageFrameSize, '\0');
    frame[0] = cmd::WritePage;
    frame[1] = static_cast<char>(address & 0xFFu);
    frame[2] = static_cast<char>((address >> 8) & 0xFFu);
    frame[3] = static_cast<char>((address >> 16) & 0xFFu);
    for (int k = 1; k <= PageWords; ++k) {
        const std::uint64_t w = words[static_cast<std::size_t>(k - 1)];
        const int at = 5 * k - 1;
        // Only the low 40 bits of each word are sent, most significant first; for example,
        // 0x0102030405 goes out as 01 02 03 04 05.
        for (int b = 0; b < 5; ++b)
            frame[at + b] = static_cast<char>((w >> (8 * (4 - b))) & 0xFFu);
    }
    frame[PageFrameSize - 1] = static_cast<char>(PageFrameChecksum(frame));
    return frame;
}

// The address is little-endian, as in a page frame, but only the value's low 24 bits are sent,
// big-endian: 0xABCDEF goes out as AB CD EF. Config frames carry no checksum.
QByteArray BuildConfigFrame(std::uint32_t address, std::uint32_t value)
{
    QByteArray frame(ConfigFrameSize, '\0');
    frame[0] = cmd::WriteConfig;
    frame[1] = static_cast<char>(address & 0xFFu);
    frame[2] = static_cast<char>((address >> 8) & 0xFFu);
    frame[3] = static_cast<char>((address >> 16) & 0xFFu);
    frame[4] = static_cast<char>((value >> 16) & 0xFFu);
    frame[5] = static_cast<char>((value >> 8) & 0xFFu);
    frame[6] = static_cast<char>(value & 0xFFu);
    return frame;
}

} // namespace quarvel
