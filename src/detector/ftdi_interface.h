// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace quarvel {

// The calls the program makes into the USB serial link of the detector. Every
// call returns a status: 0 is success, anything else failure, and callers that
// make several calls in a row judge the sum. Backends (the simulated detector,
// the kernel serial driver, libftdi1) and the composite of all of them share
// this one interface, so the protocol and the connection are written once.
using FtStatus = std::uint32_t;
// 0 is never a valid handle.
using FtHandle = std::uint32_t;

inline constexpr FtStatus FtOk = 0;
inline constexpr FtStatus FtInvalidHandle = 1;
inline constexpr FtStatus FtDeviceNotFound = 2;
inline constexpr FtStatus FtDeviceNotOpened = 3;
inline constexpr FtStatus FtIoError = 4;
inline constexpr FtStatus FtInvalidParameter = 6;
inline constexpr FtStatus FtOtherError = 18;
// The device is there but this user may not open it: the program's own code,
// so that the user can be told how to get access.
inline constexpr FtStatus FtAccessDenied = 64;

// Purge masks.
inline constexpr std::uint32_t FtPurgeRx = 1;
inline constexpr std::uint32_t FtPurgeTx = 2;

// Data characteristics as the program passes them: word length 8, 1 stop bit
// (0), no parity (0).
inline constexpr std::uint8_t FtBits8 = 8;
inline constexpr std::uint8_t FtStopBits1 = 0;
inline constexpr std::uint8_t FtParityNone = 0;

// The link of the detector: 115200 baud, 8N1; ten bit times per byte.
inline constexpr std::uint32_t LinkBaudRate = 115200;
inline constexpr std::uint32_t LinkBytesPerSecond = LinkBaudRate / 10;

class FtdiInterface {
public:
    virtual ~FtdiInterface() = default;

    // The number of attached devices. Each call takes a fresh look at the bus;
    // the descriptions and identities below index into that look.
    virtual FtStatus listDeviceCount(std::uint32_t& count) = 0;
    // The description (USB product string) of device `index`.
    virtual FtStatus listDeviceDescription(std::uint32_t index, QByteArray& description) = 0;
    // What tells one physical device from another across backends (a USB
    // serial number, a bus path); empty when the backend cannot tell.
    virtual QString deviceIdentity(std::uint32_t index) { return (void)index, QString(); }
    // Opens the first device with exactly this description.
    virtual FtStatus openByDescription(const QByteArray& description, FtHandle& handle) = 0;
    // The device file that refused the last open that returned FtAccessDenied.
    virtual QString deniedDeviceNode() const { return {}; }
    virtual FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) = 0;
    virtual FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                            std::uint8_t stopBits, std::uint8_t parity) = 0;
    virtual FtStatus purge(FtHandle handle, std::uint32_t mask) = 0;
    virtual FtStatus write(FtHandle handle, const char* data, std::uint32_t size,
                           std::uint32_t& written) = 0;
    // The number of received bytes waiting; a failure once the device is gone.
    virtual FtStatus getQueueStatus(FtHandle handle, std::uint32_t& queued) = 0;
    // Reads at most `size` bytes, never more than are queued.
    virtual FtStatus read(FtHandle handle, char* buffer, std::uint32_t size,
                          std::uint32_t& bytesRead) = 0;
    virtual FtStatus close(FtHandle handle) = 0;
    // True when the handle is the simulated detector's. Only the simulated
    // detector may take the made-up test firmware; a real chip can report
    // any product string, so the description does not tell.
    virtual bool simulated(FtHandle handle) const { return (void)handle, false; }
};

} // namespace quarvel
