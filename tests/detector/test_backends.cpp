#include "detector/chip_queue_driver.h"
#include "detector/composite_driver.h"
#include "detector/simulator_driver.h"

#include "base/clock.h"

#include <gtest/gtest.h>

#include <deque>

namespace quarvel {
namespace {

// A chip that hands out what the test puts in, in the chunk sizes it chooses.
struct FakeChip final : UsbSerialChip {
    struct Shared {
        std::deque<QByteArray> chunks;
        QByteArray written;
        bool gone = false;
        int purges = 0;
        // A detector that never pauses: when set, every read is filled with the
        // counting stream, and this clock runs for as long as the line needs to
        // carry those bytes at the baud rate set (10 bits a byte).
        ManualClock* streaming = nullptr;
        std::uint32_t baud = 9600;
        qint64 streamed = 0;
    };
    explicit FakeChip(Shared& s) : s_(s) {}
    bool setBaudRate(std::uint32_t baud) override
    {
        s_.baud = baud;
        return !s_.gone;
    }
    bool setLineProperties(std::uint8_t, std::uint8_t, std::uint8_t) override { return !s_.gone; }
    bool purgeReceive() override
    {
        ++s_.purges;
        s_.chunks.clear();
        return !s_.gone;
    }
    bool purgeTransmit() override { return !s_.gone; }
    bool write(const char* data, std::uint32_t size) override
    {
        s_.written.append(data, size);
        return !s_.gone;
    }
    int readAvailable(char* buffer, int capacity) override
    {
        if (s_.gone)
            return -1;
        if (s_.streaming)
            return stream(buffer, capacity);
        if (s_.chunks.empty())
            return 0;
        QByteArray& c = s_.chunks.front();
        const int n = std::min<int>(capacity, static_cast<int>(c.size()));
        std::copy_n(c.constData(), n, buffer);
        c.remove(0, n);
        if (c.isEmpty())
            s_.chunks.pop_front();
        return n;
    }
    int stream(char* buffer, int capacity)
    {
        const auto lineMs = [this](qint64 bytes) { return bytes * 10 * 1000 / s_.baud; };
        const qint64 before = lineMs(s_.streamed);
        for (int i = 0; i < capacity; ++i, ++s_.streamed)
            buffer[i] = static_cast<char>((s_.streamed / 4) >> (8 * (s_.streamed % 4)));
        s_.streaming->advance(static_cast<std::uint32_t>(lineMs(s_.streamed) - before));
        return capacity;
    }
    Shared& s_;
};

struct FakeBus final : UsbSerialBus {
    std::vector<UsbSerialChipEntry> entries;
    FakeChip::Shared chip;
    std::vector<UsbSerialChipEntry> list() override { return entries; }
    std::unique_ptr<UsbSerialChip> open(std::size_t index) override
    {
        return index < entries.size() ? std::make_unique<FakeChip>(chip) : nullptr;
    }
};

TEST(ChipQueueDriver, QueueStatusCountsWhatTheChipDelivered)
{
    ManualClock clock;
    FakeBus bus;
    bus.entries = {{"Other", "usb:1-1"}, {"X-Ray Detector", "usb:1-2"}};
    ChipQueueDriver d(bus, clock);
    std::uint32_t count = 0;
    d.listDeviceCount(count);
    ASSERT_EQ(count, 2u);
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);

    bus.chip.chunks = {QByteArray(5000, 'a'), QByteArray("bc")};
    std::uint32_t queued = 0;
    ASSERT_EQ(d.getQueueStatus(h, queued), FtOk);
    EXPECT_EQ(queued, 5002u);
    // A read takes from the queue in order, never more than asked.
    char buf[8192];
    std::uint32_t got = 0;
    ASSERT_EQ(d.read(h, buf, 4999, got), FtOk);
    EXPECT_EQ(got, 4999u);
    bus.chip.chunks = {QByteArray("d")};
    d.getQueueStatus(h, queued);
    EXPECT_EQ(queued, 4u);
    d.read(h, buf, sizeof buf, got);
    EXPECT_EQ(QByteArray(buf, static_cast<int>(got)), QByteArray("abcd"));

    // Purging the receive queue empties the driver's queue too.
    bus.chip.chunks = {QByteArray("xyz")};
    d.getQueueStatus(h, queued);
    ASSERT_EQ(d.purge(h, FtPurgeRx), FtOk);
    d.getQueueStatus(h, queued);
    EXPECT_EQ(queued, 0u);

    std::uint32_t written = 0;
    EXPECT_EQ(d.write(h, "Xk", 2, written), FtOk);
    EXPECT_EQ(bus.chip.written, QByteArray("Xk"));

    bus.chip.gone = true;
    EXPECT_NE(d.getQueueStatus(h, queued), FtOk);
    EXPECT_NE(d.read(h, buf, 1, got), FtOk);
    EXPECT_EQ(d.close(h), FtOk);
    EXPECT_EQ(d.openHandleCount(), 0);
}

TEST(ChipQueueDriver, QueueIsBoundedWhenNobodyReads)
{
    ManualClock clock;
    FakeBus bus;
    bus.entries = {{"X-Ray Detector", {}}};
    ChipQueueDriver d(bus, clock);
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);
    std::uint32_t queued = 0;
    for (int i = 0; i < 300; ++i) {
        bus.chip.chunks = {QByteArray(4096, 'q')};
        d.getQueueStatus(h, queued);
    }
    EXPECT_EQ(queued, static_cast<std::uint32_t>(ChipQueueDriver::QueueCapacity));
}

// A chip read returns only once its buffer is full or the chip falls silent,
// so while the detector streams, draining "until empty" never ends.
TEST(ChipQueueDriver, QueueStatusReturnsWhileTheChipKeepsDelivering)
{
    ManualClock clock;
    FakeBus bus;
    bus.entries = {{"X-Ray Detector", {}}};
    bus.chip.streaming = &clock;
    ChipQueueDriver d(bus, clock);
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription("X-Ray Detector", h), FtOk);
    ASSERT_EQ(d.setBaudRate(h, 115200), FtOk);

    QByteArray taken;
    for (int poll = 0; poll < 5; ++poll) {
        const std::uint32_t start = clock.tickCount();
        std::uint32_t queued = 0;
        ASSERT_EQ(d.getQueueStatus(h, queued), FtOk);
        EXPECT_LE(clock.since(start), 50u) << "poll " << poll;
        EXPECT_GT(queued, 0u);
        QByteArray buf(static_cast<qsizetype>(queued), Qt::Uninitialized);
        std::uint32_t got = 0;
        ASSERT_EQ(d.read(h, buf.data(), queued, got), FtOk);
        taken += buf.left(got);
    }
    // Nothing was lost or reordered between the calls.
    ASSERT_EQ(taken.size(), bus.chip.streamed);
    for (qsizetype i = 0; i < taken.size(); ++i)
        ASSERT_EQ(static_cast<quint8>(taken[i]), static_cast<quint8>((i / 4) >> (8 * (i % 4))))
            << "at " << i;
}

TEST(CompositeDriver, ListsEveryBackendOnceAndRoutesHandles)
{
    FakeBus busA;
    busA.entries = {{"X-Ray Detector", "usb:1-2"}, {"Printer", "usb:1-3"}};
    FakeBus busB;
    busB.entries = {{"X-Ray Detector", "usb:1-2"}, {"X-Ray Detector B", "usb:2-1"}};
    ManualClock clock;
    ChipQueueDriver a(busA, clock);
    ChipQueueDriver b(busB, clock);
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
    busB.chip.chunks = {QByteArray("from B")};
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
