// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/libftdi_bus.h"

#include <QFile>
#include <QFileInfo>

#include <ftdi.h>
#include <libusb.h>

#include <optional>

namespace quarvel {

namespace {

class LibftdiChip final : public UsbSerialChip {
public:
    explicit LibftdiChip(ftdi_context* context) : context_(context) {}
    ~LibftdiChip() override
    {
        ftdi_usb_close(context_);
        ftdi_free(context_);
    }
    LibftdiChip(const LibftdiChip&) = delete;
    LibftdiChip& operator=(const LibftdiChip&) = delete;

    bool setBaudRate(std::uint32_t baud) override
    {
        return ftdi_set_baudrate(context_, static_cast<int>(baud)) == 0;
    }
    bool setLineProperties(std::uint8_t wordLength, std::uint8_t stopBits,
                           std::uint8_t parity) override
    {
        const auto bits = wordLength == 7 ? BITS_7 : BITS_8;
        const auto stop = stopBits == 2 ? STOP_BIT_2 : stopBits == 1 ? STOP_BIT_15 : STOP_BIT_1;
        const auto par = static_cast<ftdi_parity_type>(parity <= 4 ? parity : 0);
        return ftdi_set_line_property(context_, bits, stop, par) == 0;
    }
    bool purgeReceive() override { return ftdi_tciflush(context_) == 0; }
    bool purgeTransmit() override { return ftdi_tcoflush(context_) == 0; }
    bool write(const char* data, std::uint32_t size) override
    {
        const int n = ftdi_write_data(context_, reinterpret_cast<const unsigned char*>(data),
                                      static_cast<int>(size));
        return n == static_cast<int>(size);
    }
    int readAvailable(char* buffer, int capacity) override
    {
        const int n = ftdi_read_data(context_, reinterpret_cast<unsigned char*>(buffer), capacity);
        return n < 0 ? -1 : n;
    }

private:
    ftdi_context* context_;
};

QByteArray stringDescriptor(libusb_device_handle* handle, std::uint8_t index)
{
    if (index == 0)
        return {};
    unsigned char text[256] = {};
    const int n = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text - 1);
    return n > 0 ? QByteArray(reinterpret_cast<const char*>(text), n) : QByteArray();
}

// The bus path as the kernel names the device in sysfs ("1-1.4"), so that a
// chip seen by both backends has one identity.
QString busPath(libusb_device* dev)
{
    std::uint8_t ports[8] = {};
    const int n = libusb_get_port_numbers(dev, ports, sizeof ports);
    QString path = QString::number(libusb_get_bus_number(dev)) + QLatin1Char('-');
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            path += QLatin1Char('.');
        path += QString::number(ports[i]);
    }
    return QStringLiteral("usb:") + path;
}

// Without permission on the device file libusb cannot read the product string,
// but sysfs shows it to everyone, so the user can still be told which detector
// is out of reach. A chip whose serial interface the kernel driver holds
// belongs to the serial backend.
std::optional<UsbSerialChipEntry> deniedEntry(libusb_device* dev)
{
    constexpr qint64 MaxProductBytes = 256;
    const QString identity = busPath(dev);
    const QString sysfs = QStringLiteral("/sys/bus/usb/devices/") + identity.mid(4);
    if (QFileInfo::exists(sysfs + QStringLiteral(":1.0/driver")))
        return std::nullopt;
    QFile file(sysfs + QStringLiteral("/product"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray product = file.read(MaxProductBytes);
    if (product.endsWith('\n'))
        product.chop(1);
    const QString node = QString::asprintf("/dev/bus/usb/%03d/%03d", libusb_get_bus_number(dev),
                                           libusb_get_device_address(dev));
    return UsbSerialChipEntry{product, identity, node};
}

} // namespace

// libusb starts its event thread and a hotplug monitor when it is opened;
// that waits for the first look for a detector, not the window's start.
LibftdiBus::LibftdiBus() = default;

LibftdiBus::~LibftdiBus()
{
    freeList();
    if (context_)
        ftdi_free(context_);
}

void LibftdiBus::freeList()
{
    if (devices_)
        ftdi_list_free(&devices_);
    devices_ = nullptr;
    listed_.clear();
}

std::vector<UsbSerialChipEntry> LibftdiBus::list()
{
    freeList();
    std::vector<UsbSerialChipEntry> entries;
    if (!contextTried_) {
        contextTried_ = true;
        context_ = ftdi_new();
    }
    if (!context_ || ftdi_usb_find_all(context_, &devices_, 0, 0) < 0)
        return entries;
    for (ftdi_device_list* d = devices_; d; d = d->next) {
        libusb_device_handle* handle = nullptr;
        const int opened = libusb_open(d->dev, &handle);
        if (opened == LIBUSB_ERROR_ACCESS) {
            if (std::optional<UsbSerialChipEntry> entry = deniedEntry(d->dev)) {
                entries.push_back(*entry);
                listed_.push_back(d->dev);
            }
            continue;
        }
        if (opened != 0)
            continue;
        libusb_device_descriptor descriptor{};
        const bool claimedByKernel = libusb_kernel_driver_active(handle, 0) == 1;
        if (!claimedByKernel && libusb_get_device_descriptor(d->dev, &descriptor) == 0) {
            entries.push_back({stringDescriptor(handle, descriptor.iProduct), busPath(d->dev)});
            listed_.push_back(d->dev);
        }
        libusb_close(handle);
    }
    return entries;
}

std::unique_ptr<UsbSerialChip> LibftdiBus::open(std::size_t index)
{
    if (index >= listed_.size())
        return nullptr;
    ftdi_context* chip = ftdi_new();
    if (!chip)
        return nullptr;
    chip->module_detach_mode = DONT_DETACH_SIO_MODULE;
    if (ftdi_usb_open_dev(chip, static_cast<libusb_device*>(listed_[index])) != 0) {
        ftdi_free(chip);
        return nullptr;
    }
    // Short latency and read timeout: a read returns what the chip holds
    // instead of waiting for a full transfer, so the reader finds an empty
    // chip within a few milliseconds and a close waits for no more than that.
    ftdi_set_latency_timer(chip, 2);
    chip->usb_read_timeout = 50;
    chip->usb_write_timeout = 1000;
    return std::make_unique<LibftdiChip>(chip);
}

} // namespace quarvel
