// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/chart_tools_controller.h"

#include "app/results_controller.h"
#include "app/status_line.h"
#include "app/undo_controller.h"
#include "app/window_state.h"
#include "display/chart_rules.h"
#include "display/chart_view.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"

#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace quarvel {

namespace {

// DarkRed draws the baseline segments and distance crosses; IntervalYellow highlights the interval
// under the mouse.
const QColor DarkRed(128, 0, 0);
const QColor IntervalYellow(255, 255, 0);

// RGB complement with alpha dropped, e.g. (200, 30, 0) gives (55, 225, 255); it is the middle
// stroke of a peak mark, set between two strokes in the curve's colour so it stands out.
QColor inverse(const QColor& c)
{
    return {255 - c.red(), 255 - c.green(), 255 - c.blue()};
}

} // namespace

// clicks_ is built from two fields of flags; the three drawing callbacks capture this, so the
// chart must not run them after the controller is gone.
ChartToolsController::ChartToolsController(ChartView& chart, CurveStore& store,
                                           const EnergyCalibration& calibration, ToolFlags& flags,
                                           QTimer& drawTimer, ChartToolButtons buttons,
                                           ResultsController& results, UndoController& undo,
                                           StatusLine& status)
    : chart_(chart), store_(store), calibration_(calibration), flags_(flags), drawTimer_(drawTimer),
      buttons_(buttons), results_(results), undo_(undo), status_(status),
      clicks_(flags.toolsIdle, flags.awaitingFirstPoint)
{
    ChartView& c = chart_;
    c.setOverlayStep(ChartView::OverlayStep::Baseline,
                     [this](ChartFigures& f, QPoint mouse) { drawBaselineBand(f, mouse); });
    c.setOverlayStep(ChartView::OverlayStep::FitIntegral,
                     [this](ChartFigures& f, QPoint mouse) { drawIntervalBand(f, mouse); });
    c.setAfterDrawStep(ChartView::AfterDrawStep::PeakMarks,
                       [this](QPainter& painter) { drawPeakMarks(painter); });
}

// None has no button and gives nullptr; buttonClicked checks for it, menuClicked dereferences it
// directly, so it must never get None.
QToolButton* ChartToolsController::buttonOf(ChartTool tool) const
{
    switch (tool) {
    case ChartTool::Fit:
        return &buttons_.fit;
    case ChartTool::Integral:
        return &buttons_.integral;
    case ChartTool::Baseline:
        return &buttons_.baseline;
    case ChartTool::Distance:
        return &buttons_.distance;
    case ChartTool::None:
        break;
    }
    return nullptr;
}

bool ChartToolsController::hasActiveCurve() const
{
    const CurveStore& store = store_;
    // activeCurve may be negative or past the end, so both bounds are checked before any curve is
    // read.
    return store.activeCurve >= 0 && store.activeCurve < store.count();
}

int ChartToolsController::pointCount() const
{
    if (!hasActiveCurve())
        return 0;
    const Curve& curve = store_.curve(store_.activeCurve);
    // The shorter of x and y bounds every index, so a point index below this count is valid in
    // both vectors.
    return static_cast<int>(std::min(curve.x.size(), curve.y.size()));
}

AxisPoint ChartToolsController::axisPointAt(QPoint pos) const
{
    ChartView& c = chart_;
    // In the spectrum view y is read on the active curve's own value axis; with no graph or
    // outside that view the chart's yAxis is used.
    QCPGraph* graph = flags_.spectrumView ? c.curveGraph(store_.activeCurve) : nullptr;
    QCPAxis* valueAxis = graph ? graph->valueAxis() : c.yAxis;
    return {c.xAxis->pixelToCoord(pos.x()), valueAxis->pixelToCoord(pos.y())};
}

QPoint ChartToolsController::pixelOf(AxisPoint p) const
{
    ChartView& c = chart_;
    // Same axis choice as axisPointAt, so the two convert back and forth on one axis.
    QCPGraph* graph = flags_.spectrumView ? c.curveGraph(store_.activeCurve) : nullptr;
    QCPAxis* valueAxis = graph ? graph->valueAxis() : c.yAxis;
    return {qRound(c.xAxis->coordToPixel(p.x)), qRound(valueAxis->coordToPixel(p.y))};
}

QColor ChartToolsController::curveColor() const
{
    QCPGraph* graph = chart_.curveGraph(store_.activeCurve);
    // Black when the active curve has no graph.
    return graph ? graph->pen().color() : QColor(Qt::black);
}

// ---------------------------------------------------------------- buttons

