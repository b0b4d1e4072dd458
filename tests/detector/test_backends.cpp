// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/chip_queue_driver.h"
#include "detector/composite_driver.h"
#include "detector/simulator_driver.h"

#include "base/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

namespace quarvel {
namespace {

using namespace std::chrono_literals;

// Long enough for any reader thread on a loaded machine; a wait that runs out
// means the reader did not do its work.
constexpr auto Generous = 10s;

// A stream whose every byte tells where it stands: four-byte little-endian counters.
QByteArray counting(qint64 from, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(((from + i) / 4) >> (8 * ((from + i) % 4)));
    return bytes;
}

// What the test and the driver's reader thread share about the chip.
struct ChipState {
    std::mutex m;
    std::condition_variable changed;
    QByteArray held; // arrived, not yet read
    // Bytes the chip holds; what arrives beyond is lost, as in a real chip.
    qsizetype capacity = std::numeric_limits<qsizetype>::max();
    qint64 lost = 0;
    QByteArray written;
    bool gone = false;
    int purges = 0;
    int chipsOpen = 0;
    // Arrivals so far, and how many of them had been taken when a read last
    // found the chip empty: once the two match, the reader has queued them all.
    qint64 arrivals = 0;
    qint64 takenArrivals = 0;
    // The next read that takes bytes keeps them until release().
    bool holdNextRead = false;
    bool inRead = false;
    bool released = false;
    bool closedDuringRead = false;
    bool purgedDuringRead = false;

