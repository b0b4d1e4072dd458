// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace quarvel {

// The FT232R as its USB side behaves: the FTDI vendor requests, the string
// descriptors, and the two bulk endpoints. Every bulk IN packet of 64 bytes
// starts with the two modem-status bytes, followed by up to 62 bytes of what
// the serial line brought; a packet shorter than 64 bytes ends the transfer,
// and with nothing to send the chip still answers with the two status bytes.
//
// The USB side is called from umockdev's worker thread, the serial side from
// the test; the chip is the only thing they share.
class Ft232rChip {
public:
    static constexpr int PacketSize = 64;
    // CTS and DSR set (the detector's converter ties them), transmitter empty.
    static constexpr std::uint8_t ModemStatus = 0x31;
    static constexpr std::uint8_t LineStatus = 0x60;
    static constexpr std::uint16_t VendorId = 0x0403;
    static constexpr std::uint16_t ProductId = 0x6001;

    Ft232rChip(std::string product, std::string serial);

    const std::string& product() const { return product_; }
    const std::string& serial() const { return serial_; }

    // --- the USB side. Each returns the bytes transferred or a negative errno.
    int control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                std::uint16_t index, std::uint8_t* data, std::uint16_t length);
    int bulkIn(std::uint8_t* buffer, int length);
    int bulkOut(const std::uint8_t* data, int length);

    // --- the serial side
    // Bytes the detector put on the line; they wait in the chip for the host.
    void fromLine(const std::string& bytes);
    // What the host wrote since the last call, for the detector.
    std::string takeForLine();
    // Waits until the chip has answered another bulk IN transfer; false when
    // none came within `timeout`.
    bool awaitBulkIn(std::chrono::milliseconds timeout);

    // Gone from the bus: every request fails as on a disconnected device.
    void unplug();
    // Attached again: a fresh power-up, settings and buffers at their defaults.
    void plugIn();
    bool attached() const;

    // What the host set.
    std::uint32_t baudRate() const;
    std::uint16_t dataCharacteristics() const;
    int receivePurges() const;
    int transmitPurges() const;
    // Bytes the host took through bulk IN, status bytes left out.
    std::uint64_t delivered() const;

private:
    int stringDescriptor(std::uint8_t index, std::uint8_t* data, std::uint16_t length) const;

    const std::string product_;
    const std::string serial_;

    mutable std::mutex m_;
    std::condition_variable answered_;
    std::uint64_t bulkInAnswers_ = 0;
    bool attached_ = true;
    std::string toHost_;
    std::string toLine_;
    std::uint32_t baud_ = 9600;
    std::uint16_t data_ = 0x0008;
    std::uint8_t latency_ = 16;
    int receivePurges_ = 0;
    int transmitPurges_ = 0;
    std::uint64_t delivered_ = 0;
};

} // namespace quarvel
