#pragma once

#include "base/clock.h"
#include "detector/ftdi_interface.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace quarvel {

// One opened USB serial chip reached without a kernel driver. It has no
// receive queue of its own that could be asked for a count, so the driver
// below keeps one.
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
    // has `capacity` of them.
    virtual int readAvailable(char* buffer, int capacity) = 0;
};

struct UsbSerialChipEntry {
    QByteArray description;
    QString identity;
};

class UsbSerialBus {
public:
    virtual ~UsbSerialBus() = default;
    virtual std::vector<UsbSerialChipEntry> list() = 0;
    // Opens entry `index` of the last list(); null when it cannot be opened.
    virtual std::unique_ptr<UsbSerialChip> open(std::size_t index) = 0;
};

// The driver calls over chips that are read in chunks: a queue-status call
// drains the chip into the driver's own queue and reports its length, and a
// read takes from that queue, so both mean what the program expects.
class ChipQueueDriver final : public FtdiInterface {
public:
    // Bytes kept for the program before new ones are lost, like a driver buffer.
    static constexpr qsizetype QueueCapacity = 1 << 20;
    // A queue-status call is made from the GUI thread; while the detector
    // streams, the chip never runs dry, so the call stops draining after this
    // much time and leaves the rest for the next one.
    static constexpr std::uint32_t DrainBudgetMs = 40;

    ChipQueueDriver(UsbSerialBus& bus, Clock& clock) : bus_(bus), clock_(clock) {}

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

    int openHandleCount() const { return static_cast<int>(open_.size()); }

private:
    struct Open {
        std::unique_ptr<UsbSerialChip> chip;
        QByteArray queue;
        qsizetype head = 0;
        int readSize = 64;
        bool gone = false;
    };
    Open* find(FtHandle handle);
    // Moves what the chip holds into the queue; false once the device is gone.
    bool drain(Open& o);

    UsbSerialBus& bus_;
    Clock& clock_;
    std::vector<UsbSerialChipEntry> listed_;
    std::map<FtHandle, Open> open_;
    FtHandle nextHandle_ = 1;
};

} // namespace quarvel