void ChartToolsController::buttonClicked(ChartTool tool)
{
    QToolButton* button = buttonOf(tool);
    if (!button)
        return;
    ChartView& c = chart_;
    if (button->isChecked()) {
        // A refused start leaves no armed tool, so the button is released again.
        if (!clicks_.start(tool, hasActiveCurve())) {
            button->setChecked(false);
            return;
        }
        switch (tool) {
        case ChartTool::Fit:
            drawTimer_.stop();
            c.clearOverlay();
            // Fit and Integral take the active curve's channel-to-pixel mapping now;
            // Chart1MouseDown and drawIntervalBand turn x pixels into point indices with
            // channelZeroPixel and pixelsPerChannel.
            c.captureChannelPixelMapping(store_.activeCurve);
            status_.setText(0, toolStartText(tool));
            // The timer is stopped while the overlay is cleared and started again afterwards, so
            // the following figures begin from an empty overlay.
            drawTimer_.start();
            c.repaintChart();
            break;
        case ChartTool::Integral:
            c.captureChannelPixelMapping(store_.activeCurve);
            status_.setText(0, toolStartText(tool));
            break;
        case ChartTool::Baseline:
            drawTimer_.stop();
            status_.setText(0, toolStartText(tool));
            c.repaintChart();
            break;
        case ChartTool::Distance:
            c.repaintChart();
            status_.setText(0, toolStartText(tool));
            break;
        case ChartTool::None:
            break;
        }
        return;
    }
    // A release only cancels the tool clicks_ is actually running; another button's release
    // changes nothing.
    if (clicks_.tool() != tool)
        return;
    clicks_.cancel(tool);
    drawTimer_.stop();
    c.clearOverlay();
    c.repaintChart();
    status_.setText(0, {});
}

void ChartToolsController::menuClicked(ChartTool tool)
{
    // A running measurement or a busy tool refuses the menu entry, as the header says.
    if (!flags_.toolsIdle || buttons_.start.isChecked())
        return;
    // Checked first because buttonClicked starts a tool only for a checked button.
    buttonOf(tool)->setChecked(true);
    buttonClicked(tool);
}

void ChartToolsController::formResized()
{
    if (clicks_.tool() != ChartTool::Fit)
        return;
    // Unchecking and calling buttonClicked cancels the fit exactly as a user release would.
    buttons_.fit.setChecked(false);
    buttonClicked(ChartTool::Fit);
}

// ---------------------------------------------------------------- clicks

void ChartToolsController::Chart1MouseDown(Qt::MouseButton button, QPoint pos)
{
    if (clicks_.tool() == ChartTool::None)
        return;
    const ChartView& c = chart_;
    // A fractional point index for the click; the same p reaches handle, which places peak marks
    // from it.
    const double p =
        clickedPointIndex(pos.x(), c.channelZeroPixel, c.pixelsPerChannel, pointCount());
    // Middle and other mouse buttons are ignored.
    if (button == Qt::LeftButton)
        handle(clicks_.leftClick(p, axisPointAt(pos)), pos, p);
    else if (button == Qt::RightButton)
        handle(clicks_.rightClick(axisPointAt(pos)), pos, p);
}

void ChartToolsController::handle(ChartToolClicks::Step step, QPoint pos, double p)
{
    using Step = ChartToolClicks::Step;
    ChartView& c = chart_;
    switch (step) {
    case Step::None:
        return;
    case Step::PeakAdded:
        drawPeakMark(pos, p);
        return;
    case Step::PeaksComplete:
        drawPeakMark(pos, p);
        drawTimer_.stop();
        c.clearOverlay();
        status_.setText(0, PeaksCompleteText);
        return;
    case Step::PeaksEnded:
        drawTimer_.stop();
        c.clearOverlay();
        status_.setText(0, FittingIntervalText);
        return;
    case Step::IntervalStarted:
        drawTimer_.start();
        return;
    case Step::IntervalDone:
        endInterval();
        return;
    case Step::BaselinePoint:
        drawBaselinePoint(pos);
        // The first point starts the timer so the rubber band from the last point follows the
        // mouse; later points leave it running.
        if (clicks_.baselinePoints().size() == 1)
            drawTimer_.start();
        return;
    case Step::BaselineDone:
        applyBaseline();
        return;
    case Step::DistanceFirst:
        drawDistanceCross(pos);
        status_.setText(0, SecondPointText);
        return;
    case Step::DistanceDone: {
        drawDistanceCross(pos);
        buttons_.distance.setChecked(false);
        // Outside the spectrum view distances are in pulse units; inside it energy or channels, by
        // calAsE.
        const DistanceUnits units = !flags_.spectrumView  ? DistanceUnits::Pulse
                                    : calibration_.calAsE ? DistanceUnits::Energy
                                                          : DistanceUnits::Channels;
        const auto& points = clicks_.distancePoints();
        // at() throws std::out_of_range if fewer than two points were collected.
        status_.setText(0, distanceText(points.at(0), points.at(1), units));
        // The result row is named "Pulse" outside the spectrum view, and left unnamed when no
        // curve is active.
        const QString curve = !flags_.spectrumView ? QStringLiteral("Pulse")
                              : hasActiveCurve()   ? store_.title(store_.activeCurve)
                                                   : QString();
        results_.addDistance(curve, points.at(0), points.at(1), units);
        return;
    }
    }
}

