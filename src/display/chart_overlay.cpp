// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/chart_overlay.h"

#include "display/chart_rules.h"
#include "display/chart_view.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

void ChartFigures::line(QPoint from, QPoint to, const QPen& pen)
{
    // Each figure is a closure holding copies of its arguments, so it draws what was given at the
    // time of the call.
    add([from, to, pen](QPainter& p) {
        p.setPen(pen);
        p.drawLine(from, to);
    });
}

void ChartFigures::rectangle(const QRect& rect, const QPen& pen, const QBrush& brush)
{
    add([rect, pen, brush](QPainter& p) {
        p.setPen(pen);
        p.setBrush(brush);
        p.drawRect(rect);
    });
}

void ChartFigures::text(QPoint at, const QString& text, const QFont& font, const QColor& color)
{
    add([at, text, font, color](QPainter& p) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(at, text);
    });
}

void ChartFigures::paint(QPainter& painter) const
{
    for (const Figure& f : figures_) {
        // Saving around each figure keeps one figure's pen, brush or font from reaching the next.
        painter.save();
        f(painter);
        painter.restore();
    }
}

void FigureItem::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    // Overlay figures are drawn without antialiasing, whatever the chart's own setting.
    painter->setAntialiasing(false);
}

AfterDrawItem::AfterDrawItem(ChartView& chart, const QString& layer)
    : QCPLayerable(&chart, layer), chart_(chart)
{
}

void AfterDrawItem::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(false);
}

void AfterDrawItem::draw(QCPPainter* painter)
{
    // Saving keeps the after-draw hook's painter changes away from the layers drawn later.
    painter->save();
    chart_.Chart1AfterDraw(*painter);
    painter->restore();
}

// ---------------------------------------------------------------------------
// The chart's overlay and after-paint drawing

void ChartView::onBeforeReplot()
{
    // Whatever asked for it, a full repaint is the one the first paint owed.
    replotOnPaint_ = false;
    // A full repaint wipes what the tools drew "until the next repaint".
    if (!overlayReplot_)
        marks_->figures.clear();
}

void ChartView::replotOverlay()
{
    // The first paint draws the whole chart, overlay included.
    if (awaitingScreen()) {
        // The overlay flag is not set, so this paint may clear the marks like any full repaint.
        layOutForFirstPaint();
        return;
    }
    // While the flag is set, onBeforeReplot keeps the marks, should this replot run one; only the
    // overlay layer is asked to redraw.
    overlayReplot_ = true;
    layer(OverlayLayer)->replot();
    overlayReplot_ = false;
}

void ChartView::setOverlayStep(OverlayStep step, OverlayFn fn)
{
    // One function per step: a new one replaces the old, and an empty one switches the step off.
    overlaySteps_[static_cast<std::size_t>(step)] = std::move(fn);
}

void ChartView::tmDrawTimer()
{
    // The cursor is read once, so every step draws against the same position.
    const QPoint mouse = cursorPosition();
    // The rubber-band figures are rebuilt from scratch on each tick. Steps run in enum order, and
    // figures paint in the order added, so later steps paint over earlier ones.
    rubber_->figures.clear();
    for (const OverlayFn& step : overlaySteps_) {
        if (step)
            step(rubber_->figures, mouse);
    }
    replotOverlay();
}

void ChartView::clearOverlay()
{
    // Also hides the highlight; the figures kept until the next repaint stay.
    rubber_->figures.clear();
    highlight_->setVisible(false);
    highlight_->data()->clear();
    highlight_->pointsChanged();
    replotOverlay();
}

const ChartFigures& ChartView::overlayFigures() const
{
    return rubber_->figures;
}

void ChartView::drawUntilRepaint(ChartFigures::Figure figure)
{
    // Kept until a repaint that is not an overlay replot clears them.
    marks_->figures.add(std::move(figure));
    replotOverlay();
}

const ChartFigures& ChartView::repaintFigures() const
{
    return marks_->figures;
}

