// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zoom_controller.h"

#include "app/mca_main.h"
#include "display/axis_limits.h"
#include "display/chart_view.h"
#include "display/mca_axis.h"
#include "display/view_rules.h"
#include "spectra/curve_store.h"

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

ZoomController::ZoomController(TForm1& form) : form_(form)
{
    form_.Chart1->setOverlayStep(
        ChartView::OverlayStep::Zoom,
        [this](ChartFigures& f, QPoint mouse) { drawRubberBand(f, mouse); });
}

ZoomHistory& ZoomController::currentHistory()
{
    return form_.flags().spectrumView ? form_.zoomHistory() : form_.pulseZoomHistory();
}

void ZoomController::RecordAxesInSlot0()
{
    ChartView& c = *form_.Chart1;
    currentHistory()[0] = {c.axisMinimum(ChartAxis::Bottom), c.axisMinimum(ChartAxis::Left),
                           c.axisMaximum(ChartAxis::Bottom), c.axisMaximum(ChartAxis::Left)};
}

void ZoomController::ApplyZoomSlot0()
{
    const AxisRanges r = currentHistory()[0];
    ChartView& c = *form_.Chart1;
    for (const auto& [axis, lo, hi] :
         {std::tuple{ChartAxis::Bottom, std::min(r.xMin, r.xMax), std::max(r.xMin, r.xMax)},
          std::tuple{ChartAxis::Left, std::min(r.yMin, r.yMax), std::max(r.yMin, r.yMax)}}) {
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
    QToolButton* button = form_.sbZoom;
    if (!form_.flags().toolsIdle && button->isChecked()) {
        button->setChecked(false);
        return;
    }
    if (button->isChecked()) {
        form_.flags().toolsIdle = false;
        return;
    }
    form_.tmDraw.stop();
    form_.Chart1->clearOverlay();
    form_.flags().toolsIdle = true;
    if (!form_.flags().awaitingFirstPoint) {
        form_.flags().awaitingFirstPoint = true;
        // A cancelled zoom window leaves the axes as they were, set or not.
        const bool set = countsAxisSetByUser_;
        sbZPrevClick();
        countsAxisSetByUser_ = set;
    }
    form_.setStatusText(0, {});
}

void ZoomController::mnZoomFensterClick()
{
    if (form_.flags().toolsIdle)
        form_.sbZoom->setChecked(true);
}

void ZoomController::sbZPrevClick()
{
    if (!form_.flags().toolsIdle)
        return;
    currentHistory().PopZoomHistory();
    ApplyZoomSlot0();
    countsAxisSetByUser_ = true;
}

void ZoomController::sbZAllClick()
{
    if (!form_.flags().toolsIdle)
        return;
    currentHistory().PushZoomHistory();
    ChartView& c = *form_.Chart1;
    // The span of the data itself: the chart's own rescale would widen a flat
    // range around its value.
    c.repaintNow();
    QCPRange x = dataSpan(c.xAxis, true).value_or(c.xAxis->range());
    QCPRange y = dataSpan(c.yAxis, false).value_or(c.yAxis->range());
    if (x.lower > 0)
        x.lower = 0;
    if (y.lower > 0)
        y.lower = 0;
    if (y.upper == 0)
        y.upper = 1;
    c.setAxisAutomatic(ChartAxis::Bottom, false);
    c.setAxisAutomatic(ChartAxis::Left, false);
    c.xAxis->setRange(x);
    c.yAxis->setRange(y);
    RecordAxesInSlot0();
    c.repaintChart();
    countsAxisSetByUser_ = false;
}

bool ZoomController::Chart1MouseDown(Qt::MouseButton, QPoint pos)
{
    if (!form_.sbZoom->isChecked())
        return false;
    ChartView& c = *form_.Chart1;
    ZoomHistory& history = currentHistory();
    if (form_.flags().awaitingFirstPoint) {
        history.PushZoomHistory();
        const double x = c.xAxis->pixelToCoord(pos.x());
        const double y = c.yAxis->pixelToCoord(pos.y());
        history[0] = {x, y, x, y};
        form_.flags().awaitingFirstPoint = false;
        form_.flags().toolsIdle = false;
        form_.tmDraw.start();
        return true;
    }
    form_.tmDraw.stop();
    c.clearOverlay();
    form_.flags().awaitingFirstPoint = true;
    form_.flags().toolsIdle = true;
    form_.sbZoom->setChecked(false);
    // A window without width or height (two clicks on one point, or a second
    // click before the rubber band moved) would show nothing: the view stays.
    if (!zoomWindowRange(history[0]))
        history.PopZoomHistory();
    else
        countsAxisSetByUser_ = true;
    ApplyZoomSlot0();
    return true;
}

void ZoomController::drawRubberBand(ChartFigures& figures, QPoint mouse)
{
    if (!form_.sbZoom->isChecked() || form_.flags().awaitingFirstPoint)
        return;
    ChartView& c = *form_.Chart1;
    AxisRanges& slot = currentHistory()[0];
    const QPoint first(qRound(c.xAxis->coordToPixel(slot.xMin)),
                       qRound(c.yAxis->coordToPixel(slot.yMin)));
    figures.rectangle(QRect(first, mouse).normalized(), QPen(Qt::black, 1, Qt::DotLine));
    slot.xMax = c.xAxis->pixelToCoord(mouse.x());
    slot.yMax = c.yAxis->pixelToCoord(mouse.y());
}

void ZoomController::Chart1ClickAxis(ChartAxis axis, Qt::MouseButton button)
{
    if (button != Qt::RightButton || !form_.flags().toolsIdle)
        return;
    openAxisDialog(axis != ChartAxis::Left, true);
}

void ZoomController::openAxisDialog(bool bottom, bool recordAfter)
{
    lastAxisDialogCaption_ = form_.axisDialogCaption(bottom);
    TFormAxis& dialog = *form_.FormAxis;
    dialog.openFor(bottom ? ChartAxis::Bottom : ChartAxis::Left, lastAxisDialogCaption_);
    currentHistory().PushZoomHistory();
    dialog.showModal();
    form_.Chart1->repaintChart();
    if (recordAfter)
        RecordAxesInSlot0();
    if (!bottom)
        countsAxisSetByUser_ = true;
}

void ZoomController::Chart1MouseWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // A wheel turn in the middle of a two-click tool would shift the points
    // already clicked; the tool's own keys and buttons come first.
    if (!form_.flags().toolsIdle || delta == 0)
        return;
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
        return;
    const bool counts = modifiers == Qt::ControlModifier;
    ChartView& c = *form_.Chart1;
    QCPAxis* axis = counts ? c.yAxis : c.xAxis;
    const double anchor = axis->pixelToCoord(counts ? pos.y() : pos.x());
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
    const CurveStore& store = form_.store();
    if (countsAxisSetByUser_ || !form_.flags().spectrumView || curve < 0 || curve >= store.count())
        return;
    const std::vector<double>& y = store.curve(curve).y;
    if (y.empty())
        return;
    ChartView& c = *form_.Chart1;
    const double top = c.axisMaximum(ChartAxis::Left);
    const double grown = grownCountsMaximum(top, *std::max_element(y.begin(), y.end()));
    if (grown > top) {
        c.setAxisMaximum(ChartAxis::Left, grown);
        // Slot 0 is the view as it is now: a later zoom steps back to the grown axis.
        currentHistory()[0].yMax = grown;
    }
}

} // namespace quarvel
