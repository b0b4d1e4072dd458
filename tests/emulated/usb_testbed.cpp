// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb_testbed.h"

#include "ft232r_chip.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quarvel {

namespace {

// Device, configuration, interface and the two bulk endpoints of an FT232R,
// as sysfs shows them in the "descriptors" attribute.
constexpr const char* DescriptorsHex = "12010002000000080304016000060102030109022000010100a02d"
                                       "0904000002ffffff020705810240000007050202400000";

// Zero-pads to the three digits the node names use: address 5 gives "005", so the node path reads
// "/dev/bus/usb/001/005". Values of four or more digits simply come out wider.
std::string dec3(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

// What udev's encoders make of a USB string: "_" for blanks in ID_MODEL,
// "\x20" in the _ENC form.
std::string underscored(std::string s)
{
    // Only the blank character is replaced. A product "A B" becomes "A_B", and every other
    // character passes through unchanged.
    for (char& c : s)
        if (c == ' ')
            c = '_';
    return s;
}

// Each blank turns into the four characters backslash, x, 2, 0, so "A B" becomes "A\x20B" here,
// while underscored gives "A_B".
std::string encoded(const std::string& s)
{
    std::string out;
    for (const char c : s)
        out += c == ' ' ? std::string("\\x20") : std::string(1, c);
    return out;
}

// Trampoline for the "handle-ioctl" signal. self is the UsbTestbed the constructor registered, and
// the result is false only when handleIoctl finds no entry for the device node.
gboolean onHandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    return static_cast<UsbTestbed*>(self)->handleIoctl(client) ? TRUE : FALSE;
}

// result and errno are what the client's ioctl call sees: (-1, ENODEV) makes it fail with ENODEV,
// and (0, 0) makes it return 0.
void complete(UMockdevIoctlClient* client, long result, int error)
{
    umockdev_ioctl_client_complete(client, result, error);
}

} // namespace

UsbTestbed::UsbTestbed() : testbed_(umockdev_testbed_new()), handler_(umockdev_ioctl_base_new())
{
    // The handler gets this as user data, so the object must not move while handler_ lives; the
    // header deletes copying.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onHandleIoctl), this);
}

UsbTestbed::~UsbTestbed()
{
    g_object_unref(testbed_);
    g_object_unref(handler_);
    // URBs that were submitted but never reaped still hold the reference handleIoctl kept when it
    // queued them, and they are released here.
    for (auto& [client, urbs] : urbs_)
        for (void* urb : urbs)
            g_object_unref(urb);
}

// The library name may sit anywhere in LD_PRELOAD: alone, in a list or inside a full path. An
// unset variable gives false.
bool UsbTestbed::preloaded()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload") != nullptr;
}

// Builds umockdev's text record for the bare USB device. P is the sysfs path, N the node under
// /dev, E the udev properties, A the sysfs attributes and H a binary attribute in hex. Port 2 and
// address 7 give ".../usb1/1-2" and "bus/usb/001/007". It also registers the node with the ioctl
// handler, so callers add the record only after calling it.
std::string UsbTestbed::usbDevice(Ft232rChip& chip, int port, int address, bool kernelDriver)
{
    const std::string path = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
    const std::string node = "bus/usb/001/" + dec3(address);
    std::string record = "P: " + path + "\nN: " + node + "\n";
    record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
    record += "E: DEVNAME=/dev/" + node + "\nE: BUSNUM=001\nE: DEVNUM=" + dec3(address) + "\n";
    record += "E: PRODUCT=403/6001/600\nE: TYPE=0/0/0\n";
    record +=
        "E: ID_VENDOR_ID=0403\nE: ID_MODEL_ID=6001\nE: ID_MODEL=" + underscored(chip.product()) +
        "\nE: ID_SERIAL_SHORT=" + chip.serial() + "\n";
    // The escaped \n gives each attribute value the trailing newline a sysfs file ends with.
    // busnum stays 1 because every device here sits on bus 1.
    record += "A: busnum=1\\n\nA: devnum=" + std::to_string(address) + "\\n\n";
    record += "A: devpath=" + std::to_string(port) + "\\n\n";
    record += "A: idVendor=0403\\n\nA: idProduct=6001\\n\nA: bcdDevice=0600\\n\n";
    // The blank in "bNumInterfaces= 1" belongs to the value, because sysfs pads this number to two
    // characters.
    record += "A: bConfigurationValue=1\\n\nA: bNumInterfaces= 1\\n\nA: speed=12\\n\n";
    record += "A: manufacturer=FTDI\\n\nA: product=" + chip.product() + "\\n\n";
    record += "A: serial=" + chip.serial() + "\\n\n";
    record += std::string("H: descriptors=") + DescriptorsHex + "\n";
    // Done inside the record builder, so plugFtdi and plugSerial both have the handler attached
    // before umockdev_testbed_add_from_string creates the node.
    attachNode(chip, address, kernelDriver);
    return record;
}

