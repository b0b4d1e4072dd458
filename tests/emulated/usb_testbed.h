// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Kept free of Qt: GLib's headers and Qt's keywords do not mix.
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;

namespace quarvel {

class Ft232rChip;

// umockdev's testbed for this process: the sysfs tree, the udev data and the
// device nodes that libudev, libusb and Qt see when the test runs under
// umockdev-wrapper. USB devices sit on bus 1 at port `port` (sysfs "1-<port>")
// with the device address `address`, which a real replug changes.
class UsbTestbed {
public:
    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // True when umockdev's preload library is in this process.
    static bool preloaded();

    // The chip with no kernel driver bound: its usbdevfs node answers the
    // host's requests through `chip`.
    void plugFtdi(Ft232rChip& chip, int port, int address);
    // The chip with the kernel's FTDI serial driver bound: the USB device and
    // its ttyUSB<tty> with the properties udev gives it. Returns the master
    // side of the pseudo-terminal that stands for the line.
    int plugSerial(Ft232rChip& chip, int port, int address, int tty);
    // Takes the USB device at `port` (and its tty) away, as udev sees an
    // unplug: the remove event, then sysfs and the nodes are gone. Requests on
    // descriptors still open fail with ENODEV.
    void unplug(int port);

    // For the ioctl handler only.
    bool handleIoctl(void* client);

private:
    struct Node {
        Ft232rChip* chip = nullptr;
        bool present = true;
        bool kernelDriver = false;
    };
    std::string usbDevice(Ft232rChip& chip, int port, int address, bool kernelDriver);
    void attachNode(Ft232rChip& chip, int address, bool kernelDriver);

    _UMockdevTestbed* testbed_ = nullptr;
    _UMockdevIoctlBase* handler_ = nullptr;
    std::mutex m_;
    std::map<std::string, Node> nodes_;        // by device node
    std::map<int, std::string> portNodes_;     // port -> its current usbdevfs node
    std::map<int, std::string> portTtys_;      // port -> its tty node
    std::map<void*, std::vector<void*>> urbs_; // client -> URBs submitted, not reaped
};

} // namespace quarvel
