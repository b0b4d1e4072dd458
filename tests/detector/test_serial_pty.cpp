// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/serial_port_driver.h"

#include "base/clock.h"
#include "detector/connection.h"
#include "detector/protocol.h"
#include "detector/simulated_detector.h"
#include "support/pty_pair.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quarvel {
namespace {

// The simulated detector on the master side of a pseudo-terminal; the serial
// backend opens the slave side as if it were /dev/ttyUSB0.
class PtyDetector {
public:
    explicit PtyDetector(ManualClock& clock)
        : detector_(clock, SimulatorConfig{SimSource::Fe55, 1500.0, 3, 4})
    {
        if (!line_.ok())
            return;
        // A second descriptor on the slave, never read: poll() on it tells when
        // bytes written on the master have reached the slave's queue.
        watch_ =
            ::open(line_.slaveName().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        tcgetattr(watch_, &tio);
        cfmakeraw(&tio);
        tcsetattr(watch_, TCSANOW, &tio);
    }
    ~PtyDetector()
    {
        line_.unplug();
        if (watch_ >= 0)
            ::close(watch_);
    }
    bool ok() const { return line_.ok() && watch_ >= 0; }
    QString slaveName() const { return line_.slaveName(); }
    void unplug() { line_.unplug(); }

    // Carries commands to the detector and its stream to the slave.
    void pump()
    {
        if (!line_.ok())
            return;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(line_.master(), buf, sizeof buf);
            if (n <= 0)
                break;
            detector_.write(QByteArrayView(buf, n));
        }
        std::uint32_t queued = detector_.queued();
        if (queued == 0)
            return;
        QByteArray out(static_cast<qsizetype>(queued), Qt::Uninitialized);
        detector_.read(out.data(), queued);
        line_.offer(out);
        // The kernel hands the bytes to the slave asynchronously; wait (with a
        // generous bound) until they are there.
        pollfd p{watch_, POLLIN, 0};
        ::poll(&p, 1, 2000);
    }

private:
    SimulatedDetector detector_;
    PtyPair line_;
    int watch_ = -1;
};

// A clock whose waits move the pseudo-terminal's traffic along.
class PumpClock final : public Clock {
public:
    PumpClock(ManualClock& inner, PtyDetector& pty) : inner_(inner), pty_(pty) {}
    std::uint32_t tickCount() const override { return inner_.tickCount(); }
    QDateTime now() const override { return inner_.now(); }
    void wait(std::uint32_t ms) override
    {
        for (std::uint32_t i = 0; i < ms; ++i) {
            inner_.advance(1);
            if (i % 10 == 9 || i + 1 == ms)
                pty_.pump();
        }
    }

private:
    ManualClock& inner_;
    PtyDetector& pty_;
};

TEST(SerialPortDriver, DiscoveryReadsTheVersionThroughAPseudoTerminal)
{
    ManualClock manual;
    PtyDetector pty(manual);
    ASSERT_TRUE(pty.ok());
    PumpClock clock(manual, pty);
    const QString port = pty.slaveName();
    SerialPortDriver driver([port] {
        return std::vector<SerialPortEntry>{{port, QByteArray("X-Ray Detector"), {}}};
    });
    ScriptedPrompts prompts;
    DetectorConnection connection(driver, clock, prompts);
    bool sbStart = false;
    connection.setConnectionChangedHandler([&sbStart](bool on) { sbStart = on; });

    connection.tmConnectTimer();
    EXPECT_TRUE(prompts.shown().empty()) << prompts.texts().join('|').toStdString();
    ASSERT_TRUE(connection.detectorConnected());
    EXPECT_TRUE(sbStart);
    EXPECT_EQ(connection.firmwareVersion(), 3);

    // The started detector streams event records through the tty.
    clock.wait(1000);
    FtStatus status = FtOk;
    const QByteArray stream = ReadQueued(driver, connection.deviceHandle(), PollReadLimit, status);
    EXPECT_EQ(status, FtOk);
    EXPECT_GT(stream.size(), 1000);
    RecordBuffer rx;
    int records = 0;
    SplitRecords(rx, stream,
                 [&records](QByteArrayView r) { records += r.size() == SpectrumRecordSize; });
    EXPECT_GT(records, 100);

    // Unplugged: the link watch notices within one tick.
    pty.unplug();
    connection.tmConnectTimer();
    EXPECT_FALSE(connection.detectorConnected());
    EXPECT_FALSE(sbStart);
    connection.closeDevice();
    EXPECT_EQ(driver.openHandleCount(), 0);
}

// Consecutive 32-bit counters, low byte first: any stretch of it tells where
// in the stream it came from.
QByteArray countingStream(qsizetype size)
{
    QByteArray s(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        s[i] = static_cast<char>((i / 4) >> (8 * (i % 4)));
    return s;
}

// Between measurements the program reads nothing: the link watch polls the
// queue status, and the event loop lets Qt take what the tty holds.
enum class Watcher { LinkWatch, EventLoop };

class UnreadStream : public ::testing::TestWithParam<Watcher> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(driver.openByDescription("X-Ray Detector", handle), FtOk);
    }