void ChartView::setPointHighlight(int index, double xFrom, double xTo, const QColor& color)
{
    QCPGraph* graph = curveGraph(index);
    // With no graph or no such curve nothing changes, and any earlier highlight stays.
    if (!graph || index >= store_.count())
        return;
    const Curve& curve = store_.curve(index);
    QVector<QCPGraphData> points;
    const std::size_t n = std::min(curve.x.size(), curve.y.size());
    for (std::size_t k = 0; k < n; ++k) {
        // Both ends are included; only the points both x and y have are taken.
        if (curve.x[k] >= xFrom && curve.x[k] <= xTo)
            points.push_back(QCPGraphData(curve.x[k], curve.y[k]));
    }
    // False tells the container the points are not known to be sorted, so it sorts them.
    highlight_->data()->set(points, false);
    highlight_->pointsChanged();
    QPen pen = graph->pen();
    pen.setColor(color);
    highlight_->setPen(pen);
    // The highlight always joins its points: a graph without lines gets plain lines in the
    // highlight colour.
    highlight_->setLineStyle(graph->lineStyle() == QCPGraph::lsNone ? QCPGraph::lsLine
                                                                    : graph->lineStyle());
    QCPScatterStyle ss = graph->scatterStyle();
    if (!ss.isNone()) {
        ss.setPen(QPen(color));
        ss.setBrush(color);
    }
    highlight_->setScatterStyle(ss);
    // Taking the graph's value axis keeps the highlight on the graph's points when the graph uses
    // the second y axis.
    highlight_->setValueAxis(graph->valueAxis());
    highlight_->setVisible(true);
    replotOverlay();
}

void ChartView::clearPointHighlight()
{
    highlight_->setVisible(false);
    highlight_->data()->clear();
    highlight_->pointsChanged();
    replotOverlay();
}

void ChartView::setAfterDrawStep(AfterDrawStep step, AfterDrawFn fn)
{
    afterDrawSteps_[static_cast<std::size_t>(step)] = std::move(fn);
}

void ChartView::Chart1AfterDraw(QPainter& painter)
{
    // The single border around the chart.
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the right and bottom edges of the border inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The steps run after the border, in enum order, each with its own saved painter state.
    for (const AfterDrawFn& step : afterDrawSteps_) {
        if (step) {
            painter.save();
            step(painter);
            painter.restore();
        }
    }
}

void ChartView::drawPeakMarks(QPainter& painter, int index, const QColor& color,
                              const std::vector<double>& peakPos) const
{
    if (index < 0 || index >= store_.count())
        return;
    const int points = static_cast<int>(store_.curve(index).y.size());
    // An empty curve gets no marks.
    if (points == 0)
        return;
    painter.setPen(QPen(color, 3));
    for (double p : peakPos) {
        // The x comes from the stored channel-to-pixel mapping, the y from the nearest point's
        // pixel; each mark is a 20-pixel vertical stroke, 3 pixels wide, centred there.
        const int x = pointIndexPixel(p);
        const int y =
            static_cast<int>(std::lround(pointPixel(index, nearestPointIndex(p, points)).y()));
        painter.drawLine(x, y - 10, x, y + 10);
    }
}

int ChartView::pointIndexPixel(double p) const
{
    return quarvel::pointIndexPixel(p, channelZeroPixel, pixelsPerChannel);
}

QPointF ChartView::pointPixel(int index, int point) const
{
    if (index < 0 || index >= store_.count())
        return {};
    const Curve& curve = store_.curve(index);
    // A point outside the curve gives a null point rather than reading past either vector.
    if (point < 0 || point >= static_cast<int>(std::min(curve.x.size(), curve.y.size())))
        return {};
    const QCPGraph* graph = curveGraph(index);
    // Without a graph the value axis follows the curve's hidden-axis flag: yAxis2 when it is set,
    // yAxis otherwise.
    QCPAxis* valueAxis = graph ? graph->valueAxis() : curve.onHiddenAxis ? yAxis2 : yAxis;
    const auto k = static_cast<std::size_t>(point);
    return {xAxis->coordToPixel(curve.x[k]), valueAxis->coordToPixel(curve.y[k])};
}

void ChartView::captureChannelPixelMapping(int index)
{
    if (index < 0 || index >= store_.count())
        return;
    const int n = static_cast<int>(store_.curve(index).x.size());
    // The mapping comes from the pixel x of the first and the last point and from the point count.
    channelPixelMapping(pointPixel(index, 0).x(), pointPixel(index, n - 1).x(), n, channelZeroPixel,
                        pixelsPerChannel);
}

} // namespace quarvel
