// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/serial_port_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <poll.h>

namespace quarvel {

namespace {

QByteArray readSysfsLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the first line, trimmed; a file that cannot be opened gives an empty array.
    return f.readLine().trimmed();
}

// The USB device above a tty: the first parent directory with a product string.
QString usbDeviceDir(const QString& portName)
{
    // Resolves the tty's device link and then climbs at most four directory levels, stopping at
    // the root. The first directory holding an idVendor file is the USB device. If the link is
    // missing, canonicalFilePath is empty and the loop never runs.
    QString dir =
        QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(portName)).canonicalFilePath();
    for (int up = 0; up < 4 && !dir.isEmpty() && dir != QLatin1String("/"); ++up) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor")))
            return dir;
        dir = QFileInfo(dir).path();
    }
    return {};
}

// Code 1 is 1.5 stop bits and 2 is two stop bits; any other code means one stop bit.
QSerialPort::StopBits stopBitsOf(std::uint8_t code)
{
    switch (code) {
    case 1:
        return QSerialPort::OneAndHalfStop;
    case 2:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

// Codes 1..4 select odd, even, mark and space parity; any other code means no parity.
QSerialPort::Parity parityOf(std::uint8_t code)
{
    switch (code) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

} // namespace

std::vector<SerialPortEntry> listUsbSerialPorts()
{
    std::vector<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString usbDir = usbDeviceDir(info.portName());
        if (usbDir.isEmpty())
            continue; // not a USB serial converter
        SerialPortEntry entry;
        entry.systemLocation = info.systemLocation();
        // Qt's description can come from the hardware database instead of the
        // device; the product string is what the detector is known by.
        entry.description = readSysfsLine(usbDir + QStringLiteral("/product"));
        if (entry.description.isEmpty())
            entry.description = info.description().toUtf8();
        // The identity is "usb:" plus the last path component of the USB device directory.
        entry.identity = QStringLiteral("usb:") + QFileInfo(usbDir).fileName();
        ports.push_back(entry);
    }
    return ports;
}

SerialPortDriver::SerialPortDriver(Lister lister) : lister_(std::move(lister))
{
}

SerialPortDriver::~SerialPortDriver() = default;

FtStatus SerialPortDriver::listDeviceCount(std::uint32_t& count)
{
    // Each count takes a fresh snapshot. The indices passed to listDeviceDescription and
    // deviceIdentity refer to the latest snapshot.
    listed_ = lister_();
    count = static_cast<std::uint32_t>(listed_.size());
    return FtOk;
}

FtStatus SerialPortDriver::listDeviceDescription(std::uint32_t index, QByteArray& description)
{
    if (index >= listed_.size())
        return FtDeviceNotFound;
    description = listed_[index].description;
    return FtOk;
}

QString SerialPortDriver::deviceIdentity(std::uint32_t index)
{
    return index < listed_.size() ? listed_[index].identity : QString();
}

FtStatus SerialPortDriver::openByDescription(const QByteArray& description, FtHandle& handle)
{
    handle = 0;
    // Lists only if no snapshot has been taken yet. An existing snapshot is reused even if it is
    // stale.
    if (listed_.empty())
        listed_ = lister_();
    for (const SerialPortEntry& entry : listed_) {
        if (entry.description != description)
            continue;
        auto port = std::make_unique<QSerialPort>(entry.systemLocation);
        // The first entry whose description matches is the only one tried; a failure to open it
        // ends the search.
        if (!port->open(QIODevice::ReadWrite)) {
            if (port->error() != QSerialPort::PermissionError)
                return FtDeviceNotOpened;
            // Kept for deniedDeviceNode(), so the caller can name the device node it could not
            // open.
            deniedNode_ = entry.systemLocation;
            return FtAccessDenied;
        }
        port->setFlowControl(QSerialPort::NoFlowControl);
        // Qt stops taking bytes from the tty when its buffer is full; the
        // kernel keeps a little more and then drops the newest.
        port->setReadBufferSize(ReceiveCapacity);
        // Handles start at 1 and are never reused, so 0 can mean that no device is open.
        handle = nextHandle_++;
        ports_[handle] = std::move(port);
        return FtOk;
    }
    return FtDeviceNotFound;
}

QSerialPort* SerialPortDriver::find(FtHandle handle) const
{
    const auto it = ports_.find(handle);
    return it == ports_.end() ? nullptr : it->second.get();
}

bool SerialPortDriver::pull(QSerialPort& port)
{
    // A tty whose device went away fails its reads; the port keeps that error.
    // With a full buffer Qt reads nothing and so never sees the hang-up; the
    // descriptor reports it.
    auto alive = [&port] {
        if (!port.isOpen() || port.error() == QSerialPort::ResourceError ||
            port.error() == QSerialPort::ReadError)
            return false;
        // The poll has a zero timeout. A result of 0 means no event is pending; otherwise the port
        // is alive only if no hang-up, error or invalid-descriptor bit is set.
        pollfd p{port.handle(), 0, 0};
        return ::poll(&p, 1, 0) == 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    };
    if (!alive())
        return false;
    // Repeats until nothing more arrives. The second alive() check catches an error that one of
    // these reads set.
    while (port.waitForReadyRead(0)) {
    }
    return alive();
}

FtStatus SerialPortDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    QSerialPort* port = find(handle);
    if (!port)
        return FtInvalidHandle;
    return port->setBaudRate(static_cast<qint32>(baud)) ? FtOk : FtIoError;
}