void ChartToolsController::endInterval()
{
    ChartView& c = chart_;
    drawTimer_.stop();
    c.clearOverlay();
    // The tool that finished the interval, not the buttons, picks fit or integral.
    if (clicks_.finishedTool() == ChartTool::Fit) {
        buttons_.fit.setChecked(false);
        c.repaintChart();
        status_.setText(0, PerformingIterationsText);
        // The fit keeps the window busy; the text must be on screen before.
        status_.repaintNow(0);
        // The step is held across runFit; when runFit is unset no fit runs, yet the status text is
        // still cleared.
        const UndoStep step = undo_.step(QStringLiteral("Gauss-Fit %1"));
        if (runFit)
            runFit(clicks_.peakPositions(), clicks_.intervalLow(), clicks_.intervalHigh());
        status_.setText(0, {});
    } else {
        buttons_.integral.setChecked(false);
        showIntegral();
    }
}

void ChartToolsController::showIntegral()
{
    if (!hasActiveCurve())
        return;
    const CurveStore& store = store_;
    const int index = store.activeCurve;
    const Curve& curve = store.curve(index);
    const int first = clicks_.intervalFirst();
    const int second = clicks_.intervalSecond();
    // The integral and the status text use intervalFirst and intervalSecond, while the bars below
    // use intervalLow and intervalHigh clamped to 0..n-1, so no bar index passes the curve's end.
    const double integral = intervalIntegral(curve.y, first, second);
    status_.setText(
        0, integralText(curve.title, curve.x, first, second, integral, calibration_.calAsE));
    results_.addIntegral(index, first, second, integral);

    // Bars from the reference level to each count, until the next repaint.
    ChartView& c = chart_;
    const int n = pointCount();
    if (n == 0)
        return;
    const int lo = std::clamp(clicks_.intervalLow(), 0, n - 1);
    const int hi = std::clamp(clicks_.intervalHigh(), 0, n - 1);
    // The bars' reference level is the pixel y of the count at point `first`.
    const int levelY = pixelOf({0.0, curve.y[static_cast<std::size_t>(first)]}).y();
    auto px = [&](int j) { return qRound(c.pointPixel(index, j).x()); };
    QVector<QRect> bars;
    bars.reserve(hi - lo + 1);
    for (int j = lo; j <= hi; ++j) {
        // A bar is as wide as the gap to the previous point; point 0 uses the gap to point 1 and a
        // one-point curve gets width 1. With pixels 100, 110, 120, point 1 has w = 10, left = 110
        // - 5 - 1 = 104 and right = 110 - 5 + 10 = 115.
        const int w = j > 0 ? px(j) - px(j - 1) : (n > 1 ? px(1) - px(0) : 1);
        const int left = px(j) - w / 2 - 1;
        const int right = px(j) - w / 2 + w;
        const int y = qRound(c.pointPixel(index, j).y());
        // min and max keep the rectangle's height positive whether the count is above or below the
        // level.
        bars.push_back(
            QRect(QPoint(left, std::min(levelY, y)), QPoint(right, std::max(levelY, y))));
    }
    const QColor colour = curveColor();
    // bars and colour are captured by value because the lambda runs at later paints, after this
    // method has returned.
    c.drawUntilRepaint([bars, colour](QPainter& painter) {
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawRects(bars);
    });
}

void ChartToolsController::applyBaseline()
{
    drawTimer_.stop();
    chart_.clearOverlay();
    const UndoStep step = undo_.step(QStringLiteral("Baseline Correction %1"));
    // The corrected curve is added only when a curve is active; the status, the button and the
    // repaint are reset either way.
    if (hasActiveCurve())
        addBaselineCorrectedCurve(store_, store_.activeCurve, clicks_.baselinePoints());
    status_.setText(0, {});
    buttons_.baseline.setChecked(false);
    chart_.repaintChart();
}

// ---------------------------------------------------------------- figures

