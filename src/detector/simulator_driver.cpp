// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/simulator_driver.h"

namespace quarvel {

// The driver starts out plugged with a plug count of 0, so the program can open a handle before
// any call to plugIn.
SimulatorDriver::SimulatorDriver(Clock& clock, SimulatorConfig config) : detector_(clock, config)
{
}

void SimulatorDriver::plugIn()
{
    // A second plugIn on a plugged device does nothing: the plug count stays, open handles keep
    // working and the detector is not powered up again.
    if (plugged_)
        return;
    plugged_ = true;
    // Raising the count is what kills the older handles: check compares the count stored with each
    // handle against this one. For example, a handle opened at count 0 fails with FtDeviceNotFound
    // after an unplug and a plugIn, which raise the count to 1.
    ++plugCount_;
    // The link settings must be set again before linkConfigured reports true.
    baudOk_ = bitsOk_ = false;
    detector_.powerUp();
}

FtStatus SimulatorDriver::listDeviceCount(std::uint32_t& count)
{
    count = plugged_ ? 1 : 0;
    return FtOk;
}

FtStatus SimulatorDriver::listDeviceDescription(std::uint32_t index, QByteArray& description)
{
    if (!plugged_ || index != 0)
        return FtDeviceNotFound;
    description = QByteArray(Description);
    return FtOk;
}

QString SimulatorDriver::deviceIdentity(std::uint32_t index)
{
    // An empty string means there is no device at that index.
    return plugged_ && index == 0 ? QStringLiteral("simulated:0") : QString();
}

FtStatus SimulatorDriver::openByDescription(const QByteArray& description, FtHandle& handle)
{
    handle = 0;
    if (!plugged_ || description != QByteArray(Description))
        return FtDeviceNotFound;
    // Only a handle from the current plug blocks a new open. Dead handles from before an unplug
    // stay in the map until closed but do not count.
    for (const auto& [h, plug] : handles_) {
        if (plug == plugCount_)
            return FtDeviceNotOpened; // already open
    }
    // Handles count up from 1 and are never reused, so the 0 written above never names an open
    // handle.
    handle = nextHandle_++;
    handles_[handle] = plugCount_;
    baudOk_ = bitsOk_ = false;
    return FtOk;
}

FtStatus SimulatorDriver::check(FtHandle handle) const
{
    const auto it = handles_.find(handle);
    // An unknown or closed handle is invalid; a known one from an earlier plug, or any handle
    // while unplugged, finds no device.
    if (it == handles_.end())
        return FtInvalidHandle;
    if (!plugged_ || it->second != plugCount_)
        return FtDeviceNotFound;
    return FtOk;
}

FtStatus SimulatorDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    const FtStatus status = check(handle);
    if (status == FtOk)
        baudOk_ = baud == LinkBaudRate;
    return status;
}

FtStatus SimulatorDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                 std::uint8_t stopBits, std::uint8_t parity)
{
    const FtStatus status = check(handle);
    if (status == FtOk)
        bitsOk_ = wordLength == FtBits8 && stopBits == FtStopBits1 && parity == FtParityNone;
    return status;
}

FtStatus SimulatorDriver::purge(FtHandle handle, std::uint32_t mask)
{
    const FtStatus status = check(handle);
    if (status != FtOk)
        return status;
    // Any bit besides the two purge bits refuses the whole call before either queue is touched.
    if ((mask & ~(FtPurgeRx | FtPurgeTx)) != 0)
        return FtInvalidParameter;
    if (mask & FtPurgeRx)
        detector_.purgeReceive();
    if (mask & FtPurgeTx)
        detector_.purgeTransmit();
    return FtOk;
}

FtStatus SimulatorDriver::write(FtHandle handle, const char* data, std::uint32_t size,
                                std::uint32_t& written)
{
    written = 0;
    const FtStatus status = check(handle);
    if (status != FtOk)
        return status;
    detector_.write(QByteArrayView(data, size));
    // The whole buffer is taken at once, so a successful write always reports every byte written.
    written = size;
    return FtOk;
}

FtStatus SimulatorDriver::getQueueStatus(FtHandle handle, std::uint32_t& queued)
{
    queued = 0;
    const FtStatus status = check(handle);
    if (status == FtOk)
        queued = detector_.queued();
    return status;
}

FtStatus SimulatorDriver::read(FtHandle handle, char* buffer, std::uint32_t size,
                               std::uint32_t& bytesRead)
{
    bytesRead = 0;
    const FtStatus status = check(handle);
    if (status == FtOk)
        bytesRead = detector_.read(buffer, size);
    return status;
}

FtStatus SimulatorDriver::close(FtHandle handle)
{
    // Close skips check, so dead handles can be closed. A second close of the same handle finds
    // nothing to erase.
    return handles_.erase(handle) == 1 ? FtOk : FtInvalidHandle;
}

} // namespace quarvel
