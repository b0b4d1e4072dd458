// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/program_flash.h"

#include "base/clock.h"
#include "base/prompts.h"
#include "detector/link_messages.h"
#include "detector/protocol.h"

namespace quarvel {

FlashReport Program_Flash(FtdiInterface& driver, FtHandle handle, Clock& clock, Prompts& prompts,
                          const FirmwareImage& image, const std::function<void(int)>& onProgress)
{
    FlashReport report;
    auto advance = [&] {
        ++report.progress;
        if (onProgress)
            onProgress(report.progress);
    };
    // The frame buffer doubles as the reply buffer: a reply that never comes
    // leaves the command letter in its first byte.
    QByteArray frameBuffer;
    auto exchange = [&](const QByteArray& frame, FtStatus* status) {
        frameBuffer = frame;
        const std::uint32_t sentAt = clock.tickCount();
        const FtStatus written = SendCommand(driver, handle, frame);
        if (status)
            *status = written;
        if (written != FtOk && status)
            return '\0';
        return AwaitReplyByte(driver, handle, clock, sentAt, frameBuffer);
    };

    // A byte left over from the version reply would be taken for the erase's
    // answer.
    driver.purge(handle, FtPurgeRx);
    FtStatus eraseStatus = FtOk;
    const char erased = exchange(cmd::EraseFlash.toByteArray(), &eraseStatus);
    if (eraseStatus != FtOk) {
        prompts.message(linkMessage(LinkError::E17));
        return report;
    }
    if (erased != reply::EraseDone) {
        prompts.message(linkMessage(LinkError::E16));
        return report;
    }
    report.erased = true;
    advance();

    for (const FirmwarePage& page : image.pages) {
        const char answer = exchange(
            BuildPageFrame(static_cast<std::uint32_t>(page.address & 0xFFFFFFu), page.words),
            nullptr);
        if (answer == reply::Accepted) {
            ++report.pagesAccepted;
            advance();
        } else if (answer == reply::DataError) {
            prompts.message(linkMessage(LinkError::E14));
        } else {
            prompts.message(linkMessage(LinkError::E15));
        }
    }

    for (int c = 0; c < FirmwareConfigCount; ++c) {
        const char answer =
            exchange(BuildConfigFrame(image.configAddresses[c], image.configValues[c]), nullptr);
        if (answer == reply::Accepted) {
            ++report.configsAccepted;
            advance();
        }
    }
    return report;
}

} // namespace quarvel
