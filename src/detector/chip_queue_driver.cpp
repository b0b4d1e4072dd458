#include "detector/chip_queue_driver.h"

#include <algorithm>

namespace quarvel {

namespace {

constexpr int MaxReadSize = 4096;

// About 5 ms of the line (10 bits a byte), so that one read, which lasts until
// its buffer is full while bytes stream in, adds little to the drain budget.
// Never below one USB packet.
int readSizeFor(std::uint32_t baud)
{
    return static_cast<int>(std::clamp<std::uint32_t>(baud / 10 / 200, 64, MaxReadSize));
}

} // namespace

FtStatus ChipQueueDriver::listDeviceCount(std::uint32_t& count)
{
    listed_ = bus_.list();
    count = static_cast<std::uint32_t>(listed_.size());
    return FtOk;
}

FtStatus ChipQueueDriver::listDeviceDescription(std::uint32_t index, QByteArray& description)
{
    if (index >= listed_.size())
        return FtDeviceNotFound;
    description = listed_[index].description;
    return FtOk;
}

QString ChipQueueDriver::deviceIdentity(std::uint32_t index)
{
    return index < listed_.size() ? listed_[index].identity : QString();
}

FtStatus ChipQueueDriver::openByDescription(const QByteArray& description, FtHandle& handle)
{
    handle = 0;
    if (listed_.empty())
        listed_ = bus_.list();
    for (std::size_t i = 0; i < listed_.size(); ++i) {
        if (listed_[i].description != description)
            continue;
        std::unique_ptr<UsbSerialChip> chip = bus_.open(i);
        if (!chip)
            return FtDeviceNotOpened;
        handle = nextHandle_++;
        open_[handle].chip = std::move(chip);
        return FtOk;
    }
    return FtDeviceNotFound;
}

ChipQueueDriver::Open* ChipQueueDriver::find(FtHandle handle)
{
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

bool ChipQueueDriver::drain(Open& o)
{
    if (o.gone)
        return false;
    const std::uint32_t start = clock_.tickCount();
    char chunk[MaxReadSize];
    // Ends at the latest when the queue is full: every pass adds to it.
    for (;;) {
        const int got = o.chip->readAvailable(chunk, o.readSize);
        if (got < 0) {
            o.gone = true;
            return false;
        }
        if (got == 0)
            return true;
        // A short chunk does not mean the chip is empty; only an empty one does.
        const qsizetype room = QueueCapacity - (o.queue.size() - o.head);
        o.queue.append(chunk, std::min<qsizetype>(got, std::max<qsizetype>(room, 0)));
        if (room <= got)
            return true; // full: what arrives now would be lost anyway
        if (clock_.since(start) >= DrainBudgetMs)
            return true;
    }
}

FtStatus ChipQueueDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    if (o->gone || !o->chip->setBaudRate(baud))
        return FtIoError;
    o->readSize = readSizeFor(baud);
    return FtOk;
}

FtStatus ChipQueueDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                 std::uint8_t stopBits, std::uint8_t parity)
{
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    return !o->gone && o->chip->setLineProperties(wordLength, stopBits, parity) ? FtOk : FtIoError;
}

FtStatus ChipQueueDriver::purge(FtHandle handle, std::uint32_t mask)
{
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    if (o->gone)
        return FtIoError;
    bool ok = true;
    if (mask & FtPurgeRx) {
        ok = o->chip->purgeReceive() && ok;
        o->queue.clear();
        o->head = 0;
    }
    if (mask & FtPurgeTx)
        ok = o->chip->purgeTransmit() && ok;
    return ok ? FtOk : FtIoError;
}

FtStatus ChipQueueDriver::write(FtHandle handle, const char* data, std::uint32_t size,
                                std::uint32_t& written)
{
    written = 0;
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    if (o->gone || !o->chip->write(data, size))
        return FtIoError;
    written = size;
    return FtOk;
}

FtStatus ChipQueueDriver::getQueueStatus(FtHandle handle, std::uint32_t& queued)
{
    queued = 0;
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    if (!drain(*o))
        return FtIoError;
    queued = static_cast<std::uint32_t>(o->queue.size() - o->head);
    return FtOk;
}

FtStatus ChipQueueDriver::read(FtHandle handle, char* buffer, std::uint32_t size,
                               std::uint32_t& bytesRead)
{
    bytesRead = 0;
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    if (o->gone)
        return FtIoError;
    const auto count =
        static_cast<std::uint32_t>(std::min<qsizetype>(size, o->queue.size() - o->head));
    std::copy_n(o->queue.constData() + o->head, count, buffer);
    o->head += count;
    if (o->head == o->queue.size()) {
        o->queue.clear();
        o->head = 0;
    } else if (o->head > 65536) {
        o->queue.remove(0, o->head);
        o->head = 0;
    }
    bytesRead = count;
    return FtOk;
}

FtStatus ChipQueueDriver::close(FtHandle handle)
{
    return open_.erase(handle) == 1 ? FtOk : FtInvalidHandle;
}

} // namespace quarvel
