#include "detector/serial_port_driver.h"

#include "base/clock.h"
#include "support/scripted_prompts.h"
#include "detector/connection.h"
#include "detector/protocol.h"
#include "detector/simulated_detector.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace quarvel {
namespace {

// The simulated detector on the master side of a pseudo-terminal; the serial
// backend opens the slave side as if it were /dev/ttyUSB0.
class PtyDetector {
public:
    explicit PtyDetector(ManualClock& clock)
        : detector_(clock, SimulatorConfig{SimSource::Fe55, 1500.0, 3, 4})
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slaveName_ = QString::fromLocal8Bit(ptsname(master_));
        // A second descriptor on the slave, never read: poll() on it tells when
        // bytes written on the master have reached the slave's queue.
        watch_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        tcgetattr(watch_, &tio);
        cfmakeraw(&tio);
        tcsetattr(watch_, TCSANOW, &tio);
    }
    ~PtyDetector()
    {
        unplug();
        if (watch_ >= 0)
            ::close(watch_);
    }
    bool ok() const { return master_ >= 0 && watch_ >= 0; }
    QString slaveName() const { return slaveName_; }
    void unplug()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // Carries commands to the detector and its stream to the slave.
    void pump()
    {
        if (master_ < 0)
            return;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            detector_.write(QByteArrayView(buf, n));
        }
        std::uint32_t queued = detector_.queued();
        if (queued == 0)
            return;
        QByteArray out(static_cast<qsizetype>(queued), Qt::Uninitialized);
        detector_.read(out.data(), queued);
        for (qsizetype at = 0; at < out.size();) {
            const ssize_t n = ::write(master_, out.constData() + at, out.size() - at);
            if (n <= 0)
                break;
            at += n;
        }
        // The kernel hands the bytes to the slave asynchronously; wait (with a
        // generous bound) until they are there.
        pollfd p{watch_, POLLIN, 0};
        ::poll(&p, 1, 2000);
    }

private:
    SimulatedDetector detector_;
    int master_ = -1;
    int watch_ = -1;
    QString slaveName_;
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
