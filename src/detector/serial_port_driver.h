// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSerialPort;

namespace quarvel {

struct SerialPortEntry {
    QString systemLocation; // e.g. /dev/ttyUSB0
    QByteArray description; // the USB product string
    QString identity;       // "usb:" + the USB device's bus path, when known
};

// The serial ports of the kernel's USB serial drivers, with the product string
// read from the USB device itself.
std::vector<SerialPortEntry> listUsbSerialPorts();

// The detector through the kernel serial driver and Qt SerialPort.
class SerialPortDriver final : public FtdiInterface {
public:
    using Lister = std::function<std::vector<SerialPortEntry>()>;

    // Bytes kept for the program before new ones are lost, like a driver buffer.
    // Nobody reads between measurements, and the stream never pauses.
    static constexpr qint64 ReceiveCapacity = 1 << 20;

    explicit SerialPortDriver(Lister lister = listUsbSerialPorts);
    ~SerialPortDriver() override;

    FtStatus listDeviceCount(std::uint32_t& count) override;
    FtStatus listDeviceDescription(std::uint32_t index, QByteArray& description) override;
    QString deviceIdentity(std::uint32_t index) override;
    FtStatus openByDescription(const QByteArray& description, FtHandle& handle) override;
    QString deniedDeviceNode() const override { return deniedNode_; }
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus write(FtHandle handle, const char* data, std::uint32_t size,
                   std::uint32_t& written) override;
    FtStatus getQueueStatus(FtHandle handle, std::uint32_t& queued) override;
    FtStatus read(FtHandle handle, char* buffer, std::uint32_t size,
                  std::uint32_t& bytesRead) override;
    FtStatus close(FtHandle handle) override;

    int openHandleCount() const { return static_cast<int>(ports_.size()); }

private:
    QSerialPort* find(FtHandle handle) const;
    // Moves what the kernel holds into the port's buffer; false once the
    // device is gone.
    bool pull(QSerialPort& port);

    Lister lister_;
    std::vector<SerialPortEntry> listed_;
    std::map<FtHandle, std::unique_ptr<QSerialPort>> ports_;
    FtHandle nextHandle_ = 1;
    QString deniedNode_;
};

} // namespace quarvel
