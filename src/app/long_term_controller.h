// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/built_on_first_use.h"
#include "detector/long_term_series.h"

#include <functional>
#include <vector>

class QTimer;
class QToolButton;

namespace quarvel {

class ChartView;
class Clock;
class DetectorConnection;
class StatusLine;
class TFormE_Cal;
class TFormSet;
struct ToolFlags;

// "Start Long-Term", "Stop Long-Term" and the pause timer `tmAuto` of the
// main window; the series itself is a LongTermSeries.
class LongTermSeriesController {
public:
    // The series is set in the settings dialog (built here if still unbuilt);
    // `autoTimer` runs the pauses.
    // Before each measurement the chart tools (`toolButtons`, the overlay of
    // `drawTimer`, the calibration dialog) end.
    LongTermSeriesController(Clock& clock, const DetectorConnection& connection,
                             BuiltOnFirstUse<TFormSet>& settingsDialog,
                             BuiltOnFirstUse<TFormE_Cal>& calibrationDialog, ChartView& chart,
                             ToolFlags& flags, QTimer& autoTimer, QTimer& drawTimer,
                             std::vector<QToolButton*> toolButtons, StatusLine& status,
                             std::function<void()> startMeasurement,
                             std::function<void()> stopMeasurement);

    void mnStartAutoClick();
    void mnStopAutoClick();
    void tmAutoTimer();
    // The update timer's end test: a measurement ran to its preset.
    void measurementCompleted();
    // The detector cannot be reached: a running series ends. True when one
    // did, so that the message about the link says so.
    bool linkLost();

    const LongTermSeries& series() const { return series_; }

private:
    void endSeries();
    void endInteractiveTools();

    const DetectorConnection& connection_;
    BuiltOnFirstUse<TFormSet>& settingsDialog_;
    BuiltOnFirstUse<TFormE_Cal>& calibrationDialog_;
    ChartView& chart_;
    ToolFlags& flags_;
    QTimer& autoTimer_;
    QTimer& drawTimer_;
    std::vector<QToolButton*> toolButtons_;
    StatusLine& status_;
    std::function<void()> startMeasurement_;
    std::function<void()> stopMeasurement_;
    LongTermSeries series_;
};

} // namespace quarvel