    void arrive(const QByteArray& bytes)
    {
        const std::lock_guard lock(m);
        const qsizetype room = capacity - held.size();
        held += bytes.left(room);
        lost += std::max<qsizetype>(bytes.size() - room, 0);
        ++arrivals;
    }
    bool waitUntilQueued()
    {
        std::unique_lock lock(m);
        return changed.wait_for(lock, Generous, [&] { return takenArrivals == arrivals; });
    }
    bool waitUntilInRead()
    {
        std::unique_lock lock(m);
        return changed.wait_for(lock, Generous, [&] { return inRead; });
    }
    void release()
    {
        const std::lock_guard lock(m);
        released = true;
        changed.notify_all();
    }
    template <class F> auto locked(F f)
    {
        const std::lock_guard lock(m);
        return f();
    }
};

struct FakeChip final : UsbSerialChip {
    explicit FakeChip(ChipState& s) : s_(s)
    {
        s_.locked([&] { return ++s_.chipsOpen; });
    }
    ~FakeChip() override
    {
        const std::lock_guard lock(s_.m);
        --s_.chipsOpen;
        s_.closedDuringRead = s_.closedDuringRead || s_.inRead;
    }
    bool setBaudRate(std::uint32_t) override { return ok(); }
    bool setLineProperties(std::uint8_t, std::uint8_t, std::uint8_t) override { return ok(); }
    bool purgeReceive() override
    {
        const std::lock_guard lock(s_.m);
        ++s_.purges;
        s_.purgedDuringRead = s_.purgedDuringRead || s_.inRead;
        s_.held.clear();
        return !s_.gone;
    }
    bool purgeTransmit() override { return ok(); }
    bool write(const char* data, std::uint32_t size) override
    {
        const std::lock_guard lock(s_.m);
        s_.written.append(data, size);
        return !s_.gone;
    }
    int readAvailable(char* buffer, int capacity) override
    {
        std::unique_lock lock(s_.m);
        if (s_.gone)
            return -1;
        if (s_.held.isEmpty()) {
            s_.takenArrivals = s_.arrivals;
            s_.changed.notify_all();
            return 0;
        }
        const int n = std::min<int>(capacity, static_cast<int>(s_.held.size()));
        std::copy_n(s_.held.constData(), n, buffer);
        s_.held.remove(0, n);
        if (std::exchange(s_.holdNextRead, false)) {
            s_.inRead = true;
            s_.changed.notify_all();
            s_.changed.wait_for(lock, Generous, [&] { return s_.released; });
            s_.inRead = false;
            s_.released = false;
        }
        return n;
    }
    bool ok()
    {
        return s_.locked([&] { return !s_.gone; });
    }
    ChipState& s_;
};

struct FakeBus final : UsbSerialBus {
    std::vector<UsbSerialChipEntry> entries;
    ChipState chip;
    std::vector<UsbSerialChipEntry> list() override { return entries; }
    std::unique_ptr<UsbSerialChip> open(std::size_t index) override
    {
        return index < entries.size() ? std::make_unique<FakeChip>(chip) : nullptr;
    }
};

// Polls a driver call until it gives what is expected; for what only the
// reader thread changes and the chip cannot tell.
template <class Pred> bool eventually(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + Generous;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

QByteArray readAll(ChipQueueDriver& d, FtHandle h)
{
    std::uint32_t queued = 0;
    EXPECT_EQ(d.getQueueStatus(h, queued), FtOk);
    QByteArray bytes(static_cast<qsizetype>(queued), Qt::Uninitialized);
    std::uint32_t got = 0;
    EXPECT_EQ(d.read(h, bytes.data(), queued, got), FtOk);
    return bytes.left(got);
}

TEST(ChipQueueDriver, QueueStatusCountsWhatTheChipDelivered)
{
    FakeBus bus;
    bus.entries = {{"Other", "usb:1-1"}, {"X-Ray Detector", "usb:1-2"}};
    ChipQueueDriver d(bus);
    std::uint32_t count = 0;
    d.listDeviceCount(count);
    ASSERT_EQ(count, 2u);
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);

    bus.chip.arrive(QByteArray(5000, 'a'));
    bus.chip.arrive("bc");
    ASSERT_TRUE(bus.chip.waitUntilQueued());
    std::uint32_t queued = 0;
    ASSERT_EQ(d.getQueueStatus(h, queued), FtOk);
    EXPECT_EQ(queued, 5002u);
    // A read takes from the queue in order, never more than asked.
    char buf[8192];
    std::uint32_t got = 0;
    ASSERT_EQ(d.read(h, buf, 4999, got), FtOk);
    EXPECT_EQ(got, 4999u);
    bus.chip.arrive("d");
    ASSERT_TRUE(bus.chip.waitUntilQueued());
    EXPECT_EQ(readAll(d, h), QByteArray("abcd"));

    // Purging the receive queue empties the driver's queue too.
    bus.chip.arrive("xyz");
    ASSERT_TRUE(bus.chip.waitUntilQueued());
    ASSERT_EQ(d.purge(h, FtPurgeRx), FtOk);
    d.getQueueStatus(h, queued);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(bus.chip.locked([&] { return bus.chip.purges; }), 1);

    std::uint32_t written = 0;
    EXPECT_EQ(d.write(h, "Xk", 2, written), FtOk);
    EXPECT_EQ(bus.chip.locked([&] { return bus.chip.written; }), QByteArray("Xk"));

    // A device that is gone is reported on the next calls, queued bytes or not.
    bus.chip.arrive("late");
    ASSERT_TRUE(bus.chip.waitUntilQueued());
    bus.chip.locked([&] { return bus.chip.gone = true; });
    EXPECT_TRUE(eventually([&] { return d.getQueueStatus(h, queued) != FtOk; }));
    EXPECT_NE(d.read(h, buf, 1, got), FtOk);
    EXPECT_NE(d.write(h, "X", 1, written), FtOk);
    EXPECT_EQ(d.close(h), FtOk);
    EXPECT_EQ(d.openHandleCount(), 0);
    EXPECT_EQ(bus.chip.locked([&] { return bus.chip.chipsOpen; }), 0);
}

// The chip holds 256 bytes, a little over 20 ms of the stream at 115200 baud,
// and the program looks once a second: the bytes must be taken off the chip
// between its calls.
TEST(ChipQueueDriver, NothingIsLostWhileTheProgramDoesNotCall)
{
    FakeBus bus;
    bus.entries = {{"X-Ray Detector", {}}};
    bus.chip.capacity = 256;
    ChipQueueDriver d(bus);
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);
    ASSERT_EQ(d.setBaudRate(h, 115200), FtOk);

