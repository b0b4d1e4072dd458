// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/chip_queue_driver.h"

struct ftdi_context;
struct ftdi_device_list;

namespace quarvel {

// FTDI chips that no kernel driver has claimed, reached through libftdi1.
// Chips bound to the kernel's serial driver are left to the serial backend:
// they are neither listed nor detached here.
class LibftdiBus final : public UsbSerialBus {
public:
    LibftdiBus();
    ~LibftdiBus() override;
    LibftdiBus(const LibftdiBus&) = delete;
    LibftdiBus& operator=(const LibftdiBus&) = delete;

    std::vector<UsbSerialChipEntry> list() override;
    std::unique_ptr<UsbSerialChip> open(std::size_t index) override;

private:
    void freeList();

    ftdi_context* context_ = nullptr;
    bool contextTried_ = false;
    ftdi_device_list* devices_ = nullptr;
    std::vector<void*> listed_; // libusb_device*, one per entry of the last list()
};

} // namespace quarvel
