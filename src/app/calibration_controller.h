// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/built_on_first_use.h"

class QToolButton;

namespace quarvel {

class ChartView;
class CurveStore;
class TFormE_Cal;
class UndoController;
class ZoomController;
class ZoomHistory;
struct EnergyCalibration;
struct ToolFlags;

// The switch between the channel and the energy representation. Every change
// to energy passes through the calibration dialog.
class CalibrationController {
public:
    // `energyButton` and `channelButton` are the E and N buttons; `history`
    // is the zoom history of the spectrum view.
    CalibrationController(EnergyCalibration& calibration, CurveStore& store, ChartView& chart,
                          BuiltOnFirstUse<TFormE_Cal>& calibrationDialog, QToolButton& energyButton,
                          QToolButton& channelButton, const ToolFlags& flags, UndoController& undo,
                          ZoomHistory& history, ZoomController& zoom);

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

    EnergyCalibration& calibration_;
    CurveStore& store_;
    ChartView& chart_;
    BuiltOnFirstUse<TFormE_Cal>& calibrationDialog_;
    QToolButton& energyButton_;
    QToolButton& channelButton_;
    const ToolFlags& flags_;
    UndoController& undo_;
    ZoomHistory& history_;
    ZoomController& zoom_;
};

} // namespace quarvel
