// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/chart_tools.h"

#include <Qt>

#include <functional>
#include <vector>

class QPainter;
class QPoint;
class QTimer;
class QToolButton;

namespace quarvel {

class ChartFigures;
class ChartView;
class CurveStore;
class ResultsController;
class StatusLine;
class UndoController;
struct EnergyCalibration;
struct ToolFlags;

// The buttons of the chart tools, and the start button, which says whether a
// measurement runs.
struct ChartToolButtons {
    QToolButton& fit;
    QToolButton& integral;
    QToolButton& baseline;
    QToolButton& distance;
    const QToolButton& start;
};

// The analysis tools used by clicking on the chart: Gauss fit, integral,
// baseline correction and distance. The click rules live in ChartToolClicks;
// this class shows their figures and texts and keeps the buttons in step.
class ChartToolsController {
public:
    // `drawTimer` runs the figures that follow the mouse; the results go to
    // the Results panel of `results`.
    ChartToolsController(ChartView& chart, CurveStore& store, const EnergyCalibration& calibration,
                         ToolFlags& flags, QTimer& drawTimer, ChartToolButtons buttons,
                         ResultsController& results, UndoController& undo, StatusLine& status);

    // Runs the fit on the active curve over first..last (point indices,
    // first <= last) from the clicked start positions.
    std::function<void(const std::vector<double>& startPositions, int first, int last)> runFit;

    // The tool button was pressed or released (by the user, a menu or Escape).
    void buttonClicked(ChartTool tool);
    // Menu entry: arms the tool as its button would, unless a tool is busy or
    // a measurement runs.
    void menuClicked(ChartTool tool);
    void Chart1MouseDown(Qt::MouseButton button, QPoint pos);
    // The window was laid out anew: the peak marks no longer fit the chart.
    void formResized();

    const ChartToolClicks& clicks() const { return clicks_; }

private:
    QToolButton* buttonOf(ChartTool tool) const;
    bool hasActiveCurve() const;
    int pointCount() const;
    AxisPoint axisPointAt(QPoint pos) const;
    QPoint pixelOf(AxisPoint p) const;
    QColor curveColor() const;
    void handle(ChartToolClicks::Step step, QPoint pos, double p);
    void endInterval();
    void showIntegral();
    void applyBaseline();
    void drawPeakMark(QPoint pos, double p);
    void drawBaselinePoint(QPoint pos);
    void drawDistanceCross(QPoint pos);
    void drawBaselineBand(ChartFigures& figures, QPoint mouse);
    void drawIntervalBand(ChartFigures& figures, QPoint mouse);
    void drawPeakMarks(QPainter& painter);

    ChartView& chart_;
    CurveStore& store_;
    const EnergyCalibration& calibration_;
    const ToolFlags& flags_;
    QTimer& drawTimer_;
    ChartToolButtons buttons_;
    ResultsController& results_;
    UndoController& undo_;
    StatusLine& status_;
    ChartToolClicks clicks_;
};

} // namespace quarvel