void UsbTestbed::attachNode(Ft232rChip& chip, int address, bool kernelDriver)
{
    const std::string node = "/dev/bus/usb/001/" + dec3(address);
    {
        // The entry is replaced, not merged. Plugging a chip again at an address used before
        // resets present to true and takes the new chip and kernelDriver.
        const std::lock_guard lock(m_);
        nodes_[node] = Node{&chip, true, kernelDriver};
    }
    // Before the device appears, so that an open that follows its add event
    // finds the handler.
    if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), handler_, nullptr))
        throw std::runtime_error("umockdev cannot emulate " + node);
}

// Without kernelDriver, CLAIMINTERFACE on this node succeeds and GETDRIVER fails with ENODATA.
void UsbTestbed::plugFtdi(Ft232rChip& chip, int port, int address)
{
    const std::string record = usbDevice(chip, port, address, false);
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        // The message is copied into a std::string before g_clear_error frees the GError, so the
        // exception text stays valid.
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("umockdev refused the USB device: " + why);
    }
    const std::lock_guard lock(m_);
    // Recorded only after umockdev accepted the device; unplug looks the node up here.
    portNodes_[port] = "/dev/bus/usb/001/" + dec3(address);
}

// Adds four records in one string, separated by blank lines: the USB device, its interface
// "1-<port>:1.0" bound to ftdi_sio, the usb-serial port ttyUSB<tty>, and the tty class device
// whose node is /dev/ttyUSB<tty>. Port 3 gives the interface ".../1-3/1-3:1.0". With kernelDriver
// set, GETDRIVER answers "ftdi_sio" and CLAIMINTERFACE fails with EBUSY.
int UsbTestbed::plugSerial(Ft232rChip& chip, int port, int address, int tty)
{
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
    const std::string iface = usb + "/1-" + std::to_string(port) + ":1.0";
    const std::string name = "ttyUSB" + std::to_string(tty);
    std::string records = usbDevice(chip, port, address, true) + "\n";
    records += "P: " + iface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n";
    records += "E: DRIVER=ftdi_sio\nE: PRODUCT=403/6001/600\nE: INTERFACE=255/255/255\n";
    records += "A: bInterfaceNumber=00\\n\nA: bInterfaceClass=ff\\n\n";
    records += "A: interface=" + chip.product() + "\\n\n\n";
    records += "P: " + iface + "/" + name + "\nE: SUBSYSTEM=usb-serial\nE: DRIVER=ftdi_sio\n";
    records += "A: port_number=0\\n\n\n";
    records += "P: " + iface + "/" + name + "/tty/" + name + "\nN: " + name + "\n";
    // From ".../1-3:1.0/ttyUSB0/tty/ttyUSB0" the link climbs three levels to ".../1-3:1.0" and
    // then enters "ttyUSB0", the usb-serial port record above.
    records += "L: device=../../../" + name + "\n";
    records += "E: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name +
               "\nE: MAJOR=188\nE: MINOR=" + std::to_string(tty) + "\n";
    // What udev's usb_id builtin and the hardware database give an FTDI port.
    const std::string model = underscored(chip.product());
    // Product "A B" with serial "S1" gives "FTDI_A_B_S1" here and the by-id link
    // "usb-FTDI_A_B_S1-if00-port0" below.
    const std::string serial = "FTDI_" + model + "_" + chip.serial();
    records += "E: ID_BUS=usb\nE: ID_VENDOR=FTDI\nE: ID_VENDOR_ENC=FTDI\nE: ID_VENDOR_ID=0403\n";
    records += "E: ID_MODEL=" + model + "\nE: ID_MODEL_ENC=" + encoded(chip.product()) + "\n";
    records += "E: ID_MODEL_ID=6001\nE: ID_REVISION=0600\nE: ID_SERIAL=" + serial + "\n";
    records += "E: ID_SERIAL_SHORT=" + chip.serial() + "\nE: ID_TYPE=generic\n";
    records += "E: ID_USB_VENDOR=FTDI\nE: ID_USB_VENDOR_ID=0403\nE: ID_USB_MODEL=" + model + "\n";
    records += "E: ID_USB_MODEL_ENC=" + encoded(chip.product()) + "\nE: ID_USB_MODEL_ID=6001\n";
    records += "E: ID_USB_SERIAL=" + serial + "\nE: ID_USB_SERIAL_SHORT=" + chip.serial() + "\n";
    records += "E: ID_USB_INTERFACES=:ffffff:\nE: ID_USB_INTERFACE_NUM=00\n";
    // Port 3 gives "pci-0000:00:14.0-usb-0:3:1.0", which uses the same PCI path as the sysfs
    // records.
    records +=
        "E: ID_USB_DRIVER=ftdi_sio\nE: ID_PATH=pci-0000:00:14.0-usb-0:" + std::to_string(port) +
        ":1.0\n";
    records += "E: ID_VENDOR_FROM_DATABASE=Future Technology Devices International, Ltd\n";
    records += "E: ID_MODEL_FROM_DATABASE=FT232 Serial (UART) IC\n";
    records += "E: DEVLINKS=/dev/serial/by-id/usb-" + serial + "-if00-port0\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, records.c_str(), &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("umockdev refused the serial device: " + why);
    }
    const std::lock_guard lock(m_);
    portNodes_[port] = "/dev/bus/usb/001/" + dec3(address);
    portTtys_[port] = "/dev/" + name;
    return umockdev_testbed_get_dev_fd(testbed_, ("/dev/" + name).c_str());
}

