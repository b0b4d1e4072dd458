// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/firmware_image.h"
#include "detector/ftdi_interface.h"

#include <functional>

namespace quarvel {

class Clock;
class Prompts;

// How an offer of the firmware update ended.
enum class FirmwareUpdateOutcome {
    Cancelled, // nothing was sent
    Written,   // every command was accepted
    Failed,    // the detector's program memory may be erased or half written
    Lost,      // the detector went away in the middle; nothing more was sent
};

// Steps of the progress bar: the erase, each page, each configuration word.
inline constexpr int FlashProgressSteps = 1 + FirmwarePageCount + FirmwareConfigCount;

struct FlashReport {
    bool erased = false;
    int pagesAccepted = 0;
    int configsAccepted = 0;
    int progress = 0;
    // The device went away: a write or the wait for a reply found it gone.
    bool deviceLost = false;

    bool complete() const
    {
        return erased && pagesAccepted == FirmwarePageCount &&
               configsAccepted == FirmwareConfigCount;
    }
};

// The update sequence: erase, the 20 pages, the 6 configuration words, each
// waiting up to a second for its reply on `clock`. Link errors are shown
// through `prompts` as they happen; `onProgress` gets the bar's new value
// after every accepted step. A device that has gone ends the sequence at once
// and silently (deviceLost): no reply can come, and the caller tells the user
// once.
FlashReport Program_Flash(FtdiInterface& driver, FtHandle handle, Clock& clock, Prompts& prompts,
                          const FirmwareImage& image, const std::function<void(int)>& onProgress);

} // namespace quarvel
