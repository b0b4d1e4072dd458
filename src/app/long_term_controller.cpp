// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/long_term_controller.h"

#include "analysis/mca_E_cal.h"
#include "app/status_line.h"
#include "app/window_state.h"
#include "detector/connection.h"
#include "display/chart_view.h"
#include "settings/mca_set.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace quarvel {

LongTermSeriesController::LongTermSeriesController(
    Clock& clock, const DetectorConnection& connection, BuiltOnFirstUse<TFormSet>& settingsDialog,
    BuiltOnFirstUse<TFormE_Cal>& calibrationDialog, ChartView& chart, ToolFlags& flags,
    QTimer& autoTimer, QTimer& drawTimer, std::vector<QToolButton*> toolButtons, StatusLine& status,
    std::function<void()> startMeasurement, std::function<void()> stopMeasurement)
    : connection_(connection), settingsDialog_(settingsDialog),
      calibrationDialog_(calibrationDialog), chart_(chart), flags_(flags), autoTimer_(autoTimer),
      drawTimer_(drawTimer), toolButtons_(std::move(toolButtons)), status_(status),
      startMeasurement_(std::move(startMeasurement)), stopMeasurement_(std::move(stopMeasurement)),
      series_(clock)
{
}

void LongTermSeriesController::mnStartAutoClick()
{
    TFormSet& set = *settingsDialog_;
    if (!set.chbAuto->isChecked())
        return;
    const LongTermSeries::Fields f = LongTermSeries::ReadFields(set.periodText(), set.nAutoText());
    if (f.periodShown)
        set.setPeriodText(*f.periodShown);
    if (f.countShown)
        set.setNAutoText(*f.countShown);
    // A pause of an earlier series must not start a measurement of this one.
    autoTimer_.stop();
    series_.start(f.periodSec, f.count);
    flags_.autoRunning = true;
    startMeasurement_();
}

void LongTermSeriesController::endSeries()
{
    flags_.autoRunning = false;
    // Unchecking the box disables the two fields through the dialog's rule.
    TFormSet& set = *settingsDialog_;
    set.chbAuto->setChecked(false);
    set.ePeriod->setEnabled(false);
    set.eNAuto->setEnabled(false);
}

void LongTermSeriesController::mnStopAutoClick()
{
    series_.stop();
    autoTimer_.stop();
    endSeries();
    stopMeasurement_();
    status_.setText(0, {});
}

void LongTermSeriesController::measurementCompleted()
{
    switch (series_.measurementCompleted()) {
    case LongTermSeries::AfterMeasurement::Pause:
        autoTimer_.start(LongTermSeries::PauseTimerMs);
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
    autoTimer_.stop();
    endSeries();
    return true;
}

void LongTermSeriesController::endInteractiveTools()
{
    for (QToolButton* b : toolButtons_)
        b->setChecked(false);
    if (calibrationDialog_.built() && calibrationDialog_->isVisible())
        calibrationDialog_->close();
    drawTimer_.stop();
    ChartView& c = chart_;
    c.clearOverlay();
    c.clearPointHighlight();
    flags_.toolsIdle = true;
    // A zoom window cut short must not take the next click as its second corner.
    flags_.awaitingFirstPoint = true;
    c.repaintChart();
}

void LongTermSeriesController::tmAutoTimer()
{
    const LongTermSeries::PauseTick t = series_.tick();
    if (!t.startNext) {
        status_.setText(0, t.status);
        return;
    }
    // The connection may be in the middle of a firmware update, whose waits
    // let this timer fire: a measurement's purge and polls would take the
    // replies the update waits for. The next tick after it tries again.
    if (connection_.connecting())
        return;
    autoTimer_.stop();
    endInteractiveTools();
    startMeasurement_();
}

} // namespace quarvel
