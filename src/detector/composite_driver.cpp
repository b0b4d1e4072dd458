// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/composite_driver.h"

#include <QSet>

namespace quarvel {

// Rebuilds one merged list from the backends in their order, skipping any backend whose count
// fails. An entry whose non-empty identity was already listed is dropped, so a chip reached
// through two backends appears once, under the first. Entries with an empty identity are never
// merged.
void CompositeDriver::refresh()
{
    listed_.clear();
    QSet<QString> seen;
    for (FtdiInterface* backend : backends_) {
        std::uint32_t count = 0;
        if (backend->listDeviceCount(count) != FtOk)
            continue;
        for (std::uint32_t i = 0; i < count; ++i) {
            QByteArray description;
            if (backend->listDeviceDescription(i, description) != FtOk)
                continue;
            const QString identity = backend->deviceIdentity(i);
            if (!identity.isEmpty()) {
                if (seen.contains(identity))
                    continue;
                seen.insert(identity);
            }
            listed_.push_back({backend, description, identity});
        }
    }
}

FtStatus CompositeDriver::listDeviceCount(std::uint32_t& count)
{
    // Every count rebuilds the list. Indices given to listDeviceDescription and deviceIdentity
    // therefore refer to the list from the last count.
    refresh();
    count = static_cast<std::uint32_t>(listed_.size());
    return FtOk;
}

FtStatus CompositeDriver::listDeviceDescription(std::uint32_t index, QByteArray& description)
{
    if (index >= listed_.size())
        return FtDeviceNotFound;
    description = listed_[index].description;
    return FtOk;
}

QString CompositeDriver::deviceIdentity(std::uint32_t index)
{
    return index < listed_.size() ? listed_[index].identity : QString();
}

FtStatus CompositeDriver::openByDescription(const QByteArray& description, FtHandle& handle)
{
    handle = 0;
    // Opening without a prior listing builds the list once. A list that is already non-empty is
    // used as it is.
    if (listed_.empty())
        refresh();
    // The first entry with the description wins. If its backend fails, that status is returned and
    // later entries with the same description are not tried.
    for (const Listed& entry : listed_) {
        if (entry.description != description)
            continue;
        FtHandle inner = 0;
        const FtStatus status = entry.backend->openByDescription(description, inner);
        // The backend's denied device node is kept so that deniedDeviceNode can report it.
        if (status == FtAccessDenied)
            deniedNode_ = entry.backend->deniedDeviceNode();
        if (status != FtOk)
            return status;
        // Outer handles are numbered independently of the backends' own handles. On wrap-around, 0
        // is skipped, because 0 is the value a failed open leaves in `handle`.
        handle = nextHandle_++;
        if (nextHandle_ == 0)
            nextHandle_ = 1;
        // Maps the outer handle to the backend and the handle that backend gave out.
        handles_[handle] = {entry.backend, inner};
        return FtOk;
    }
    return FtDeviceNotFound;
}

const CompositeDriver::Opened* CompositeDriver::find(FtHandle handle) const
{
    const auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

FtStatus CompositeDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    // An unknown handle gives FtInvalidHandle without reaching any backend. The forwarding calls
    // below all work this way.
    const Opened* o = find(handle);
    return o ? o->backend->setBaudRate(o->handle, baud) : FtInvalidHandle;
}

FtStatus CompositeDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                 std::uint8_t stopBits, std::uint8_t parity)
{
    const Opened* o = find(handle);
    return o ? o->backend->setDataCharacteristics(o->handle, wordLength, stopBits, parity)
             : FtInvalidHandle;
}

FtStatus CompositeDriver::purge(FtHandle handle, std::uint32_t mask)
{
    const Opened* o = find(handle);
    return o ? o->backend->purge(o->handle, mask) : FtInvalidHandle;
}

FtStatus CompositeDriver::write(FtHandle handle, const char* data, std::uint32_t size,
                                std::uint32_t& written)
{
    // Outputs are zeroed first, so an unknown handle leaves them at 0.
    written = 0;
    const Opened* o = find(handle);
    return o ? o->backend->write(o->handle, data, size, written) : FtInvalidHandle;
}

FtStatus CompositeDriver::getQueueStatus(FtHandle handle, std::uint32_t& queued)
{
    queued = 0;
    const Opened* o = find(handle);
    return o ? o->backend->getQueueStatus(o->handle, queued) : FtInvalidHandle;
}

FtStatus CompositeDriver::read(FtHandle handle, char* buffer, std::uint32_t size,
                               std::uint32_t& bytesRead)
{
    bytesRead = 0;
    const Opened* o = find(handle);
    return o ? o->backend->read(o->handle, buffer, size, bytesRead) : FtInvalidHandle;
}

bool CompositeDriver::simulated(FtHandle handle) const
{
    const Opened* o = find(handle);
    // An unknown handle counts as not simulated.
    return o && o->backend->simulated(o->handle);
}

FtStatus CompositeDriver::close(FtHandle handle)
{
    const auto it = handles_.find(handle);
    if (it == handles_.end())
        return FtInvalidHandle;
    // The mapping is dropped even when the backend's close fails, and that status is passed back
    // to the caller.
    const FtStatus status = it->second.backend->close(it->second.handle);
    handles_.erase(it);
    return status;
}

} // namespace quarvel
