// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"

#include <set>
#include <string>

namespace quarvel {

// Passes every call on to a real driver, except the calls named in `failing`,
// which return an error without reaching it.
class FaultyDriver final : public FtdiInterface {
public:
    // Keeps a reference to the inner driver, so the inner driver must outlive this wrapper.
    explicit FaultyDriver(FtdiInterface& inner) : inner_(inner) {}
    // Names consulted are "count", "denied", "open", "baud", "purge", "write", "start", "queue"
    // and "read". Any other name has no effect. The set can be changed between calls to switch
    // faults on or off.
    std::set<std::string> failing;
    // Counts every write attempt, failed ones included, because it is incremented before the fault
    // check.
    int writes = 0;
    // With "denied" failing: the device file that refuses to be opened.
    QString deniedNode;

    FtStatus listDeviceCount(std::uint32_t& count) override
    {
        return fails("count") ? FtOtherError : inner_.listDeviceCount(count);
    }
    FtStatus listDeviceDescription(std::uint32_t index, QByteArray& description) override
    {
        return inner_.listDeviceDescription(index, description);
    }
    FtStatus openByDescription(const QByteArray& description, FtHandle& handle) override
    {
        // "denied" is checked before "open", so with both set the call returns FtAccessDenied.
        if (fails("denied"))
            return FtAccessDenied;
        return fails("open") ? FtDeviceNotOpened : inner_.openByDescription(description, handle);
    }
    QString deniedDeviceNode() const override { return deniedNode; }
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override
    {
        return fails("baud") ? FtIoError : inner_.setBaudRate(handle, baud);
    }
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t w, std::uint8_t s,
                                    std::uint8_t p) override
    {
        // These pass-through calls, like close and simulated, cannot be made to fail by any name.
        return inner_.setDataCharacteristics(handle, w, s, p);
    }
    FtStatus purge(FtHandle handle, std::uint32_t mask) override
    {
        return fails("purge") ? FtIoError : inner_.purge(handle, mask);
    }
    FtStatus write(FtHandle handle, const char* data, std::uint32_t size,
                   std::uint32_t& written) override
    {
        ++writes;
        // "start" fails only writes of exactly two bytes, for example a two-byte command, while
        // "write" fails writes of any size. Neither reaches the inner driver.
        if (fails("write") || (size == 2 && fails("start")))
            return FtIoError;
        return inner_.write(handle, data, size, written);
    }
    FtStatus getQueueStatus(FtHandle handle, std::uint32_t& queued) override
    {
        return fails("queue") ? FtIoError : inner_.getQueueStatus(handle, queued);
    }
    FtStatus read(FtHandle handle, char* buffer, std::uint32_t size,
                  std::uint32_t& bytesRead) override
    {
        return fails("read") ? FtIoError : inner_.read(handle, buffer, size, bytesRead);
    }
    FtStatus close(FtHandle handle) override { return inner_.close(handle); }
    bool simulated(FtHandle handle) const override { return inner_.simulated(handle); }

private:
    // Matching is by exact, case-sensitive string equality.
    bool fails(const char* call) const { return failing.count(call) != 0; }
    FtdiInterface& inner_;
};

} // namespace quarvel
