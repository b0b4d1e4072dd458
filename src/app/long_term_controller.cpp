// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/long_term_controller.h"

#include "analysis/mca_E_cal.h"
#include "app/mca_main.h"
#include "detector/connection.h"
#include "display/chart_view.h"
#include "settings/mca_set.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

namespace quarvel {

LongTermSeriesController::LongTermSeriesController(TForm1& form, Clock& clock)
    : form_(form), series_(clock)
{
}

void LongTermSeriesController::mnStartAutoClick()
{
    TFormSet& set = *form_.FormSet;
    if (!set.chbAuto->isChecked())
        return;
    const LongTermSeries::Fields f = LongTermSeries::ReadFields(set.periodText(), set.nAutoText());
    if (f.periodShown)
        set.setPeriodText(*f.periodShown);
    if (f.countShown)
        set.setNAutoText(*f.countShown);
    // A pause of an earlier series must not start a measurement of this one.
    form_.tmAuto.stop();
    series_.start(f.periodSec, f.count);
    form_.flags().autoRunning = true;
    form_.mnStartClick();
}

void LongTermSeriesController::endSeries()
{
    form_.flags().autoRunning = false;
    // Unchecking the box disables the two fields through the dialog's rule.
    form_.FormSet->chbAuto->setChecked(false);
    form_.FormSet->ePeriod->setEnabled(false);
    form_.FormSet->eNAuto->setEnabled(false);
}

void LongTermSeriesController::mnStopAutoClick()
{
    series_.stop();
    form_.tmAuto.stop();
    endSeries();
    form_.mnStopClick();
    form_.setStatusText(0, {});
}

void LongTermSeriesController::measurementCompleted()
{
    switch (series_.measurementCompleted()) {
    case LongTermSeries::AfterMeasurement::Pause:
        form_.tmAuto.start(LongTermSeries::PauseTimerMs);
        break;
    case LongTermSeries::AfterMeasurement::Finished:
        endSeries();
        break;
    case LongTermSeries::AfterMeasurement::NotRunning:
        break;
    }
}

bool LongTermSeriesController::linkLost()
{
    // Left running, the series would wait for a measurement that never
    // completes, or start the next one on a detector that is not there.
    if (!series_.running())
        return false;
    series_.stop();
    form_.tmAuto.stop();
    endSeries();
    return true;
}

void LongTermSeriesController::endInteractiveTools()
{
    for (QToolButton* b :
         {form_.sbZoom, form_.sbFit, form_.sbIntegral, form_.sbBLine, form_.sbDistance})
        b->setChecked(false);
    if (form_.FormE_Cal && form_.FormE_Cal->isVisible())
        form_.FormE_Cal->close();
    form_.tmDraw.stop();
    ChartView& c = *form_.Chart1;
    c.clearOverlay();
    c.clearPointHighlight();
    form_.flags().toolsIdle = true;
    // A zoom window cut short must not take the next click as its second corner.
    form_.flags().awaitingFirstPoint = true;
    c.repaintChart();
}

void LongTermSeriesController::tmAutoTimer()
{
    const LongTermSeries::PauseTick t = series_.tick();
    if (!t.startNext) {
        form_.setStatusText(0, t.status);
        return;
    }
    // The connection may be in the middle of a firmware update, whose waits
    // let this timer fire: a measurement's purge and polls would take the
    // replies the update waits for. The next tick after it tries again.
    if (form_.connection().connecting())
        return;
    form_.tmAuto.stop();
    endInteractiveTools();
    form_.mnStartClick();
}

} // namespace quarvel