    // Between two looks at an empty chip the reader rests; what the line
    // brings meanwhile must fit in the chip.
    EXPECT_LT(11520 * ChipQueueDriver::IdleWaitMs / 1000, 256);

    QByteArray taken;
    qint64 sent = 0;
    for (int second = 0; second < 2; ++second) {
        // One second of the line, 11520 bytes, in the 10 ms portions in which it
        // arrives, each taken by the reader before the next comes.
        for (int ms = 10; ms <= 1000; ms += 10) {
            const qint64 due = second * 11520 + 11520 * ms / 1000;
            bus.chip.arrive(counting(sent, due - sent));
            sent = due;
            ASSERT_TRUE(bus.chip.waitUntilQueued()) << "second " << second << ", ms " << ms;
        }
        taken += readAll(d, h);
    }
    EXPECT_EQ(bus.chip.locked([&] { return bus.chip.lost; }), 0);
    EXPECT_EQ(taken.size(), 2 * 11520);
    EXPECT_TRUE(taken == counting(0, 2 * 11520)) << "bytes lost or out of order";
}

// Beyond one mebibyte the newest bytes are lost and the older ones kept.
TEST(ChipQueueDriver, QueueIsBoundedWhenNobodyReads)
{
    FakeBus bus;
    bus.entries = {{"X-Ray Detector", {}}};
    ChipQueueDriver d(bus);
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);
    bus.chip.arrive(counting(0, 1536 * 1024));
    ASSERT_TRUE(bus.chip.waitUntilQueued());
    const QByteArray kept = readAll(d, h);
    EXPECT_EQ(kept.size(), 1024 * 1024);
    EXPECT_TRUE(kept == counting(0, 1024 * 1024));
}

// While a chip read is under way (and one lasts until its buffer is full when
// the detector streams) the program's queue calls answer from the queue.
TEST(ChipQueueDriver, QueueCallsDoNotWaitForAChipRead)
{
    FakeBus bus;
    bus.entries = {{"X-Ray Detector", {}}};
    ChipQueueDriver d(bus);
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);
    bus.chip.arrive("abc");
    ASSERT_TRUE(bus.chip.waitUntilQueued());

    bus.chip.locked([&] { return bus.chip.holdNextRead = true; });
    bus.chip.arrive("def");
    ASSERT_TRUE(bus.chip.waitUntilInRead());
    EXPECT_EQ(readAll(d, h), QByteArray("abc"));
    EXPECT_TRUE(bus.chip.locked([&] { return bus.chip.inRead; }));

    bus.chip.release();
    ASSERT_TRUE(bus.chip.waitUntilQueued());
    EXPECT_EQ(readAll(d, h), QByteArray("def"));
}

// Bytes the reader has taken off the chip but not yet queued belong before a
// purge or a close: the purge must clear them and the close must not pull the
// chip from under the read.
TEST(ChipQueueDriver, PurgeAndCloseWaitForTheReadUnderWay)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "close" : "purge");
        FakeBus bus;
        bus.entries = {{"X-Ray Detector", {}}};
        ChipQueueDriver d(bus);
        FtHandle h = 0;
        ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);
        bus.chip.locked([&] { return bus.chip.holdNextRead = true; });
        bus.chip.arrive("old");
        ASSERT_TRUE(bus.chip.waitUntilInRead());

        auto call = std::async(std::launch::async, [&] {
            return closing ? d.close(h) : d.purge(h, FtPurgeRx | FtPurgeTx);
        });
        // Neither may finish while the read holds its bytes; the wait only
        // gives a faulty driver the time to show it.
        EXPECT_EQ(call.wait_for(200ms), std::future_status::timeout);
        bus.chip.release();
        EXPECT_EQ(call.get(), FtOk);
        EXPECT_FALSE(bus.chip.locked([&] { return bus.chip.purgedDuringRead; }));
        EXPECT_FALSE(bus.chip.locked([&] { return bus.chip.closedDuringRead; }));
        if (closing) {
            EXPECT_EQ(d.openHandleCount(), 0);
            EXPECT_EQ(bus.chip.locked([&] { return bus.chip.chipsOpen; }), 0);
            continue;
        }
        ASSERT_TRUE(bus.chip.waitUntilQueued());
        std::uint32_t queued = 1;
        ASSERT_EQ(d.getQueueStatus(h, queued), FtOk);
        EXPECT_EQ(queued, 0u);
        bus.chip.arrive("new");
        ASSERT_TRUE(bus.chip.waitUntilQueued());
        EXPECT_EQ(readAll(d, h), QByteArray("new"));
    }
}