FtStatus SerialPortDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                  std::uint8_t stopBits, std::uint8_t parity)
{
    QSerialPort* port = find(handle);
    if (!port)
        return FtInvalidHandle;
    if (wordLength < 5 || wordLength > 8)
        return FtInvalidParameter;
    // Word lengths 5..8 match the values of QSerialPort::DataBits, so the cast is direct. All
    // three settings are attempted even when an earlier one fails.
    bool ok = port->setDataBits(static_cast<QSerialPort::DataBits>(wordLength));
    ok = port->setStopBits(stopBitsOf(stopBits)) && ok;
    ok = port->setParity(parityOf(parity)) && ok;
    return ok ? FtOk : FtIoError;
}

FtStatus SerialPortDriver::purge(FtHandle handle, std::uint32_t mask)
{
    QSerialPort* port = find(handle);
    if (!port)
        return FtInvalidHandle;
    // Pulling first moves the bytes the kernel holds into Qt's buffer, so the input clear discards
    // them as well.
    if (!pull(*port))
        return FtIoError;
    bool ok = true;
    if (mask & FtPurgeRx)
        ok = port->clear(QSerialPort::Input) && ok;
    if (mask & FtPurgeTx)
        ok = port->clear(QSerialPort::Output) && ok;
    return ok ? FtOk : FtIoError;
}

FtStatus SerialPortDriver::write(FtHandle handle, const char* data, std::uint32_t size,
                                 std::uint32_t& written)
{
    written = 0;
    QSerialPort* port = find(handle);
    if (!port)
        return FtInvalidHandle;
    // A partial write fails at once, with written left at 0.
    if (port->write(data, size) != static_cast<qint64>(size))
        return FtIoError;
    // Without an event loop the bytes leave only inside a wait.
    while (port->bytesToWrite() > 0) {
        // Each wait may block for up to a second; written is set only after the whole buffer has
        // left.
        if (!port->waitForBytesWritten(1000))
            return FtIoError;
    }
    written = size;
    return FtOk;
}

FtStatus SerialPortDriver::getQueueStatus(FtHandle handle, std::uint32_t& queued)
{
    queued = 0;
    QSerialPort* port = find(handle);
    if (!port)
        return FtInvalidHandle;
    if (!pull(*port))
        return FtIoError;
    // Counts what pull moved into Qt's buffer, which is capped at ReceiveCapacity.
    queued = static_cast<std::uint32_t>(port->bytesAvailable());
    return FtOk;
}

FtStatus SerialPortDriver::read(FtHandle handle, char* buffer, std::uint32_t size,
                                std::uint32_t& bytesRead)
{
    bytesRead = 0;
    QSerialPort* port = find(handle);
    if (!port)
        return FtInvalidHandle;
    if (!port->isOpen())
        return FtIoError;
    // There is no pull here. The read takes only bytes already in Qt's buffer, usually those
    // counted by the previous getQueueStatus, capped at `size`.
    const qint64 got = port->read(buffer, std::min<qint64>(size, port->bytesAvailable()));
    if (got < 0)
        return FtIoError;
    bytesRead = static_cast<std::uint32_t>(got);
    return FtOk;
}

FtStatus SerialPortDriver::close(FtHandle handle)
{
    const auto it = ports_.find(handle);
    if (it == ports_.end())
        return FtInvalidHandle;
    it->second->close();
    // Erasing the entry destroys the port, so the handle becomes invalid for every later call.
    ports_.erase(it);
    return FtOk;
}

} // namespace quarvel