// The Node stays in nodes_ with present set to false, so descriptors still open keep finding it.
// Their requests then fail with ENODEV, except reaps, which first hand out URBs already queued.
// The remove uevent goes out before the device leaves the testbed, so listeners get the event
// while the device is still there.
void UsbTestbed::unplug(int port)
{
    std::string node;
    {
        const std::lock_guard lock(m_);
        node = portNodes_[port];
        nodes_[node].present = false;
        portNodes_.erase(port);
        portTtys_.erase(port);
    }
    const std::string sys = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
    umockdev_testbed_uevent(testbed_, sys.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, sys.c_str());
}

// The Node is copied out under m_ and the lock is dropped, so chip calls run unlocked. A node that
// was never attached gives false. A device counts as gone once it is unplugged or once its chip
// reports it is no longer attached.
bool UsbTestbed::handleIoctl(void* c)
{
    auto* client = static_cast<UMockdevIoctlClient*>(c);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    Node node;
    {
        const std::lock_guard lock(m_);
        const auto it = nodes_.find(umockdev_ioctl_client_get_devnode(client));
        if (it == nodes_.end())
            return false;
        node = it->second;
    }
    const bool gone = !node.present || !node.chip->attached();

    // Handled before the gone check, so URBs that completed before an unplug can still be reaped.
    // Neither form blocks: the oldest queued URB comes back first. An empty queue answers EAGAIN,
    // or ENODEV once the device is gone.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        UMockdevIoctlData* urb = nullptr;
        {
            const std::lock_guard lock(m_);
            auto& waiting = urbs_[client];
            if (!waiting.empty()) {
                urb = static_cast<UMockdevIoctlData*>(waiting.front());
                waiting.erase(waiting.begin());
            }
        }
        if (!urb) {
            complete(client, -1, gone ? ENODEV : EAGAIN);
            return true;
        }
        // The argument points to the client's pointer variable. set_ptr stores the queued URB
        // block there, so the client reads back the address of the URB it submitted. The slot and
        // the queue's reference on the URB are released afterwards.
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(slot, 0, urb);
        complete(client, 0, 0);
        g_object_unref(slot);
        g_object_unref(urb);
        return true;
    }
    if (gone) {
        complete(client, -1, ENODEV);
        return true;
    }

    switch (request) {
    // Only these two flags are set in the client's 32-bit word; every other capability bit reads
    // as clear.
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
        *reinterpret_cast<guint32*>(caps->data) =
            USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        complete(client, 0, 0);
        g_object_unref(caps);
        return true;
    }
    case USBDEVFS_GETDRIVER: {
        // Only nodes plugged by plugSerial have a kernel driver, and only for them is "ftdi_sio"
        // copied out.
        if (!node.kernelDriver) {
            complete(client, -1, ENODATA);
            return true;
        }
        UMockdevIoctlData* d =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
        auto* driver = reinterpret_cast<usbdevfs_getdriver*>(d->data);
        std::strcpy(driver->driver, "ftdi_sio");
        complete(client, 0, 0);
        g_object_unref(d);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
        // While ftdi_sio is bound, claiming fails with EBUSY; on plugFtdi nodes it succeeds.
        complete(client, node.kernelDriver ? -1 : 0, node.kernelDriver ? EBUSY : 0);
        return true;
    case USBDEVFS_RELEASEINTERFACE:
    // These requests change nothing the emulation tracks, so they succeed without effect.
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
        complete(client, 0, 0);
        return true;
    case USBDEVFS_DISCARDURB:
        // Every URB is complete as soon as it is submitted; the kernel answers
        // a discard of a complete URB so.
        complete(client, -1, EINVAL);
        return true;
    case USBDEVFS_SUBMITURB:
        break;
    default:
        // Any other request fails with ENOTTY, the error ioctl gives for a request a device does
        // not know.
        complete(client, -1, ENOTTY);
        return true;
    }

    // Resolves the client's usbdevfs_urb, then the buffer its buffer field points to,
    // buffer_length bytes long. With a length of zero or less no buffer is resolved and bytes
    // stays null.
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    UMockdevIoctlData* buffer = nullptr;
    if (urb->buffer_length > 0)
        buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                             static_cast<gsize>(urb->buffer_length), nullptr);
    auto* bytes = buffer ? buffer->data : nullptr;
    // Stays -EINVAL for control URBs shorter than 8 bytes and for any type or endpoint the three
    // branches do not take.
    int result = -EINVAL;
    // A control buffer starts with the 8-byte setup packet in little-endian fields, with the data
    // after it; bytes 2 and 3 holding 0x34, 0x12 give value 0x1234. The data length is the smaller
    // of wLength and the room left: wLength 64 in a 40-byte buffer gives 32.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && bytes && urb->buffer_length >= 8) {
        const std::uint8_t requestType = bytes[0];
        const std::uint16_t value = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
        const std::uint16_t index = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
        const auto length = static_cast<std::uint16_t>(
            std::min<int>(bytes[6] | bytes[7] << 8, urb->buffer_length - 8));
        result = node.chip->control(requestType, bytes[1], value, index, bytes + 8, length);
        // For host-to-device requests (bit 0x80 clear), success reports the whole data length as
        // transferred, whatever non-negative count the chip returned.
        if (result >= 0 && !(requestType & 0x80))
            result = length;
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x81) {
        result = node.chip->bulkIn(bytes, urb->buffer_length);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x02) {
        result = node.chip->bulkOut(bytes, urb->buffer_length);
    }
    // A negative result becomes the URB status with nothing transferred. Otherwise the status is 0
    // and the count goes back: bulkIn returning 12 gives actual_length 12.
    urb->status = result < 0 ? result : 0;
    urb->actual_length = result < 0 ? 0 : result;
    // A chip answering -ENODEV fails the submit itself, and the URB is never queued, so its block
    // is released here rather than on a reap.
    if (result == -ENODEV) {
        complete(client, -1, ENODEV);
        if (buffer)
            g_object_unref(buffer);
        g_object_unref(urbData);
        return true;
    }
    {
        // The queue keeps urbData's reference until a reap hands it out or the destructor releases
        // it; only the buffer's reference is dropped now.
        const std::lock_guard lock(m_);
        urbs_[client].push_back(urbData);
    }
    complete(client, 0, 0);
    if (buffer)
        g_object_unref(buffer);
    return true;
}

} // namespace quarvel
