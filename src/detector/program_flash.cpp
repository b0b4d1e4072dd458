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
    // A device that has gone fails its queue status (the link watch relies on
    // the same); only then is a failed write or a missing reply final.
    auto gone = [&] {
        std::uint32_t queued = 0;
        return driver.getQueueStatus(handle, queued) != FtOk;
    };
    struct Exchange {
        char reply = '\0';
        bool written = true;
    };
    auto exchange = [&](const QByteArray& frame, bool waitAfterFailedWrite) {
        Exchange e;
        frameBuffer = frame;
        const std::uint32_t sentAt = clock.tickCount();
        e.written = SendCommand(driver, handle, frame) == FtOk;
        if (!e.written && gone()) {
            report.deviceLost = true;
            return e;
        }
        if (!e.written && !waitAfterFailedWrite)
            return e;
        bool linkFailed = false;
        e.reply = AwaitReplyByte(driver, handle, clock, sentAt, frameBuffer, &linkFailed);
        if (linkFailed && gone())
            report.deviceLost = true;
        return e;
    };

    // A byte left over from the version reply would be taken for the erase's
    // answer.
    driver.purge(handle, FtPurgeRx);
    const Exchange erase = exchange(cmd::EraseFlash.toByteArray(), false);
    if (report.deviceLost)
        return report;
    if (!erase.written) {
        prompts.message(linkMessage(LinkError::E17));
        return report;
    }
    if (erase.reply != reply::EraseDone) {
        prompts.message(linkMessage(LinkError::E16));
        return report;
    }
    report.erased = true;
    advance();

    // A bad reply does not stop the update: the next page follows. A device
    // that is gone does, or every remaining page would wait its full second
    // and report an unknown reply.
    for (const FirmwarePage& page : image.pages) {
        const Exchange e = exchange(
            BuildPageFrame(static_cast<std::uint32_t>(page.address & 0xFFFFFFu), page.words), true);
        if (report.deviceLost)
            return report;
        if (e.reply == reply::Accepted) {
            ++report.pagesAccepted;
            advance();
        } else if (e.reply == reply::DataError) {
            prompts.message(linkMessage(LinkError::E14));
        } else {
            prompts.message(linkMessage(LinkError::E15));
        }
    }

    for (int c = 0; c < FirmwareConfigCount; ++c) {
        const Exchange e =
            exchange(BuildConfigFrame(image.configAddresses[c], image.configValues[c]), true);
        if (report.deviceLost)
            return report;
        if (e.reply == reply::Accepted) {
            ++report.configsAccepted;
            advance();
        }
    }
    return report;
}

} // namespace quarvel
