// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/memory_link.h"

#include <algorithm>

namespace quarvel {

// Simulates a single detector whose receive queue the caller fills: reads consume from head_
// forward, writes are discarded as if sent, and failPurge or failRead make the purge, queue-status
// and read calls fail on demand.
void MemoryLink::append(QByteArrayView bytes)
{
    // Once every queued byte has been read, the buffer is emptied first, so repeated appends and
    // reads do not grow it without end.
    if (head_ == queue_.size())
        clear();
    queue_.append(bytes.data(), bytes.size());
}

void MemoryLink::clear()
{
    queue_.clear();
    head_ = 0;
}

FtStatus MemoryLink::listDeviceCount(std::uint32_t& count)
{
    count = 1;
    return FtOk;
}

FtStatus MemoryLink::listDeviceDescription(std::uint32_t, QByteArray& description)
{
    description = "X-Ray Detector";
    return FtOk;
}

FtStatus MemoryLink::openByDescription(const QByteArray&, FtHandle& handle)
{
    handle = 1;
    return FtOk;
}

FtStatus MemoryLink::setBaudRate(FtHandle, std::uint32_t)
{
    return FtOk;
}

FtStatus MemoryLink::setDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return FtOk;
}

FtStatus MemoryLink::purge(FtHandle, std::uint32_t mask)
{
    if (failPurge)
        return FtIoError;
    // Only a receive purge clears the queue; a transmit purge has nothing to drop, because writes
    // are never kept.
    if (mask & FtPurgeRx)
        clear();
    return FtOk;
}

FtStatus MemoryLink::write(FtHandle, const char*, std::uint32_t size, std::uint32_t& written)
{
    written = size;
    return FtOk;
}

FtStatus MemoryLink::getQueueStatus(FtHandle, std::uint32_t& count)
{
    count = static_cast<std::uint32_t>(queued());
    // The count is filled in even on a simulated failure; only the status tells the caller the
    // device is gone.
    return failRead ? FtIoError : FtOk;
}

FtStatus MemoryLink::read(FtHandle, char* buffer, std::uint32_t size, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    if (failRead)
        return FtIoError;
    // With 5 bytes queued and size 3, 3 bytes are copied, head_ advances by 3, and 2 bytes remain
    // for the next read.
    bytesRead = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(queued()));
    std::copy_n(queue_.constData() + head_, bytesRead, buffer);
    head_ += bytesRead;
    return FtOk;
}

FtStatus MemoryLink::close(FtHandle)
{
    return FtOk;
}

} // namespace quarvel
