// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/firmware_update_controller.h"

#include "detector/connection.h"
#include "detector/flash.h"

namespace quarvel {

FirmwareUpdateController::FirmwareUpdateController(DetectorConnection& connection, Clock& clock,
                                                   Prompts& prompts, QWidget* window)
    : FormFlash(new TFormFlash(connection.driver(), clock, prompts, window))
{
    // The lambda copies the form pointer, not the controller, and returns what the form's modal
    // run answers; the connection calls it with the device handle and the image to write.
    connection.setFirmwareUpdateDialog(
        [form = FormFlash](FtHandle handle, const FirmwareImage& image) {
            return form->showModal(handle, image);
        });
}

} // namespace quarvel
