// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/protocol.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace quarvel {

inline constexpr int FirmwarePageCount = 20;
inline constexpr int FirmwareConfigCount = 6;
// Each page of 64 words covers 0x80 program addresses: two per word.
inline constexpr std::uint32_t FirmwarePageSpan = 0x80;

inline constexpr std::array<std::uint32_t, FirmwarePageCount> FirmwarePageAddresses = {
    0x000, 0x080, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380, 0x800, 0x880,
    0x900, 0x980, 0xA00, 0xA80, 0xB00, 0xB80, 0xC00, 0xC80, 0xD00, 0xD80};
inline constexpr std::array<std::uint32_t, FirmwareConfigCount> FirmwareConfigAddresses = {
    0xF80000, 0xF80004, 0xF80006, 0xF80008, 0xF8000A, 0xF8000C};

struct FirmwarePage {
    std::uint64_t address = 0;
    std::array<std::uint64_t, PageWords> words{};

    bool operator==(const FirmwarePage&) const = default;
};

// What the update writes into the detector, in the order it is written.
struct FirmwareImage {
    std::array<FirmwarePage, FirmwarePageCount> pages{};
    std::array<std::uint32_t, FirmwareConfigCount> configAddresses{};
    std::array<std::uint32_t, FirmwareConfigCount> configValues{};

    bool operator==(const FirmwareImage&) const = default;
};

// A made-up image in the detector's page layout. It is no firmware: only the
// simulated detector takes it, so that the update can be shown and tested
// without hardware.
FirmwareImage TestFirmwareImage();

// Reads a firmware file in Intel HEX as Microchip's tools write one for the
// detector's controller: the word at program address a is the four bytes at
// byte address 2a, low byte first. The file must give every word of the 20
// pages and the 6 configuration words and nothing else.
struct FirmwareFileResult {
    std::optional<FirmwareImage> image;
    QString problem; // why there is no image
};
FirmwareFileResult FirmwareImageFromIntelHex(QByteArrayView text);

// The firmware file installed with the program.
inline const QString FirmwareFileName = QStringLiteral("detector-firmware-v3.hex");
// Where an installed firmware file is looked for, first match wins: the
// "firmware" folder next to the executable, then <prefix>/share/quarvel/firmware
// and the system's data folders. Needs a QCoreApplication.
QStringList DefaultFirmwareFolders();

struct InstalledFirmware {
    std::optional<FirmwareImage> image;
    QString path;    // the file read, empty when none was found
    QString problem; // a message for the user when there is no image
};
InstalledFirmware LoadInstalledFirmware(const QStringList& folders);

} // namespace quarvel
