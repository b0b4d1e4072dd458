// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/link_messages.h"

namespace quarvel {

// Gives the fixed text of each numbered link error, with "\r" between the number and the sentence,
// and builds the access-denied message on top of the Error 07 text, adding which device file
// refused and how to gain access. The lost-link text stands apart and has no number.
QString linkMessage(LinkError error)
{
    switch (error) {
    case LinkError::E07:
        return QStringLiteral("Error 07:\rFailed to initialize communication channel!");
    case LinkError::E08:
        return QStringLiteral("Error 08:\rUnknown firmware version of the detector!");
    case LinkError::E09:
        return QStringLiteral("Error 09:\rConnection to detector failed!");
    case LinkError::E11:
        return QStringLiteral("Error 11:\rFailed to start detector operation!");
    case LinkError::E12:
        return QStringLiteral("Error 12:\rFailed to reset detector!");
    case LinkError::E13:
        return QStringLiteral("Error 13:\rConnection to detector failed at start!");
    case LinkError::E14:
        return QStringLiteral("Error 14:\rData error!");
    case LinkError::E15:
        return QStringLiteral("Error 15:\rUnknown reply!");
    case LinkError::E16:
        return QStringLiteral("Error 16:\rErase memory failed!");
    case LinkError::E17:
        return QStringLiteral("Error 17:\rInitiating erase failed!");
    }
    // Reached only for a value outside the listed enumerators; the result is then an empty string.
    return {};
}

QString accessDeniedMessage(const QString& deviceNode)
{
    // The raw USB device only ever gets its access from the rule, and udev
    // applies a new rule to a device only when it appears; the serial device
    // can also be reached through the dialout group.
    const bool usbDevice = deviceNode.startsWith(QStringLiteral("/dev/bus/usb/"));
    // An empty node becomes "the detector", a raw USB node such as /dev/bus/usb/001/004 gets the
    // words "the USB device" before it, and any other node, for example a serial device file, is
    // named as it is.
    const QString device = deviceNode.isEmpty() ? QStringLiteral("the detector")
                           : usbDevice          ? QStringLiteral("the USB device ") + deviceNode
                                                : deviceNode;
    const QString rule =
        QStringLiteral("Install the Quarvel package, whose udev rule %1 gives the user logged "
                       "in at this computer access to the detector")
            .arg(QLatin1String(DetectorUdevRule));
    // Only the serial device file can also be reached through the dialout group; the raw USB
    // device needs the replug so that udev applies the rule.
    const QString remedy =
        usbDevice ? rule + QStringLiteral(", then unplug the detector and plug it in again.")
                  : rule + QStringLiteral(", or add your user to the group \"dialout\" "
                                          "(sudo adduser $USER dialout) and log in again.");
    return linkMessage(LinkError::E07) + QStringLiteral("\r\rYou have no permission to open ") +
           device + QStringLiteral(".\r") + remedy;
}

QString linkLostMessage()
{
    return QStringLiteral("Connection to the detector is lost! Measurement stopped.");
}

} // namespace quarvel
