// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quarvel {

class TForm1;
class ZoomController;

// The switch between the channel and the energy representation. Every change
// to energy passes through the calibration dialog.
class CalibrationController {
public:
    CalibrationController(TForm1& form, ZoomController& zoom);

    void sbEClick();
    void sbNClick();
    void mnNToEClick();
    void mnEToNClick();

    void ConvertToEnergy();
    void ConvertToChannels();

private:
    // Rewrites the curves and the zoom history for the representation the
    // calibration now selects.
    void convert();

    TForm1& form_;
    ZoomController& zoom_;
};

} // namespace quarvel
