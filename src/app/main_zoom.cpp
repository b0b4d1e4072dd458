// Zoom All and Zoom Previous: every range change goes through the history of
// the view that is shown, so that Zoom Previous can step back.
#include "app/mca_main.h"

#include "display/chart_view.h"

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

ZoomHistory& TForm1::currentZoomHistory()
{
    return spectrumView ? zoomHistory : pulseZoomHistory;
}

void TForm1::RecordAxesInSlot0()
{
    currentZoomHistory()[0] = {Chart1->xAxis->range().lower, Chart1->yAxis->range().lower,
                               Chart1->xAxis->range().upper, Chart1->yAxis->range().upper};
}

void TForm1::ApplyZoomSlot0()
{
    const AxisRanges r = currentZoomHistory()[0];
    Chart1->setAxisAutomatic(ChartAxis::Bottom, false);
    Chart1->setAxisAutomatic(ChartAxis::Left, false);
    Chart1->xAxis->setRange(std::min(r.xMin, r.xMax), std::max(r.xMin, r.xMax));
    Chart1->yAxis->setRange(std::min(r.yMin, r.yMax), std::max(r.yMin, r.yMax));
    Chart1->repaintChart();
}

void TForm1::sbZPrevClick()
{
    if (!toolsIdle)
        return;
    currentZoomHistory().PopZoomHistory();
    ApplyZoomSlot0();
}

void TForm1::sbZAllClick()
{
    if (!toolsIdle)
        return;
    currentZoomHistory().PushZoomHistory();
    // The span of the data itself: the chart's own rescale would widen a flat
    // range around its value.
    Chart1->repaintNow();
    QCPRange x = dataSpan(Chart1->xAxis, true).value_or(Chart1->xAxis->range());
    QCPRange y = dataSpan(Chart1->yAxis, false).value_or(Chart1->yAxis->range());
    if (x.lower > 0)
        x.lower = 0;
    if (y.lower > 0)
        y.lower = 0;
    if (y.upper == 0)
        y.upper = 1;
    Chart1->xAxis->setRange(x);
    Chart1->yAxis->setRange(y);
    RecordAxesInSlot0();
    Chart1->repaintChart();
}

} // namespace quarvel
