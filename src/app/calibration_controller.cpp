// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calibration_controller.h"

#include "analysis/mca_E_cal.h"
#include "app/undo_controller.h"
#include "app/window_state.h"
#include "app/zoom_controller.h"
#include "display/axis_limits.h"
#include "display/chart_view.h"
#include "spectra/representation.h"
#include "values/calibration.h"

#include <QToolButton>

namespace quarvel {

// Only references are stored, so every object passed in must outlive the controller; it owns none
// of them.
CalibrationController::CalibrationController(EnergyCalibration& calibration, CurveStore& store,
                                             ChartView& chart,
                                             BuiltOnFirstUse<TFormE_Cal>& calibrationDialog,
                                             QToolButton& energyButton, QToolButton& channelButton,
                                             const ToolFlags& flags, UndoController& undo,
                                             ZoomHistory& history, ZoomController& zoom)
    : calibration_(calibration), store_(store), chart_(chart),
      calibrationDialog_(calibrationDialog), energyButton_(energyButton),
      channelButton_(channelButton), flags_(flags), undo_(undo), history_(history), zoom_(zoom)
{
}

void CalibrationController::sbEClick()
{
    EnergyCalibration& cal = calibration_;
    // While a chart tool waits for clicks the representation must not change; if this click
    // checked E while the data is still in channels, checking N puts the buttons back in step with
    // calAsE.
    if (!flags_.toolsIdle) {
        if (energyButton_.isChecked() && !cal.calAsE)
            channelButton_.setChecked(true);
        return;
    }
    // Nothing to do when E was released or the data is already in energy.
    if (!energyButton_.isChecked() || cal.calAsE)
        return;
    // The step is held until the method returns, so it spans both the dialog and the conversion.
    const UndoStep step = undo_.step(QStringLiteral("Energy Representation"));
    calibrationDialog_->showModal();
    // The dialog's result is read from calAsE: if it was set the view converts, otherwise N is
    // checked again so the buttons match the channel representation.
    if (cal.calAsE)
        ConvertToEnergy();
    else
        channelButton_.setChecked(true);
}

// Mirror of sbEClick, but the way back to channels needs no dialog.
void CalibrationController::sbNClick()
{
    EnergyCalibration& cal = calibration_;
    if (!flags_.toolsIdle) {
        if (channelButton_.isChecked() && cal.calAsE)
            energyButton_.setChecked(true);
        return;
    }
    if (channelButton_.isChecked() && cal.calAsE) {
        const UndoStep step = undo_.step(QStringLiteral("Channel Representation"));
        // Cleared before converting, because convert() reads calAsE to pick the representation of
        // the curves and the chart.
        cal.calAsE = false;
        ConvertToChannels();
    }
}

void CalibrationController::mnNToEClick()
{
    // Checked first because sbEClick acts only while the E button is checked.
    energyButton_.setChecked(true);
    sbEClick();
}

void CalibrationController::mnEToNClick()
{
    channelButton_.setChecked(true);
    sbNClick();
}

// Callers must have set calAsE already, since convert() reads it; here the zoom history's
// bottom-axis values go from channels to energy.
void CalibrationController::ConvertToEnergy()
{
    const EnergyCalibration& cal = calibration_;
    mapBottomAxis(history_, [&cal](double x) { return cal.energyOf(x); });
    convert();
}

void CalibrationController::ConvertToChannels()
{
    const EnergyCalibration& cal = calibration_;
    mapBottomAxis(history_, [&cal](double x) { return cal.channelOf(x); });
    convert();
}

void CalibrationController::convert()
{
    const EnergyCalibration& cal = calibration_;
    // Each point's x comes from its channel number, not from the old x, so
    // going to energy and back gives the channel numbers exactly.
    if (store_.HasRealCurves())
        applyRepresentation(store_, cal);
    // The chart's units and the applied zoom follow the curves, after the caller has mapped the
    // zoom history.
    chart_.setEnergyRepresentation(cal.calAsE);
    zoom_.ApplyZoomSlot0();
}

} // namespace quarvel
