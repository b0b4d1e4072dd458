// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clock.h"
#include "detector/ftdi_interface.h"
#include "detector/simulated_detector.h"
#include "emulated/ft232r_chip.h"
#include "emulated/usb_testbed.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <termios.h>

namespace quarvel {

// The two ways the program reaches the chip.
enum class Path {
    Libftdi, // no kernel driver: libusb and libftdi1 on the usbdevfs node
    Serial,  // the kernel's FTDI driver: Qt SerialPort on /dev/ttyUSB0
};

// The simulated detector behind an emulated FT232R on one of the two paths.
// The detector runs on the test's manual clock and puts its stream on the
// line at the line rate of that clock; pump() carries the line both ways.
class EmulatedDetector {
public:
    static constexpr int Port = 2;
    static inline const QByteArray Product = QByteArrayLiteral("X-Ray Detector XRD-100");
    static inline const QByteArray Serial = QByteArrayLiteral("XRD00042");

    // Where the program holds the device open, so that pump() can tell when
    // the bytes it sent have arrived; empty while nothing is open.
    struct Host {
        FtdiInterface* driver = nullptr;
        FtHandle handle = 0;
    };
    using HostLookup = std::function<std::optional<Host>()>;

    EmulatedDetector(Path path, Clock& clock, SimulatorConfig config);
    ~EmulatedDetector();

    void setHost(HostLookup lookup) { host_ = std::move(lookup); }

    // Plugs the device in (again: with a new USB address, the detector
    // powered up afresh).
    void plugIn();
    void unplug();
    bool plugged() const { return plugged_; }
    // The tty of the serial path, "/dev/ttyUSB0" after the first plug-in.
    QString tty() const { return tty_; }
    // After an unplug: waits until the program's driver has noticed.
    bool awaitHostNoticedUnplug();

    // Carries what the program wrote to the detector and what the detector
    // sent since the last pump to the host, and waits until the program's
    // driver holds it.
    void pump();

    SimulatedDetector& detector() { return detector_; }
    Ft232rChip& chip() { return chip_; }
    // Everything the detector put on the line since the test began.
    const QByteArray& sent() const { return sent_; }
    // The serial settings of the tty, on the serial path.
    std::optional<termios> lineSettings() const;
    // Bytes the line could not carry to the host (nobody had the port open
    // and its buffer was full).
    qint64 dropped() const { return dropped_; }

private:
    void toHost(const QByteArray& bytes);
    QByteArray fromHost();
    std::optional<std::uint32_t> hostQueued();

    Path path_;
    UsbTestbed testbed_;
    Ft232rChip chip_;
    SimulatedDetector detector_;
    HostLookup host_;
    bool plugged_ = false;
    int address_ = 4;
    int port_ = Port;
    int plugs_ = 0;
    QString tty_;
    int master_ = -1; // the tty's line, on the serial path
    int watch_ = -1;  // a second descriptor on the tty, never read
    QByteArray sent_;
    qint64 dropped_ = 0;
};

// The test's manual clock whose waits keep the line moving: the program's
// busy waits (the version read, the firmware replies) run on it.
class PumpClock final : public Clock {
public:
    static constexpr std::uint32_t StepMs = 100;

    PumpClock(ManualClock& inner) : inner_(inner) {}
    void attach(EmulatedDetector& device) { device_ = &device; }

    std::uint32_t tickCount() const override { return inner_.tickCount(); }
    QDateTime now() const override { return inner_.now(); }
    void wait(std::uint32_t ms) override;

private:
    ManualClock& inner_;
    EmulatedDetector* device_ = nullptr;
};

} // namespace quarvel