void ChartToolsController::drawPeakMark(QPoint pos, double p)
{
    ChartView& c = chart_;
    // x is the click itself, y the nearest point's pixel for the fractional p, so the mark sits on
    // the curve; it is three vertical strokes 21 pixels tall.
    const int y = qRound(c.pointPixel(store_.activeCurve, nearestPointIndex(p, pointCount())).y());
    const int x = pos.x();
    const QColor colour = curveColor();
    c.drawUntilRepaint([x, y, colour](QPainter& painter) {
        painter.setPen(inverse(colour));
        painter.drawLine(x, y - 10, x, y + 10);
        painter.setPen(colour);
        painter.drawLine(x - 1, y - 10, x - 1, y + 10);
        painter.drawLine(x + 1, y - 10, x + 1, y + 10);
    });
}

void ChartToolsController::drawBaselinePoint(QPoint pos)
{
    const auto& points = clicks_.baselinePoints();
    // The click is already in baselinePoints (its size is 1 after the first), so the segment
    // starts at the point before it; the first point draws only its cross.
    const QPoint from = points.size() >= 2 ? pixelOf(points[points.size() - 2]) : pos;
    const QColor colour = curveColor();
    chart_.drawUntilRepaint([from, pos, colour](QPainter& painter) {
        painter.setPen(QPen(DarkRed, 1));
        painter.drawLine(from, pos);
        painter.setPen(QPen(colour, 3));
        // An 11-pixel cross with a 3-pixel pen in the curve's colour.
        painter.drawLine(pos.x() - 5, pos.y(), pos.x() + 5, pos.y());
        painter.drawLine(pos.x(), pos.y() - 5, pos.x(), pos.y() + 5);
    });
}

void ChartToolsController::drawDistanceCross(QPoint pos)
{
    // A 31-pixel cross; the distance tool draws no band.
    chart_.drawUntilRepaint([pos](QPainter& painter) {
        painter.setPen(QPen(DarkRed, 1));
        painter.drawLine(pos.x() - 15, pos.y(), pos.x() + 15, pos.y());
        painter.drawLine(pos.x(), pos.y() - 15, pos.x(), pos.y() + 15);
    });
}

void ChartToolsController::drawBaselineBand(ChartFigures& figures, QPoint mouse)
{
    if (clicks_.tool() != ChartTool::Baseline || clicks_.baselinePoints().empty())
        return;
    figures.line(pixelOf(clicks_.baselinePoints().back()), mouse, QPen(DarkRed, 1));
    // Drawing also records the mouse's axis point in movingEnd, so that field is written by the
    // overlay step, not by clicks.
    clicks_.movingEnd = axisPointAt(mouse);
}

void ChartToolsController::drawIntervalBand(ChartFigures& figures, QPoint mouse)
{
    const ChartTool tool = clicks_.tool();
    if (tool != ChartTool::Fit && tool != ChartTool::Integral)
        return;
    ChartView& c = chart_;
    // While peaks are collected, a black line crosses the whole plot at the mouse x; cursorMark
    // then holds a pixel x, and in the interval phase below a point index.
    if (clicks_.collectingPeaks()) {
        const QRect plot = c.axisRect()->rect();
        figures.line(QPoint(mouse.x(), plot.bottom()), QPoint(mouse.x(), plot.top()),
                     QPen(Qt::black, 1));
        clicks_.cursorMark = mouse.x();
        return;
    }
    // No interval point yet, so there is nothing to highlight.
    if (flags_.awaitingFirstPoint)
        return;
    const int n = pointCount();
    if (n == 0)
        return;
    // The cast truncates the fractional index toward zero.
    clicks_.cursorMark =
        static_cast<int>(clickedPointIndex(mouse.x(), c.channelZeroPixel, c.pixelsPerChannel, n));
    const int lo = std::min(clicks_.intervalFirst(), clicks_.cursorMark);
    const int hi = std::max(clicks_.intervalFirst(), clicks_.cursorMark);
    const Curve& curve = store_.curve(store_.activeCurve);
    // Highlights the active curve from the x of point lo to that of point hi, in either click
    // direction.
    c.setPointHighlight(store_.activeCurve, curve.x[static_cast<std::size_t>(lo)],
                        curve.x[static_cast<std::size_t>(hi)], IntervalYellow);
}

void ChartToolsController::drawPeakMarks(QPainter& painter)
{
    // Drawn after each paint only in Fit's interval phase while its button is still checked, so
    // the peak marks survive repaints.
    if (clicks_.tool() != ChartTool::Fit || clicks_.collectingPeaks() || !buttons_.fit.isChecked())
        return;
    chart_.drawPeakMarks(painter, store_.activeCurve, curveColor(), clicks_.peakPositions());
}

} // namespace quarvel
