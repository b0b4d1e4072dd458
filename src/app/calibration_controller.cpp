// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calibration_controller.h"

#include "analysis/mca_E_cal.h"
#include "app/mca_main.h"
#include "app/undo_controller.h"
#include "app/zoom_controller.h"
#include "display/axis_limits.h"
#include "display/chart_view.h"
#include "spectra/representation.h"
#include "values/calibration.h"

#include <QToolButton>

namespace quarvel {

CalibrationController::CalibrationController(TForm1& form, ZoomController& zoom)
    : form_(form), zoom_(zoom)
{
}

void CalibrationController::sbEClick()
{
    EnergyCalibration& cal = form_.calibration();
    if (!form_.flags().toolsIdle) {
        if (form_.sbE->isChecked() && !cal.calAsE)
            form_.sbN->setChecked(true);
        return;
    }
    if (!form_.sbE->isChecked() || cal.calAsE)
        return;
    const UndoStep step = form_.undo().step(QStringLiteral("Energy Representation"));
    form_.FormE_Cal->showModal();
    if (cal.calAsE)
        ConvertToEnergy();
    else
        form_.sbN->setChecked(true);
}

void CalibrationController::sbNClick()
{
    EnergyCalibration& cal = form_.calibration();
    if (!form_.flags().toolsIdle) {
        if (form_.sbN->isChecked() && cal.calAsE)
            form_.sbE->setChecked(true);
        return;
    }
    if (form_.sbN->isChecked() && cal.calAsE) {
        const UndoStep step = form_.undo().step(QStringLiteral("Channel Representation"));
        cal.calAsE = false;
        ConvertToChannels();
    }
}

void CalibrationController::mnNToEClick()
{
    form_.sbE->setChecked(true);
    sbEClick();
}

void CalibrationController::mnEToNClick()
{
    form_.sbN->setChecked(true);
    sbNClick();
}

void CalibrationController::ConvertToEnergy()
{
    const EnergyCalibration& cal = form_.calibration();
    mapBottomAxis(form_.zoomHistory(), [&cal](double x) { return cal.energyOf(x); });
    convert();
}

void CalibrationController::ConvertToChannels()
{
    const EnergyCalibration& cal = form_.calibration();
    mapBottomAxis(form_.zoomHistory(), [&cal](double x) { return cal.channelOf(x); });
    convert();
}

void CalibrationController::convert()
{
    const EnergyCalibration& cal = form_.calibration();
    // Each point's x comes from its channel number, not from the old x, so
    // going to energy and back gives the channel numbers exactly.
    if (form_.store().HasRealCurves())
        applyRepresentation(form_.store(), cal);
    form_.Chart1->setEnergyRepresentation(cal.calAsE);
    zoom_.ApplyZoomSlot0();
}

} // namespace quarvel
