// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/connection.h"

#include "base/clock.h"
#include "base/prompts.h"
#include "detector/link_messages.h"
#include "detector/protocol.h"

namespace quarvel {

namespace {

QString olderFirmwareQuestion()
{
    return QStringLiteral("Detector firmware version is older than Quarvel version!\r"
                          "Should Quarvel update detector firmware?");
}

QString newerFirmwareQuestion()
{
    return QStringLiteral(
        "The version of Quarvel is older than detector firmware version!\r"
        "It is recommended to use the latest version of Quarvel. Alternatively you\r"
        "may want to use detector firmware corresponding to your Quarvel version.\r"
        "Should Quarvel load the older firmware in the detector?");
}

} // namespace

DetectorConnection::DetectorConnection(FtdiInterface& driver, Clock& clock, Prompts& prompts)
    : driver_(driver), clock_(clock), prompts_(prompts)
{
}

DetectorConnection::~DetectorConnection()
{
    closeDevice();
}

bool DetectorConnection::isDetectorDescription(const QByteArray& description)
{
    return description.startsWith("X-Ray Detector");
}

QString DetectorConnection::aboutVersionText() const
{
    if (!detectorConnected_ || !versionKnown_)
        return QStringLiteral("---");
    return VersionText(firmwareVersion_);
}

void DetectorConnection::tmConnectTimer()
{
    // The questions and the update dialog are modal while the timer keeps
    // firing: a tick that comes meanwhile must not start a second discovery.
    if (ticking_)
        return;
    ticking_ = true;
    if (detectorConnected_)
        watchLink();
    else
        discover();
    ticking_ = false;
}

void DetectorConnection::watchLink()
{
    std::uint32_t queued = 0;
    if (!handleOpen_ || driver_.getQueueStatus(deviceHandle_, queued) != FtOk)
        setConnected(false);
}

void DetectorConnection::discover()
{
    std::uint32_t count = 0;
    if (driver_.listDeviceCount(count) != FtOk || count == 0)
        return;
    for (std::uint32_t i = 0; i < count && !detectorConnected_; ++i) {
        QByteArray description;
        if (driver_.listDeviceDescription(i, description) != FtOk)
            continue;
        if (!isDetectorDescription(description))
            continue;
        connectDevice(description);
    }
}

bool DetectorConnection::connectDevice(const QByteArray& description)
{
    // A handle left from an earlier attempt or a lost link would otherwise leak,
    // and some drivers refuse to open a device twice.
    closeDevice();

    FtHandle handle = 0;
    const FtStatus openStatus = driver_.openByDescription(description, handle);
    FtStatus sum = openStatus;
    if (openStatus == FtOk) {
        deviceHandle_ = handle;
        handleOpen_ = true;
        sum += driver_.setBaudRate(handle, LinkBaudRate);
        sum += driver_.setDataCharacteristics(handle, FtBits8, FtStopBits1, FtParityNone);
        sum += driver_.purge(handle, FtPurgeRx);
        sum += driver_.purge(handle, FtPurgeTx);
    }
    if (sum != FtOk)
        prompts_.message(openStatus == FtAccessDenied
                             ? accessDeniedMessage(driver_.deniedDeviceNode())
                             : linkMessage(LinkError::E07));
    // Without a handle there is nobody to ask for a version or to start: going
    // on would only pile up more messages and a pointless update question.
    if (openStatus != FtOk)
        return false;

    // A detector that still streams (after a short link loss, or a program
    // that ended mid-measurement) would bury the 4-byte reply in records. Stop
    // it, let what is already on its way arrive, and drop that first. The
    // statuses are not judged here: a dead link shows in the version read.
    SendCommand(driver_, handle, cmd::ResetDetector);
    clock_.wait(StopSettleMs);
    driver_.purge(handle, FtPurgeRx);
    SendCommand(driver_, handle, cmd::RequestVersion);
    clock_.wait(VersionWaitMs + 1);

    FtStatus readStatus = FtOk;
    const QByteArray replyBytes = ReadQueued(driver_, handle, VersionReadLimit, readStatus);
    if (readStatus != FtOk) {
        prompts_.message(linkMessage(LinkError::E09));
    } else {
        std::int32_t version = 0;
        if (DecodeVersionReply(replyBytes, version)) {
            firmwareVersion_ = version;
            versionKnown_ = true;
        } else {
            prompts_.message(linkMessage(LinkError::E08));
        }
    }

    if (firmwareVersion_ != CarriedFirmwareVersion) {
        const QString text = firmwareVersion_ < CarriedFirmwareVersion ? olderFirmwareQuestion()
                                                                       : newerFirmwareQuestion();
        if (prompts_.question(text, InfoTitle) == Answer::Yes) {
            switch (const FirmwareUpdateOutcome outcome = offerFirmwareUpdate()) {
            case FirmwareUpdateOutcome::Written:
                firmwareVersion_ = CarriedFirmwareVersion;
                versionKnown_ = true;
                break;
            case FirmwareUpdateOutcome::Failed:
            case FirmwareUpdateOutcome::Lost:
                // Whatever the detector now holds cannot be trusted to run:
                // it is not started, and the next tick asks again.
                firmwareVersion_ = 0;
                versionKnown_ = false;
                prompts_.message(outcome == FirmwareUpdateOutcome::Lost ? updateLostMessage()
                                                                        : updateFailedMessage(),
                                 InfoTitle);
                return false;
            case FirmwareUpdateOutcome::Cancelled:
                break;
            }
        }
    }

    if (SendCommand(driver_, handle, cmd::StartDetector) != FtOk) {
        prompts_.message(linkMessage(LinkError::E11));
        return false;
    }
    setConnected(true);
    return true;
}

namespace {

QString updateAgainNote()
{
    return QStringLiteral("\rThe detector needs a new firmware update before it can measure.\r"
                          "Quarvel offers the update again when it connects to the detector.");
}

} // namespace

QString DetectorConnection::updateFailedMessage()
{
    return QStringLiteral("The firmware update failed!") + updateAgainNote();
}

QString DetectorConnection::updateLostMessage()
{
    return QStringLiteral("The firmware update failed: the connection to the detector was lost!") +
           updateAgainNote();
}

FirmwareUpdateOutcome DetectorConnection::offerFirmwareUpdate()
{
    if (!firmwareUpdateDialog_)
        return FirmwareUpdateOutcome::Cancelled;
    // The program carries no firmware of its own. The simulated detector takes
    // the test image; a real one gets only the firmware file installed for it.
    if (driver_.simulated(deviceHandle_))
        return firmwareUpdateDialog_(deviceHandle_, TestFirmwareImage());
    if (!firmwareFolders_)
        firmwareFolders_ = DefaultFirmwareFolders();
    const InstalledFirmware installed = LoadInstalledFirmware(*firmwareFolders_);
    if (!installed.image) {
        prompts_.message(installed.problem, InfoTitle);
        return FirmwareUpdateOutcome::Cancelled;
    }
    return firmwareUpdateDialog_(deviceHandle_, *installed.image);
}

void DetectorConnection::setConnected(bool connected)
{
    if (detectorConnected_ == connected)
        return;
    detectorConnected_ = connected;
    if (connectionChanged_)
        connectionChanged_(connected);
}

void DetectorConnection::resetAndClose()
{
    if (detectorConnected_ && handleOpen_ &&
        SendCommand(driver_, deviceHandle_, cmd::ResetDetector) != FtOk)
        prompts_.message(linkMessage(LinkError::E12));
    closeDevice();
}

void DetectorConnection::closeDevice()
{
    if (!handleOpen_)
        return;
    driver_.close(deviceHandle_);
    handleOpen_ = false;
    deviceHandle_ = 0;
}

} // namespace quarvel
