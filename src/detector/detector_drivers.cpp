// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/detector_drivers.h"

#include "detector/chip_queue_driver.h"
#include "detector/libftdi_bus.h"
#include "detector/serial_port_driver.h"
#include "detector/simulator_driver.h"

namespace quarvel {

DetectorDrivers::DetectorDrivers(Clock& clock, const Options& options)
{
    // Serial comes before libftdi, so a device both report under one identity is listed through
    // the serial port; ftdiBus_ is built before the driver that refers to it.
    if (options.hardware) {
        serial_ = std::make_unique<SerialPortDriver>();
        ftdiBus_ = std::make_unique<LibftdiBus>();
        ftdi_ = std::make_unique<ChipQueueDriver>(*ftdiBus_);
        composite_.addBackend(*serial_);
        composite_.addBackend(*ftdi_);
    }
    if (options.simulator) {
        simulator_ = std::make_unique<SimulatorDriver>(clock, *options.simulator);
        composite_.addBackend(*simulator_);
    }
}

// composite_, declared last, is destroyed before the backends it points to.
DetectorDrivers::~DetectorDrivers() = default;

} // namespace quarvel
