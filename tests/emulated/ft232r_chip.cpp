// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ft232r_chip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quarvel {

namespace {

// The chip's vendor requests, as FTDI's application notes number them.
enum Request : std::uint8_t {
    Reset = 0x00,
    ModemCtrl = 0x01,
    SetFlowCtrl = 0x02,
    SetBaudRate = 0x03,
    SetData = 0x04,
    PollModemStatus = 0x05,
    SetEventChar = 0x06,
    SetErrorChar = 0x07,
    SetLatencyTimer = 0x09,
    GetLatencyTimer = 0x0A,
    SetBitmode = 0x0B,
    ReadPins = 0x0C,
    ReadEeprom = 0x90,
};

// wValue of the reset request, in the chip's own terms: "purge RX" empties
// what the host sent and the line has not yet carried, "purge TX" what the
// line brought and the host has not yet taken.
constexpr std::uint16_t ResetSio = 0;
constexpr std::uint16_t PurgeHostToLine = 1;
constexpr std::uint16_t PurgeLineToHost = 2;

constexpr std::uint8_t GetDescriptor = 0x06;
constexpr std::uint8_t StringDescriptorType = 0x03;

// The FT232R divides 3 MHz by an integer plus eighths; the three code bits
// of the fraction sit in bits 14 and 15 of wValue and bit 0 of wIndex.
std::uint32_t decodeBaud(std::uint16_t value, std::uint16_t index)
{
    static constexpr std::uint32_t eighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
    const std::uint32_t whole = value & 0x3FFFu;
    // Bits 0 to 13 of wValue are the whole divisor; the code takes wValue bits 14 and 15 as its
    // low two bits and wIndex bit 0 as its top bit, giving 0 to 7 to index the table.
    const std::uint32_t code = (value >> 14) | ((index & 1u) << 2);
    // With no fraction, whole divisors 0 and 1 return 3 MHz and 2 MHz outright instead of
    // dividing.
    if (whole == 0 && code == 0)
        return 3000000;
    if (whole == 1 && code == 0)
        return 2000000;
    // The divisor is counted in eighths, and adding half of it rounds the rate to nearest: wValue
    // 26 with code 0 gives 208, and (24000000 + 104) / 208 = 115385 baud.
    const std::uint32_t divisor8 = whole * 8 + eighths[code];
    return divisor8 == 0 ? 0 : (3000000u * 8u + divisor8 / 2) / divisor8;
}

} // namespace

Ft232rChip::Ft232rChip(std::string product, std::string serial)
    : product_(std::move(product)), serial_(std::move(serial))
{
}

// Builds bLength, then the type, then the payload. Index 0 gives the language list, and 1 to 3
// give "FTDI", the product and the serial, each byte widened to two with a zero high byte. Any
// other index, or an empty product or serial, fails with -EPIPE. "FTDI" gives 8 payload bytes and
// bLength 10; the copy is cut to length, so a host asking for 2 bytes gets only bLength and the
// type.
int Ft232rChip::stringDescriptor(std::uint8_t index, std::uint8_t* data, std::uint16_t length) const
{
    std::string utf16;
    if (index == 0) {
        utf16 = std::string("\x09\x04", 2); // US English
    } else {
        const std::string text = index == 1   ? std::string("FTDI")
                                 : index == 2 ? product_
                                 : index == 3 ? serial_
                                              : std::string();
        if (text.empty())
            return -EPIPE;
        for (const char c : text)
            utf16 += std::string{c, '\0'};
    }
    std::string descriptor;
    descriptor += static_cast<char>(2 + utf16.size());
    descriptor += static_cast<char>(StringDescriptorType);
    descriptor += utf16;
    const auto n = std::min<std::size_t>(descriptor.size(), length);
    std::memcpy(data, descriptor.data(), n);
    return static_cast<int>(n);
}

int Ft232rChip::control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, std::uint8_t* data, std::uint16_t length)
{
    const std::lock_guard lock(m_);
    // While unplugged, every request fails with -ENODEV, descriptors included.
    if (!attached_)
        return -ENODEV;
    // 0x80 is a standard device-to-host request. Only string descriptors are served, with the type
    // in the high byte of wValue and the index in the low byte.
    if (requestType == 0x80 && request == GetDescriptor) {
        if ((value >> 8) != StringDescriptorType)
            return -EPIPE; // the host reads device and configuration from sysfs
        return stringDescriptor(static_cast<std::uint8_t>(value & 0xFF), data, length);
    }
    // Bits 5 and 6 of bmRequestType must say vendor: 0x40 and 0xC0 pass, while standard and class
    // requests fail.
    if ((requestType & 0x60) != 0x40)
        return -EPIPE;
    switch (request) {
    // ResetSio empties both buffers and counts both purges. Each purge value empties one buffer
    // and counts only its own purge, so a test can tell which one the host asked for.
    case Reset:
        if (value == ResetSio || value == PurgeLineToHost) {
            toHost_.clear();
            ++receivePurges_;
        }
        if (value == ResetSio || value == PurgeHostToLine) {
            toLine_.clear();
            ++transmitPurges_;
        }
        return 0;
    case SetBaudRate:
        baud_ = decodeBaud(value, index);
        return 0;
    case SetData:
        data_ = value;
        return 0;
    case SetLatencyTimer:
        latency_ = static_cast<std::uint8_t>(value);
        return 0;
    case GetLatencyTimer:
        // Requests that return data refuse a buffer too short for their reply instead of writing
        // past it.
        if (length < 1)
            return -EPIPE;
        data[0] = latency_;
        return 1;
    case PollModemStatus:
        if (length < 2)
            return -EPIPE;
        data[0] = ModemStatus;
        data[1] = LineStatus;
        return 2;
    case ReadPins:
        if (length < 1)
            return -EPIPE;
        data[0] = 0xFF;
        return 1;
    case ReadEeprom:
        if (length < 2)
            return -EPIPE;
        data[0] = data[1] = 0xFF; // an erased word
        return 2;
    case ModemCtrl:
    case SetFlowCtrl:
    case SetEventChar:
    case SetErrorChar:
    case SetBitmode:
        return 0;
    default:
        return -EPIPE;
    }
}

