// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"
#include "detector/simulated_detector.h"

#include <map>

namespace quarvel {

// The simulated detector as a device on the bus, with the switches that unplug
// it and plug it in again. Handles follow the real driver: a handle of a device
// that was unplugged stays dead (every call on it fails) until it is closed,
// and plugging in again needs a new open.
class SimulatorDriver final : public FtdiInterface {
public:
    static constexpr const char* Description = "X-Ray Detector (simulated)";

    SimulatorDriver(Clock& clock, SimulatorConfig config);

    FtStatus listDeviceCount(std::uint32_t& count) override;
    FtStatus listDeviceDescription(std::uint32_t index, QByteArray& description) override;
    QString deviceIdentity(std::uint32_t index) override;
    FtStatus openByDescription(const QByteArray& description, FtHandle& handle) override;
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
    bool simulated(FtHandle handle) const override { return handles_.count(handle) != 0; }

    void unplug() { plugged_ = false; }
    void plugIn();
    bool plugged() const { return plugged_; }
    SimulatedDetector& detector() { return detector_; }
    // Handles opened and not yet closed, dead ones included.
    int openHandleCount() const { return static_cast<int>(handles_.size()); }
    // True when the program set 115200 baud and 8N1 on the current handle.
    bool linkConfigured() const { return baudOk_ && bitsOk_; }

private:
    FtStatus check(FtHandle handle) const;

    SimulatedDetector detector_;
    bool plugged_ = true;
    int plugCount_ = 0;
    std::map<FtHandle, int> handles_; // handle -> plug count when opened
    FtHandle nextHandle_ = 1;
    bool baudOk_ = false;
    bool bitsOk_ = false;
};

} // namespace quarvel
