// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel {

// One opened USB serial chip reached without a kernel driver. It has no
// receive queue of its own that could be asked for a count, so the driver
// below keeps one. The driver calls a chip from its reader thread as well as
// from the program's, but never from both at once.
class UsbSerialChip {
public:
    virtual ~UsbSerialChip() = default;
    virtual bool setBaudRate(std::uint32_t baud) = 0;
    virtual bool setLineProperties(std::uint8_t wordLength, std::uint8_t stopBits,
                                   std::uint8_t parity) = 0;
    virtual bool purgeReceive() = 0;
    virtual bool purgeTransmit() = 0;
    virtual bool write(const char* data, std::uint32_t size) = 0;
    // What arrived since the last call, at most `capacity` bytes; negative once
    // the device is gone. While bytes keep arriving a read may last until it
    // has `capacity` of them; with nothing arriving it returns within a short
    // timeout, which bounds how long closing the chip waits for its reader.
    virtual int readAvailable(char* buffer, int capacity) = 0;
};

struct UsbSerialChipEntry {
    QByteArray description;
    QString identity;
    // Set when the chip was seen but this user may not open it: its device file.
    QString deniedNode = {};
};

class UsbSerialBus {
public:
    virtual ~UsbSerialBus() = default;
    virtual std::vector<UsbSerialChipEntry> list() = 0;
    // Opens entry `index` of the last list(); null when it cannot be opened.
    virtual std::unique_ptr<UsbSerialChip> open(std::size_t index) = 0;
};

// The driver calls over chips that are read in chunks. The chip's own receive
// buffer holds a few hundred bytes, a quarter of a second of the detector's
// stream at most, while the program looks once a second: so, as a vendor
// driver does, a reader thread per opened chip keeps moving what arrives into
// the driver's queue, and the program's calls only look at and take from that
// queue. The program stays single-threaded; only these readers run beside it.
class ChipQueueDriver final : public FtdiInterface {
public:
    // Bytes kept for the program before new ones are lost, like a driver buffer.
    static constexpr qsizetype QueueCapacity = 1 << 20;
    // How long a reader rests after finding the chip empty. At the link rate
    // the chip takes in about 20 bytes meanwhile, far below what it holds.
    static constexpr int IdleWaitMs = 2;

    explicit ChipQueueDriver(UsbSerialBus& bus) : bus_(bus) {}
    ~ChipQueueDriver() override;
    ChipQueueDriver(const ChipQueueDriver&) = delete;
    ChipQueueDriver& operator=(const ChipQueueDriver&) = delete;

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

    int openHandleCount() const { return static_cast<int>(open_.size()); }

private:
    // One opened chip and its reader. Lock order: chipLock, then queueLock.
    // The reader holds chipLock from a chip read until its bytes are queued,
    // so a purge never lets bytes read before it reach the queue after it;
    // the program's queue calls take queueLock only and never wait for a read.
    struct Open {
        std::unique_ptr<UsbSerialChip> chip;
        std::mutex chipLock;
        int readSize = 64; // guarded by chipLock

        std::mutex queueLock;
        std::condition_variable wake;
        QByteArray queue; // guarded by queueLock, as are the two below
        qsizetype head = 0;
        bool gone = false;
        bool stop = false;

        std::thread reader;
    };
    Open* find(FtHandle handle);
    static void readLoop(Open& o);
    static int readIntoQueue(Open& o, char* chunk);
    // Stops and joins the reader, then releases the chip.
    static void shut(Open& o);
    static bool isGone(Open& o);

    UsbSerialBus& bus_;
    std::vector<UsbSerialChipEntry> listed_;
    std::map<FtHandle, std::unique_ptr<Open>> open_;
    FtHandle nextHandle_ = 1;
    QString deniedNode_;
};

} // namespace quarvel
