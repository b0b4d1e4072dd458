// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"
#include "detector/chip_queue_driver.h"
#include "detector/composite_driver.h"
#include "detector/connection.h"
#include "detector/simulator_driver.h"
#include "faulty_driver.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// The exact text every failed open in this file has to start with; in the permission cases the
// advice follows it after two carriage returns.
const QString kError07 = QStringLiteral("Error 07:\rFailed to initialize communication channel!");

// A detector that is attached but whose device file this user may not open,
// reached, as in the program, through the composite of all backends.
struct DeniedRig {
    // The members are built in declaration order, so clock and prompts exist before sim and
    // connection take references to them. faulty wraps sim and is the composite's only backend.
    explicit DeniedRig(const QString& node)
        : sim(clock, SimulatorConfig{SimSource::Fe55, 1500.0, 3, 5}), faulty(sim),
          connection(composite, clock, prompts)
    {
        // Only the "denied" failure is injected. The node is the path the driver reports as
        // refused, and an empty node covers the case where no path is known.
        faulty.failing = {"denied"};
        faulty.deniedNode = node;
        composite.addBackend(faulty);
    }
    ManualClock clock;
    ScriptedPrompts prompts;
    SimulatorDriver sim;
    FaultyDriver faulty;
    CompositeDriver composite;
    DetectorConnection connection;
};

// Each case gives the node the driver reports as denied, the phrases the message must contain, and
// the phrases it must not contain.
TEST(DeviceAccess, PermissionDeniedKeepsError07AndNamesTheFix)
{
    struct Case {
        QString node;
        std::vector<QString> says;
        std::vector<QString> neverSays;
    };
    // A tty node gets the "dialout" group advice and "log in again". A USB bus node gets the
    // unplug advice and no group. No node gets general text that names both the rule and the
    // group.
    const std::vector<Case> cases = {
        {QStringLiteral("/dev/ttyUSB0"),
         {QStringLiteral("You have no permission to open /dev/ttyUSB0."),
          QStringLiteral("udev rule 70-quarvel-detector.rules"), QStringLiteral("\"dialout\""),
          QStringLiteral("log in again")},
         {QStringLiteral("unplug")}},
        // libftdi1 opens the USB device itself: only the rule helps, and only
        // once the device appears again.
        {QStringLiteral("/dev/bus/usb/001/004"),
         {QStringLiteral("You have no permission to open the USB device /dev/bus/usb/001/004."),
          QStringLiteral("udev rule 70-quarvel-detector.rules"),
          QStringLiteral("unplug the detector and plug it in again")},
         {QStringLiteral("dialout")}},
        {QString(),
         {QStringLiteral("You have no permission to open the detector."),
          QStringLiteral("70-quarvel-detector.rules"), QStringLiteral("dialout")},
         {}},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so prompts from earlier cases never add to the count checked
        // below.
        DeniedRig rig(c.node);
        // One pass of the connect timer makes one connection attempt, which fails on open.
        rig.connection.tmConnectTimer();

        const auto& shown = rig.prompts.shown();
        ASSERT_EQ(shown.size(), 1u) << c.node.toStdString();
        const QString text = shown[0].text;
        // The advice is appended to the standard error text, not put in its place.
        EXPECT_TRUE(text.startsWith(kError07 + QStringLiteral("\r\r"))) << text.toStdString();
        for (const QString& s : c.says)
            EXPECT_TRUE(text.contains(s)) << text.toStdString() << "\nlacks " << s.toStdString();
        for (const QString& s : c.neverSays)
            EXPECT_FALSE(text.contains(s)) << text.toStdString();
        // A refused device leaves the connection neither connected nor holding a device.
        EXPECT_FALSE(rig.connection.detectorConnected());
        EXPECT_FALSE(rig.connection.hasDevice());
    }
}

TEST(DeviceAccess, OtherOpenFailuresStayBareError07)
{
    DeniedRig rig(QStringLiteral("/dev/ttyUSB0"));
    // Replacing the failing set drops "denied", so the open fails in a way that is not a
    // permission problem.
    rig.faulty.failing = {"open"};
    rig.connection.tmConnectTimer();
    ASSERT_EQ(rig.prompts.shown().size(), 1u);
    // Equality, not a prefix check: no advice is appended to other failures.
    EXPECT_EQ(rig.prompts.shown()[0].text, kError07);
}

TEST(DeviceAccess, ChipListedWithoutAccessIsReportedNotOpened)
{
    // Only the second listed chip carries a device node as its third field. The driver reports
    // that node as denied without calling open.
    struct Bus final : UsbSerialBus {
        int opens = 0;
        std::vector<UsbSerialChipEntry> list() override
        {
            return {{"FT232R USB UART", QStringLiteral("usb:1-2")},
                    {"X-Ray Detector", QStringLiteral("usb:1-3"),
                     QStringLiteral("/dev/bus/usb/001/007")}};
        }
        std::unique_ptr<UsbSerialChip> open(std::size_t) override
        {
            // The count shows whether the driver ever tried to open a chip. It returns no chip, so
            // any open fails.
            ++opens;
            return nullptr;
        }
    } bus;
    ChipQueueDriver driver(bus);
    std::uint32_t count = 0;
    ASSERT_EQ(driver.listDeviceCount(count), FtOk);
    ASSERT_EQ(count, 2u);
    QByteArray description;
    ASSERT_EQ(driver.listDeviceDescription(1, description), FtOk);
    EXPECT_EQ(description, QByteArray("X-Ray Detector"));

    FtHandle handle = 0;
    EXPECT_EQ(driver.openByDescription("X-Ray Detector", handle), FtAccessDenied);
    // On refusal the handle stays 0.
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(driver.deniedDeviceNode(), QStringLiteral("/dev/bus/usb/001/007"));
    // The denied chip is refused from its listing alone, so open is never called.
    EXPECT_EQ(bus.opens, 0);
    // A chip that is merely unopenable is no permission problem.
    EXPECT_EQ(driver.openByDescription("FT232R USB UART", handle), FtDeviceNotOpened);
}

} // namespace
} // namespace quarvel
