// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace quarvel {

class Clock;
class DetectorConnection;
class Prompts;
class TFormFlash;

// Hands the connection the firmware update dialog, which it shows when the
// user agrees to an update.
class FirmwareUpdateController {
public:
    FirmwareUpdateController(DetectorConnection& connection, Clock& clock, Prompts& prompts,
                             QWidget* window);

    TFormFlash* FormFlash = nullptr;
};

} // namespace quarvel
