// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/composite_driver.h"
#include "detector/simulated_detector.h"

#include <memory>
#include <optional>

namespace quarvel {

class ChipQueueDriver;
class LibftdiBus;
class SerialPortDriver;
class SimulatorDriver;

// Every backend of the detector link behind one device list: the kernel
// serial ports, FTDI chips without a kernel driver, and, when asked for, the
// simulated detector (listed last). The main window and quarvel-cli own one.
class DetectorDrivers {
public:
    struct Options {
        bool hardware = true;
        std::optional<SimulatorConfig> simulator;
    };

    DetectorDrivers(Clock& clock, const Options& options);
    ~DetectorDrivers();
    DetectorDrivers(const DetectorDrivers&) = delete;
    DetectorDrivers& operator=(const DetectorDrivers&) = delete;

    FtdiInterface& driver() { return composite_; }
    // The simulated detector with its switches; null without --simulate.
    SimulatorDriver* simulator() { return simulator_.get(); }

private:
    std::unique_ptr<SerialPortDriver> serial_;
    std::unique_ptr<LibftdiBus> ftdiBus_;
    std::unique_ptr<ChipQueueDriver> ftdi_;
    std::unique_ptr<SimulatorDriver> simulator_;
    CompositeDriver composite_;
};

} // namespace quarvel
