// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/chip_queue_driver.h"

#include <algorithm>
#include <chrono>

namespace quarvel {

namespace {

constexpr int MaxReadSize = 4096;

// About 5 ms of the line (10 bits a byte): a read lasts until its buffer is
// full while bytes stream in, and the program's writes wait for it. Never
// below one USB packet.
int readSizeFor(std::uint32_t baud)
{
    return static_cast<int>(std::clamp<std::uint32_t>(baud / 10 / 200, 64, MaxReadSize));
}

} // namespace

ChipQueueDriver::~ChipQueueDriver()
{
    for (auto& [handle, o] : open_)
        shut(*o);
}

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
        if (!listed_[i].deniedNode.isEmpty()) {
            deniedNode_ = listed_[i].deniedNode;
            return FtAccessDenied;
        }
        std::unique_ptr<UsbSerialChip> chip = bus_.open(i);
        if (!chip)
            return FtDeviceNotOpened;
        auto o = std::make_unique<Open>();
        o->chip = std::move(chip);
        o->reader = std::thread(&ChipQueueDriver::readLoop, std::ref(*o));
        handle = nextHandle_++;
        open_[handle] = std::move(o);
        return FtOk;
    }
    return FtDeviceNotFound;
}

ChipQueueDriver::Open* ChipQueueDriver::find(FtHandle handle)
{
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second.get();
}

void ChipQueueDriver::readLoop(Open& o)
{
    char chunk[MaxReadSize];
    // Ends when the chip is closed or gone; every pass either reads, which
    // the chip bounds by its timeout, or rests for IdleWaitMs.
    for (;;) {
        int got = 0;
        {
            const std::lock_guard chipGuard(o.chipLock);
            {
                const std::lock_guard guard(o.queueLock);
                if (o.stop)
                    return;
            }
            got = readIntoQueue(o, chunk);
            if (got < 0)
                return;
        }
        if (got == 0) {
            std::unique_lock guard(o.queueLock);
            o.wake.wait_for(guard, std::chrono::milliseconds(IdleWaitMs), [&o] { return o.stop; });
        }
    }
}

// One read from the chip into the queue; the caller holds the chip's lock.
// -1 when the chip is gone.
int ChipQueueDriver::readIntoQueue(Open& o, char* chunk)
{
    const int got = o.chip->readAvailable(chunk, o.readSize);
    const std::lock_guard guard(o.queueLock);
    if (got < 0) {
        o.gone = true;
        return -1;
    }
    // Beyond the capacity the newest bytes are lost, as with a full driver
    // buffer; the program still gets the older ones in order.
    const qsizetype room = QueueCapacity - (o.queue.size() - o.head);
    o.queue.append(chunk, std::clamp<qsizetype>(room, 0, got));
    return got;
}

void ChipQueueDriver::shut(Open& o)
{
    {
        const std::lock_guard guard(o.queueLock);
        o.stop = true;
    }
    o.wake.notify_all();
    if (o.reader.joinable())
        o.reader.join();
    o.chip.reset();
}

bool ChipQueueDriver::isGone(Open& o)
{
    const std::lock_guard guard(o.queueLock);
    return o.gone;
}

FtStatus ChipQueueDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    if (isGone(*o))
        return FtIoError;
    const std::lock_guard chipGuard(o->chipLock);
    if (!o->chip->setBaudRate(baud))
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
    if (isGone(*o))
        return FtIoError;
    const std::lock_guard chipGuard(o->chipLock);
    return o->chip->setLineProperties(wordLength, stopBits, parity) ? FtOk : FtIoError;
}

FtStatus ChipQueueDriver::purge(FtHandle handle, std::uint32_t mask)
{
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    if (isGone(*o))
        return FtIoError;
    bool ok = true;
    const std::lock_guard chipGuard(o->chipLock);
    if (mask & FtPurgeRx) {
        ok = o->chip->purgeReceive() && ok;
        const std::lock_guard guard(o->queueLock);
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
    if (isGone(*o))
        return FtIoError;
    const std::lock_guard chipGuard(o->chipLock);
    if (!o->chip->write(data, size)) {
        // A failed write is often the first sign of an unplug: learn it now,
        // so that the caller's next queue status says so, rather than at the
        // reader's next pass.
        char chunk[MaxReadSize];
        readIntoQueue(*o, chunk);
        return FtIoError;
    }
    written = size;
    return FtOk;
}

FtStatus ChipQueueDriver::getQueueStatus(FtHandle handle, std::uint32_t& queued)
{
    queued = 0;
    Open* o = find(handle);
    if (!o)
        return FtInvalidHandle;
    const std::lock_guard guard(o->queueLock);
    if (o->gone)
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
    const std::lock_guard guard(o->queueLock);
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
    const auto it = open_.find(handle);
    if (it == open_.end())
        return FtInvalidHandle;
    shut(*it->second);
    open_.erase(it);
    return FtOk;
}

} // namespace quarvel