// Closing stops the reader: no chip stays open, also when the driver goes
// with handles still open.
TEST(ChipQueueDriver, ClosingReleasesEveryChip)
{
    FakeBus bus;
    bus.entries = {{"X-Ray Detector", {}}};
    {
        ChipQueueDriver d(bus);
        FtHandle first = 0;
        FtHandle second = 0;
        ASSERT_EQ(d.openByDescription("X-Ray Detector", first), FtOk);
        ASSERT_EQ(d.openByDescription("X-Ray Detector", second), FtOk);
        EXPECT_EQ(bus.chip.locked([&] { return bus.chip.chipsOpen; }), 2);
        EXPECT_EQ(d.close(first), FtOk);
        EXPECT_EQ(d.close(first), FtInvalidHandle);
        EXPECT_EQ(bus.chip.locked([&] { return bus.chip.chipsOpen; }), 1);
        std::uint32_t queued = 0;
        EXPECT_EQ(d.getQueueStatus(first, queued), FtInvalidHandle);
    }
    EXPECT_EQ(bus.chip.locked([&] { return bus.chip.chipsOpen; }), 0);
}

TEST(CompositeDriver, ListsEveryBackendOnceAndRoutesHandles)
{
    FakeBus busA;
    busA.entries = {{"X-Ray Detector", "usb:1-2"}, {"Printer", "usb:1-3"}};
    FakeBus busB;
    busB.entries = {{"X-Ray Detector", "usb:1-2"}, {"X-Ray Detector B", "usb:2-1"}};
    ManualClock clock;
    ChipQueueDriver a(busA);
    ChipQueueDriver b(busB);
    SimulatorDriver sim(clock, {});
    CompositeDriver all;
    all.addBackend(a);
    all.addBackend(b);
    all.addBackend(sim);

    std::uint32_t count = 0;
    all.listDeviceCount(count);
    QByteArrayList names;
    for (std::uint32_t i = 0; i < count; ++i) {
        QByteArray d;
        all.listDeviceDescription(i, d);
        names << d;
    }
    // The chip both backends see (usb:1-2) is listed once, by the first.
    EXPECT_EQ(names, (QByteArrayList{"X-Ray Detector", "Printer", "X-Ray Detector B",
                                     SimulatorDriver::Description}));

    FtHandle hb = 0;
    FtHandle hs = 0;
    ASSERT_EQ(all.openByDescription("X-Ray Detector B", hb), FtOk);
    ASSERT_EQ(all.openByDescription(SimulatorDriver::Description, hs), FtOk);
    EXPECT_NE(hb, hs);
    // Asked of the backend behind the handle, not of the name.
    EXPECT_TRUE(all.simulated(hs));
    EXPECT_FALSE(all.simulated(hb));
    busB.chip.arrive("from B");
    ASSERT_TRUE(busB.chip.waitUntilQueued());
    std::uint32_t queued = 0;
    EXPECT_EQ(all.getQueueStatus(hb, queued), FtOk);
    EXPECT_EQ(queued, 6u);
    EXPECT_EQ(all.getQueueStatus(hs, queued), FtOk);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(all.openHandleCount(), 2);
    EXPECT_EQ(all.close(hb), FtOk);
    EXPECT_EQ(all.close(hs), FtOk);
    EXPECT_EQ(all.close(hs), FtInvalidHandle);
    EXPECT_EQ(b.openHandleCount(), 0);
    EXPECT_EQ(sim.openHandleCount(), 0);
    EXPECT_NE(all.getQueueStatus(hb, queued), FtOk);
}

} // namespace
} // namespace quarvel
