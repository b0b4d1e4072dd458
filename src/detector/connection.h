// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"
#include "detector/program_flash.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace quarvel {

class Clock;
class Prompts;

// Finding the detector, opening and configuring its link, judging its firmware
// version, starting it, and watching the link while it is connected. The
// window's connection timer calls tmConnectTimer once a second outside
// measurements; `sbStart` follows the connection-changed callback.
class DetectorConnection {
public:
    static constexpr std::int32_t CarriedFirmwareVersion = 3;
    static constexpr int DescriptionMatchLength = 14;
    // Between stopping a detector that may still stream and purging what it
    // sent: long enough for the chip's buffer and its latency timer to empty.
    static constexpr std::uint32_t StopSettleMs = 100;

    DetectorConnection(FtdiInterface& driver, Clock& clock, Prompts& prompts);
    ~DetectorConnection();

    void tmConnectTimer();

    bool detectorConnected() const { return detectorConnected_; }
    std::int32_t firmwareVersion() const { return firmwareVersion_; }
    // "V3.0" once a version is known and a detector is connected, else "---".
    QString aboutVersionText() const;
    // The open device; only meaningful while hasDevice().
    FtHandle deviceHandle() const { return deviceHandle_; }
    bool hasDevice() const { return handleOpen_; }
    FtdiInterface& driver() { return driver_; }

    // Called with the new state whenever detectorConnected changes.
    void setConnectionChangedHandler(std::function<void(bool connected)> handler)
    {
        connectionChanged_ = std::move(handler);
    }
    // Shows the firmware update dialog modally for the open device and the
    // image to write. Until the window installs the dialog, a Yes to the
    // update question acts as if the dialog had been cancelled.
    using FirmwareUpdateDialog =
        std::function<FirmwareUpdateOutcome(FtHandle, const FirmwareImage&)>;
    void setFirmwareUpdateDialog(FirmwareUpdateDialog dialog)
    {
        firmwareUpdateDialog_ = std::move(dialog);
    }
    // Where the firmware file for a real detector is looked for; without a
    // call, DefaultFirmwareFolders().
    void setFirmwareFolders(QStringList folders) { firmwareFolders_ = std::move(folders); }

    static QString updateFailedMessage();
    // The update ended because the detector went away in its middle.
    static QString updateLostMessage();

    // True while a tick of the connection timer runs. Its questions, the update
    // dialog and the update itself wait inside the tick while other timers
    // fire; the link is the connection's alone until the tick is over.
    bool connecting() const { return ticking_; }

    // Shutdown: ResetDetector while connected ("Error 12" when the write fails)
    // and close the device. detectorConnected stays as it was; the link watch
    // clears it on its next tick if the window stays open.
    void resetAndClose();
    // Closes the device handle if one is open; nothing is sent.
    void closeDevice();

    static bool isDetectorDescription(const QByteArray& description);

private:
    void discover();
    void watchLink();
    bool connectDevice(const QByteArray& description);
    FirmwareUpdateOutcome offerFirmwareUpdate();
    void setConnected(bool connected);

    FtdiInterface& driver_;
    Clock& clock_;
    Prompts& prompts_;
    std::function<void(bool)> connectionChanged_;
    FirmwareUpdateDialog firmwareUpdateDialog_;
    std::optional<QStringList> firmwareFolders_;

    bool detectorConnected_ = false;
    std::int32_t firmwareVersion_ = 0;
    bool versionKnown_ = false;
    FtHandle deviceHandle_ = 0;
    bool handleOpen_ = false;
    bool ticking_ = false;
};

} // namespace quarvel
