// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"

#include <map>
#include <vector>

namespace quarvel {

// Lists the devices of every backend as one bus, in the order the backends were
// added. A device seen by two backends (same non-empty identity) is listed once,
// by the first backend that sees it. Handles are the composite's own.
class CompositeDriver final : public FtdiInterface {
public:
    // The backends are not owned and must outlive the composite.
    void addBackend(FtdiInterface& backend) { backends_.push_back(&backend); }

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
    bool simulated(FtHandle handle) const override;

    int openHandleCount() const { return static_cast<int>(handles_.size()); }

private:
    struct Listed {
        FtdiInterface* backend;
        QByteArray description;
        QString identity;
    };
    struct Opened {
        FtdiInterface* backend;
        FtHandle handle;
    };

    void refresh();
    const Opened* find(FtHandle handle) const;

    std::vector<FtdiInterface*> backends_;
    std::vector<Listed> listed_;
    std::map<FtHandle, Opened> handles_;
    FtHandle nextHandle_ = 1;
    QString deniedNode_;
};

} // namespace quarvel
