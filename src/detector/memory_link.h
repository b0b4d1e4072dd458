// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"

#include <QByteArray>

namespace quarvel {

// One detector whose receive queue is filled by hand: for tests and
// benchmarks of what the program does with the bytes it reads. Purging drops
// what is queued; reads take from the front. Failures can be switched on.
class MemoryLink final : public FtdiInterface {
public:
    bool failPurge = false;
    bool failRead = false;

    void append(QByteArrayView bytes);
    void clear();
    qsizetype queued() const { return queue_.size() - head_; }

    FtStatus listDeviceCount(std::uint32_t& count) override;
    FtStatus listDeviceDescription(std::uint32_t index, QByteArray& description) override;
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

private:
    QByteArray queue_;
    qsizetype head_ = 0;
};

} // namespace quarvel
