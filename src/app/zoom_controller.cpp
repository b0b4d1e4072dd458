// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zoom_controller.h"

#include "app/status_line.h"
#include "app/window_state.h"
#include "display/axis_limits.h"
#include "display/chart_view.h"
#include "display/mca_axis.h"
#include "display/view_rules.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"

#include <QToolButton>

#include <algorithm>
#include <optional>

namespace quarvel {

namespace {

// The span of the data of the curves on an axis, keys or values.
std::optional<QCPRange> dataSpan(QCPAxis* axis, bool keys)
{
    std::optional<QCPRange> span;
    for (QCPAbstractPlottable* p : axis->plottables()) {
        bool found = false;
        const QCPRange r = keys ? p->getKeyRange(found) : p->getValueRange(found);
        if (!found)
            continue;
        span = span ? QCPRange(std::min(span->lower, r.lower), std::max(span->upper, r.upper)) : r;
    }
    return span;
}

} // namespace

ZoomController::ZoomController(ChartView& chart, BuiltOnFirstUse<TFormAxis>& axisDialog,
                               QToolButton& zoomButton, QTimer& drawTimer, ToolFlags& flags,
                               ZoomHistory& spectrumHistory, ZoomHistory& pulseHistory,
                               const CurveStore& store, const EnergyCalibration& calibration,
                               StatusLine& status)
    : chart_(chart), axisDialog_(axisDialog), zoomButton_(zoomButton), drawTimer_(drawTimer),
      flags_(flags), spectrumHistory_(spectrumHistory), pulseHistory_(pulseHistory), store_(store),
      calibration_(calibration), status_(status)
{
    // The chart calls this step with the mouse position whenever it draws its overlay;
    // drawRubberBand both paints the band and moves the far corner stored in slot 0.
    chart_.setOverlayStep(ChartView::OverlayStep::Zoom,
                          [this](ChartFigures& f, QPoint mouse) { drawRubberBand(f, mouse); });
}

ZoomHistory& ZoomController::currentHistory()
{
    // The history is chosen anew on each call from flags_.spectrumView, so every step below works
    // on the view that is shown at that moment.
    return flags_.spectrumView ? spectrumHistory_ : pulseHistory_;
}

void ZoomController::RecordAxesInSlot0()
{
    ChartView& c = chart_;
    // Slot 0 holds the view as it is now, as the bottom and left minimums followed by the bottom
    // and left maximums.
    currentHistory()[0] = {c.axisMinimum(ChartAxis::Bottom), c.axisMinimum(ChartAxis::Left),
                           c.axisMaximum(ChartAxis::Bottom), c.axisMaximum(ChartAxis::Left)};
}

void ZoomController::ApplyZoomSlot0()
{
    const AxisRanges r = currentHistory()[0];
    ChartView& c = chart_;
    // Slot 0 may hold its corners in either order (a band dragged up and to the left stores xMax
    // below xMin), so each pair is sorted before it reaches the axis.
    for (const auto& [axis, lo, hi] :
         {std::tuple{ChartAxis::Bottom, std::min(r.xMin, r.xMax), std::max(r.xMin, r.xMax)},
          std::tuple{ChartAxis::Left, std::min(r.yMin, r.yMax), std::max(r.yMin, r.yMax)}}) {
        // Automatic scaling is switched off first, so that the range written next stays on the
        // axis.
        c.setAxisAutomatic(axis, false);
        setAxisInThreeSteps(
            lo, hi, c.axisMaximum(axis),
            [&c, a = axis](double v) { return c.setAxisMinimum(a, v); },
            [&c, a = axis](double v) { return c.setAxisMaximum(a, v); });
    }
    c.repaintChart();
}

void ZoomController::sbZoomClick()
{
    QToolButton* button = &zoomButton_;
    // The button became checked while another tool waits for clicks: it is unchecked again and the
    // flags stay as they are.
    if (!flags_.toolsIdle && button->isChecked()) {
        button->setChecked(false);
        return;
    }
    // Checked with no tool busy: the zoom window is armed, and the next press on the chart goes to
    // Chart1MouseDown.
    if (button->isChecked()) {
        flags_.toolsIdle = false;
        return;
    }
    // Unchecked: the zoom window is cancelled, so the rubber band stops and its drawing is
    // cleared.
    drawTimer_.stop();
    chart_.clearOverlay();
    flags_.toolsIdle = true;
    // A first click has already pushed a history entry; toolsIdle is set true above so that
    // sbZPrevClick does not return early, and its pop restores the view from before the click.
    if (!flags_.awaitingFirstPoint) {
        flags_.awaitingFirstPoint = true;
        // A cancelled zoom window leaves the axes as they were, set or not.
        const bool set = countsAxisSetByUser_;
        sbZPrevClick();
        // sbZPrevClick always marks the counts axis as set, so the earlier mark is put back.
        countsAxisSetByUser_ = set;
    }
    status_.setText(0, {});
}

void ZoomController::mnZoomFensterClick()
{
    // Chart1MouseDown looks only at the button's checked state, so checking it here arms the zoom
    // window.
    if (flags_.toolsIdle)
        zoomButton_.setChecked(true);
}

void ZoomController::sbZPrevClick()
{
    // Refused while a tool runs, so the slot 0 it is filling in is not popped from under it.
    if (!flags_.toolsIdle)
        return;
    // The pop brings the previous view into slot 0, and ApplyZoomSlot0 writes it to the axes.
    currentHistory().PopZoomHistory();
    ApplyZoomSlot0();
    // A view taken back from the history counts as the user's own, so followCounts stops growing
    // the counts axis.
    countsAxisSetByUser_ = true;
}

void ZoomController::sbZAllClick()
{
    if (!flags_.toolsIdle)
        return;
    // Pushed before the axes change, so that Zoom Previous returns to the view from before Zoom
    // All.
    currentHistory().PushZoomHistory();
    ChartView& c = chart_;
    // The span of the data itself: the chart's own rescale would widen a flat
    // range around its value.
    c.repaintNow();
    // With no data on an axis, its current range is kept.
    QCPRange x = dataSpan(c.xAxis, true).value_or(c.xAxis->range());
    QCPRange y = dataSpan(c.yAxis, false).value_or(c.yAxis->range());
    // Both axes always reach down to zero: data from 100 to 900 gives 0 to 900, while a negative
    // lower end is kept.
    if (x.lower > 0)
        x.lower = 0;
    if (y.lower > 0)
        y.lower = 0;
    // Counts that are all zero give the range 0 to 0, which has no height; 0 to 1 is shown
    // instead.
    if (y.upper == 0)
        y.upper = 1;
    c.setAxisAutomatic(ChartAxis::Bottom, false);
    c.setAxisAutomatic(ChartAxis::Left, false);
    c.xAxis->setRange(x);
    c.yAxis->setRange(y);
    RecordAxesInSlot0();
    c.repaintChart();
    // After Zoom All the counts axis is left to followCounts again.
    countsAxisSetByUser_ = false;
}

bool ZoomController::Chart1MouseDown(Qt::MouseButton, QPoint pos)
{
    // False lets the press go on to the chart's other handlers.
    if (!zoomButton_.isChecked())
        return false;
    ChartView& c = chart_;
    ZoomHistory& history = currentHistory();
    // First click: the current view is pushed, and slot 0 becomes a window of no size at the
    // clicked point, whose far corner the rubber band then moves.
    if (flags_.awaitingFirstPoint) {
        history.PushZoomHistory();
        const double x = c.xAxis->pixelToCoord(pos.x());
        const double y = c.yAxis->pixelToCoord(pos.y());
        history[0] = {x, y, x, y};
        flags_.awaitingFirstPoint = false;
        flags_.toolsIdle = false;
        drawTimer_.start();
        return true;
    }
    // Second click: the tool ends; the window applied is the one the rubber band last drew,
    // because the position of this click is not read.
    drawTimer_.stop();
    c.clearOverlay();
    flags_.awaitingFirstPoint = true;
    flags_.toolsIdle = true;
    zoomButton_.setChecked(false);
    // A window without width or height (two clicks on one point, or a second
    // click before the rubber band moved) would show nothing: the view stays.
    if (!zoomWindowRange(history[0]))
        history.PopZoomHistory();
    else
        countsAxisSetByUser_ = true;
    // This runs in both branches: after a pop it writes back the view from before the first click.
    ApplyZoomSlot0();
    return true;
}

void ZoomController::drawRubberBand(ChartFigures& figures, QPoint mouse)
{
    // There is nothing to draw before the first click or after the button is unchecked.
    if (!zoomButton_.isChecked() || flags_.awaitingFirstPoint)
        return;
    ChartView& c = chart_;
    AxisRanges& slot = currentHistory()[0];
    // The first corner is turned into pixels on every redraw, from the coordinates stored at the
    // first click.
    const QPoint first(qRound(c.xAxis->coordToPixel(slot.xMin)),
                       qRound(c.yAxis->coordToPixel(slot.yMin)));
    figures.rectangle(QRect(first, mouse).normalized(), QPen(Qt::black, 1, Qt::DotLine));
    // The far corner is stored on every redraw, so slot 0 always holds the rectangle that is
    // shown.
    slot.xMax = c.xAxis->pixelToCoord(mouse.x());
    slot.yMax = c.yAxis->pixelToCoord(mouse.y());
}

void ZoomController::Chart1ClickAxis(ChartAxis axis, Qt::MouseButton button)
{
    // Only a right click opens the dialog, and only while no tool waits for clicks.
    if (button != Qt::RightButton || !flags_.toolsIdle)
        return;
    // Any axis other than Left opens the dialog of the bottom axis.
    openAxisDialog(axis != ChartAxis::Left, true);
}

void ZoomController::openAxisDialog(bool bottom, bool recordAfter)
{
    lastAxisDialogCaption_ = axisDialogCaption(
        bottom ? ChartAxis::Bottom : ChartAxis::Left,
        flags_.spectrumView ? ChartViewKind::Spectrum : ChartViewKind::Pulse, calibration_.calAsE);
    TFormAxis& dialog = *axisDialog_;
    dialog.openFor(bottom ? ChartAxis::Bottom : ChartAxis::Left, lastAxisDialogCaption_);
    // Pushed even if the dialog changes nothing, so Zoom Previous then steps back to an identical
    // view.
    currentHistory().PushZoomHistory();
    dialog.showModal();
    chart_.repaintChart();
    // With recordAfter, slot 0 becomes the range the dialog left.
    if (recordAfter)
        RecordAxesInSlot0();
    // Only the left axis is the counts axis; editing it stops followCounts.
    if (!bottom)
        countsAxisSetByUser_ = true;
}

void ZoomController::Chart1MouseWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // A wheel turn in the middle of a two-click tool would shift the points
    // already clicked; the tool's own keys and buttons come first.
    if (!flags_.toolsIdle || delta == 0)
        return;
    // The keypad bit is removed so that it does not block a plain or Ctrl turn; with any other
    // modifier, such as Shift or Alt, the wheel does nothing.
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
        return;
    const bool counts = modifiers == Qt::ControlModifier;
    ChartView& c = chart_;
    QCPAxis* axis = counts ? c.yAxis : c.xAxis;
    const double anchor = axis->pixelToCoord(counts ? pos.y() : pos.x());
    // A logarithmic step is asked for only on the counts axis and only when it is logarithmic;
    // nullopt leaves the view unchanged, with no history entry.
    const auto range = wheelZoomedRange(axis->range().lower, axis->range().upper, anchor, delta,
                                        counts && c.leftLogarithmic());
    if (!range)
        return;
    currentHistory().PushZoomHistory();
    const ChartAxis which = counts ? ChartAxis::Left : ChartAxis::Bottom;
    c.setAxisAutomatic(which, false);
    axis->setRange(range->first, range->second);
    RecordAxesInSlot0();
    c.repaintChart();
    if (counts)
        countsAxisSetByUser_ = true;
}

void ZoomController::followCounts(int curve)
{
    const CurveStore& store = store_;
    // Nothing grows once the user has set the counts axis, in the pulse view, or for an index
    // outside the store.
    if (countsAxisSetByUser_ || !flags_.spectrumView || curve < 0 || curve >= store.count())
        return;
    const std::vector<double>& y = store.curve(curve).y;
    if (y.empty())
        return;
    ChartView& c = chart_;
    const double top = c.axisMaximum(ChartAxis::Left);
    const double grown = grownCountsMaximum(top, *std::max_element(y.begin(), y.end()));
    // The axis only grows: a grown value at or below the current top is ignored.
    if (grown > top) {
        c.setAxisMaximum(ChartAxis::Left, grown);
        // Slot 0 is the view as it is now: a later zoom steps back to the grown axis.
        currentHistory()[0].yMax = grown;
    }
}

} // namespace quarvel