    // Offers the stream until the line has taken nothing for a few rounds;
    // returns how much it took.
    qsizetype flood()
    {
        qsizetype sent = 0;
        for (int round = 0, idle = 0; round < 1000 && idle < 8 && sent < stream.size(); ++round) {
            const qsizetype n = pty.offer(stream.constData() + sent,
                                          std::min<qsizetype>(65536, stream.size() - sent));
            sent += n;
            idle = n == 0 ? idle + 1 : 0;
            if (GetParam() == Watcher::EventLoop) {
                QCoreApplication::processEvents();
            } else {
                std::uint32_t queued = 0;
                EXPECT_EQ(driver.getQueueStatus(handle, queued), FtOk);
            }
        }
        return sent;
    }

    QByteArray readAll(std::uint32_t count)
    {
        QByteArray got;
        char buf[8192];
        for (std::uint32_t n = 0; got.size() < count; got.append(buf, n)) {
            EXPECT_EQ(driver.read(handle, buf,
                                  std::min<std::uint32_t>(sizeof buf, count - got.size()), n),
                      FtOk);
            if (n == 0)
                break;
        }
        return got;
    }

    PtyPair pty;
    const QString port = pty.slaveName();
    SerialPortDriver driver{[this] {
        return std::vector<SerialPortEntry>{{port, QByteArray("X-Ray Detector"), {}}};
    }};
    FtHandle handle = 0;
    const QByteArray stream = countingStream(4 << 20);
};

TEST_P(UnreadStream, OldestMebibyteIsKeptAndTheNewestBytesAreLost)
{
    const qsizetype sent = flood();
    EXPECT_LT(sent, stream.size());

    std::uint32_t queued = 0;
    ASSERT_EQ(driver.getQueueStatus(handle, queued), FtOk);
    EXPECT_EQ(queued, 1048576u);
    EXPECT_TRUE(readAll(queued) == stream.left(1048576)) << "the held bytes are not the oldest";

    // What the kernel still held follows on without a gap.
    ASSERT_EQ(driver.getQueueStatus(handle, queued), FtOk);
    ASSERT_GT(queued, 0u);
    EXPECT_TRUE(readAll(queued) == stream.mid(1048576, queued));
}

TEST_P(UnreadStream, DeviceGoneIsNoticedWithAFullBuffer)
{
    flood();
    std::uint32_t queued = 0;
    ASSERT_EQ(driver.getQueueStatus(handle, queued), FtOk);
    pty.unplug();
    EXPECT_NE(driver.getQueueStatus(handle, queued), FtOk);
}

INSTANTIATE_TEST_SUITE_P(Watchers, UnreadStream,
                         ::testing::Values(Watcher::LinkWatch, Watcher::EventLoop),
                         [](const auto& info) {
                             return info.param == Watcher::LinkWatch ? "LinkWatch" : "EventLoop";
                         });

TEST(SerialPortDriver, MissingPortCannotBeOpened)
{
    SerialPortDriver driver([] {
        return std::vector<SerialPortEntry>{{"/dev/quarvel-no-such-tty", "X-Ray Detector", {}}};
    });
    std::uint32_t count = 0;
    driver.listDeviceCount(count);
    ASSERT_EQ(count, 1u);
    FtHandle h = 0;
    EXPECT_NE(driver.openByDescription("X-Ray Detector", h), FtOk);
    EXPECT_NE(driver.openByDescription("Something else", h), FtOk);
    EXPECT_EQ(driver.openHandleCount(), 0);
}

} // namespace
} // namespace quarvel