int Ft232rChip::bulkIn(std::uint8_t* buffer, int length)
{
    std::unique_lock lock(m_);
    if (!attached_)
        return -ENODEV;
    int filled = 0;
    std::size_t taken = 0;
    // Full packets while the line has brought enough; then one short packet,
    // which may carry only the status bytes, ends the transfer.
    while (length - filled >= 2) {
        // room is the payload space left in this packet. With length 4096 and 100 bytes waiting,
        // the first packet carries 62 and is full. The second carries 38 and, being 40 bytes long,
        // ends the loop, so the call returns 104 and delivers 100. With nothing waiting, the
        // answer is the two status bytes alone.
        const int room = std::min(length - filled, PacketSize) - 2;
        const int n = static_cast<int>(std::min<std::size_t>(room, toHost_.size() - taken));
        buffer[filled] = ModemStatus;
        buffer[filled + 1] = LineStatus;
        std::memcpy(buffer + filled + 2, toHost_.data() + taken, n);
        filled += 2 + n;
        taken += n;
        if (2 + n < PacketSize)
            break;
    }
    // Erased once, after the loop, because each copy reads toHost_ at offset taken.
    toHost_.erase(0, taken);
    delivered_ += taken;
    // Counted even when no line bytes went, so awaitBulkIn sees every answer; the lock is released
    // before notify_all so the woken waiter can take m_ at once.
    ++bulkInAnswers_;
    lock.unlock();
    answered_.notify_all();
    return filled;
}

int Ft232rChip::bulkOut(const std::uint8_t* data, int length)
{
    const std::lock_guard lock(m_);
    if (!attached_)
        return -ENODEV;
    // Every byte is accepted at once and waits in toLine_ until takeForLine hands it to the
    // detector.
    toLine_.append(reinterpret_cast<const char*>(data), length);
    return length;
}

void Ft232rChip::fromLine(const std::string& bytes)
{
    const std::lock_guard lock(m_);
    // Bytes that arrive while detached are dropped, so the buffers unplug() emptied stay empty
    // until plugIn().
    if (attached_)
        toHost_ += bytes;
}

std::string Ft232rChip::takeForLine()
{
    const std::lock_guard lock(m_);
    // Hands out the pending bytes and empties toLine_ in one locked step, so nothing bulkOut
    // appends is lost or handed out twice.
    return std::exchange(toLine_, {});
}

bool Ft232rChip::awaitBulkIn(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_);
    // Only answers given after this call count. The predicate also absorbs spurious wakeups, and
    // the result is false when the timeout passes with the count unchanged.
    const std::uint64_t seen = bulkInAnswers_;
    return answered_.wait_for(lock, timeout, [&] { return bulkInAnswers_ != seen; });
}

void Ft232rChip::unplug()
{
    const std::lock_guard lock(m_);
    attached_ = false;
    toHost_.clear();
    toLine_.clear();
}

void Ft232rChip::plugIn()
{
    const std::lock_guard lock(m_);
    // Resets baud, data and latency to the values the fields start with; the purge counters and
    // delivered_ keep counting across replugs.
    attached_ = true;
    baud_ = 9600;
    data_ = 0x0008;
    latency_ = 16;
}

bool Ft232rChip::attached() const
{
    const std::lock_guard lock(m_);
    return attached_;
}

std::uint32_t Ft232rChip::baudRate() const
{
    const std::lock_guard lock(m_);
    return baud_;
}

std::uint16_t Ft232rChip::dataCharacteristics() const
{
    const std::lock_guard lock(m_);
    return data_;
}

int Ft232rChip::receivePurges() const
{
    const std::lock_guard lock(m_);
    return receivePurges_;
}

int Ft232rChip::transmitPurges() const
{
    const std::lock_guard lock(m_);
    return transmitPurges_;
}

std::uint64_t Ft232rChip::delivered() const
{
    const std::lock_guard lock(m_);
    return delivered_;
}

} // namespace quarvel
