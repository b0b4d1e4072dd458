// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "emulated/emulated_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine; a wait that runs out means the bytes
// never reached the program's driver.
constexpr auto Generous = 10s;

} // namespace

EmulatedDetector::EmulatedDetector(Path path, Clock& clock, SimulatorConfig config)
    : path_(path), chip_(Product.toStdString(), Serial.toStdString()), detector_(clock, config)
{
}

EmulatedDetector::~EmulatedDetector()
{
    if (watch_ >= 0)
        ::close(watch_);
}

void EmulatedDetector::plugIn()
{
    if (plugged_)
        return;
    detector_.powerUp();
    chip_.plugIn();
    ++address_;
    if (path_ == Path::Libftdi) {
        testbed_.plugFtdi(chip_, port_, address_);
    } else {
        // umockdev keeps the bus links of a removed tty, so a replug goes to
        // the next port and the next tty number.
        port_ = Port + plugs_;
        tty_ = QStringLiteral("/dev/ttyUSB%1").arg(plugs_);
        master_ = testbed_.plugSerial(chip_, port_, address_, plugs_);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // Opened before the program opens the port exclusively; poll() on it
        // tells when bytes written to the line have reached the tty.
        watch_ = ::open(tty_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        ::tcgetattr(watch_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(watch_, TCSANOW, &tio);
    }
    ++plugs_;
    plugged_ = true;
}

void EmulatedDetector::unplug()
{
    if (!plugged_)
        return;
    plugged_ = false;
    chip_.unplug();
    testbed_.unplug(port_);
    if (watch_ >= 0)
        ::close(watch_);
    watch_ = -1;
    // The tty hangs up as when its USB device goes: reads fail, poll() says
    // POLLHUP.
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

std::optional<termios> EmulatedDetector::lineSettings() const
{
    termios tio{};
    if (watch_ < 0 || ::tcgetattr(watch_, &tio) != 0)
        return std::nullopt;
    return tio;
}

bool EmulatedDetector::awaitHostNoticedUnplug()
{
    const auto deadline = std::chrono::steady_clock::now() + Generous;
    while (hostQueued()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The backend's reader thread notices at its next chip read.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::optional<std::uint32_t> EmulatedDetector::hostQueued()
{
    if (!host_)
        return std::nullopt;
    const std::optional<Host> host = host_();
    if (!host)
        return std::nullopt;
    std::uint32_t queued = 0;
    if (host->driver->getQueueStatus(host->handle, queued) != FtOk)
        return std::nullopt;
    return queued;
}

QByteArray EmulatedDetector::fromHost()
{
    if (!plugged_)
        return {};
    if (path_ == Path::Libftdi)
        return QByteArray::fromStdString(chip_.takeForLine());
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        bytes.append(buf, n);
    }
    return bytes;
}

void EmulatedDetector::toHost(const QByteArray& bytes)
{
    if (path_ == Path::Libftdi) {
        chip_.fromLine(bytes.toStdString());
        return;
    }
    qsizetype taken = 0;
    while (taken < bytes.size()) {
        const ssize_t n =
            ::write(master_, bytes.constData() + taken, static_cast<size_t>(bytes.size() - taken));
        if (n <= 0)
            break;
        taken += n;
    }
    // A tty nobody reads holds only so much; the rest is lost on the line.
    dropped_ += bytes.size() - taken;
}

void EmulatedDetector::pump()
{
    const QByteArray commands = fromHost();
    if (!commands.isEmpty())
        detector_.write(commands);
    const std::uint32_t count = detector_.queued();
    if (count == 0)
        return;
    QByteArray out(static_cast<qsizetype>(count), Qt::Uninitialized);
    detector_.read(out.data(), count);
    if (!plugged_)
        return; // without power the detector sends nothing
    sent_ += out;

    const std::optional<std::uint32_t> before = hostQueued();
    toHost(out);
    if (!before)
        return;
    const std::uint32_t target = *before + count;
    const auto deadline = std::chrono::steady_clock::now() + Generous;
    for (;;) {
        const std::optional<std::uint32_t> now = hostQueued();
        if (!now || *now >= target)
            return;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program's driver holds " << *now << " of " << target << " bytes";
            return;
        }
        if (path_ == Path::Libftdi) {
            chip_.awaitBulkIn(10ms);
        } else {
            pollfd p{watch_, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
}

void PumpClock::wait(std::uint32_t ms)
{
    while (ms > 0) {
        const std::uint32_t step = std::min(ms, StepMs);
        inner_.advance(step);
        ms -= step;
        if (device_)
            device_->pump();
    }
}

} // namespace quarvel
