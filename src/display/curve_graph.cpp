// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/curve_graph.h"

#include "display/column_reduction.h"

#include <algorithm>
#include <utility>

namespace quarvel {

namespace {

// Appends a pixel to a polyline, dropping repeats and the middle point of a
// straight horizontal or vertical run, so that the drawn pixels stay the same.
void appendPixel(QPolygon& poly, QPoint p)
{
    const auto n = poly.size();
    if (n > 0 && poly[n - 1] == p)
        return;
    if (n > 1) {
        const QPoint a = poly[n - 2];
        QPoint& b = poly[n - 1];
        const bool vertical =
            a.x() == b.x() && b.x() == p.x() && (b.y() - a.y()) * (p.y() - b.y()) >= 0;
        const bool horizontal =
            a.y() == b.y() && b.y() == p.y() && (b.x() - a.x()) * (p.x() - b.x()) >= 0;
        if (vertical || horizontal) {
            b = p;
            return;
        }
    }
    poly.append(p);
}

} // namespace

QCPScatterStyle::ScatterShape toScatterShape(SymbolShape shape)
{
    switch (shape) {
    case SymbolShape::Square:
        return QCPScatterStyle::ssSquare;
    case SymbolShape::Circle:
        return QCPScatterStyle::ssCircle;
    case SymbolShape::Triangle:
        return QCPScatterStyle::ssTriangle;
    case SymbolShape::DownTriangle:
        return QCPScatterStyle::ssTriangleInverted;
    case SymbolShape::Cross:
        return QCPScatterStyle::ssPlus;
    case SymbolShape::DiagCross:
        return QCPScatterStyle::ssCross;
    }
    return QCPScatterStyle::ssSquare;
}

Qt::PenStyle toPenStyle(LineStyle style)
{
    switch (style) {
    case LineStyle::Solid:
        return Qt::SolidLine;
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::None:
        return Qt::NoPen;
    }
    return Qt::SolidLine;
}

void CurveGraph::draw(QCPPainter* painter)
{
    if (!drawReduced(painter))
        QCPGraph::draw(painter);
}

// Symbols, fills, patterned pens, impulses, selections and curves with
// fewer points than columns are drawn as the library draws them; so is
// every vector output, which keeps all points, and a painter that scales,
// whose device pixels are not the columns.
bool CurveGraph::drawReduced(QCPPainter* painter)
{
    if (!fastDrawing_ || painter->modes().testFlag(QCPPainter::pmVectorized) ||
        painter->deviceTransform().type() > QTransform::TxTranslate)
        return false;
    if ((mLineStyle != lsLine && mLineStyle != lsStepLeft) || mPen.style() != Qt::SolidLine ||
        !mScatterStyle.isNone() || mBrush.style() != Qt::NoBrush || selected())
        return false;
    if (!mKeyAxis || !mValueAxis || mKeyAxis->orientation() != Qt::Horizontal ||
        mKeyAxis->range().size() <= 0 || mDataContainer->isEmpty())
        return false;
    const QRect plot = mKeyAxis->axisRect()->rect();
    const QCPRange keys = mKeyAxis->range();
    const auto begin = mDataContainer->findBegin(keys.lower);
    const auto end = mDataContainer->findEnd(keys.upper);
    if (end - begin <= plot.width())
        return false;

    const int width = std::max(1, qRound(mPen.widthF()));
    const ReducedFor now{mDataContainer.data(),
                         mDataContainer->size(),
                         revision_,
                         mKeyAxis.data(),
                         mValueAxis.data(),
                         keys,
                         mValueAxis->range(),
                         mKeyAxis->scaleType(),
                         mValueAxis->scaleType(),
                         mKeyAxis->rangeReversed(),
                         mValueAxis->rangeReversed(),
                         plot,
                         width,
                         mLineStyle};
    if (!(now == reducedFor_)) {
        reduce(begin, end, width);
        reducedFor_ = now;
    }
    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mPen.color());
    painter->drawRects(rects_.constData(), static_cast<int>(rects_.size()));
    return true;
}

void CurveGraph::reduce(QCPGraphDataContainer::const_iterator begin,
                        QCPGraphDataContainer::const_iterator end, int width)
{
    ++reductions_;
    const PixelMapping keyPixel(*mKeyAxis);
    const PixelMapping valuePixel(*mValueAxis);
    reduceToColumns(begin, end, keyPixel, reduced_);

    QPolygon poly;
    if (mLineStyle == lsStepLeft) {
        // From each point level to the next point's key, then up or down.
        poly.reserve(2 * reduced_.size());
        int y = reduced_.isEmpty() ? 0 : pixelIndex(valuePixel(reduced_.front().value));
        for (const QCPGraphData& p : std::as_const(reduced_)) {
            const int x = pixelIndex(keyPixel(p.key));
            poly.append(QPoint(x, y));
            y = pixelIndex(valuePixel(p.value));
            poly.append(QPoint(x, y));
        }
    } else {
        poly.reserve(reduced_.size());
        for (const QCPGraphData& p : std::as_const(reduced_))
            poly.append(QPoint(pixelIndex(keyPixel(p.key)), pixelIndex(valuePixel(p.value))));
    }
    const QRect plot = mKeyAxis->axisRect()->rect();
    ColumnRuns runs(plot.left() - width, plot.right() + width);
    runs.addPolyline(poly);
    runs.toRects(width, plot.top() - width, plot.bottom() + width, rects_);
}

void CurveGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (!fastDrawing_ || painter->modes().testFlag(QCPPainter::pmVectorized) ||
        mPen.style() == Qt::NoPen || lines.size() < 2 || mLineStyle == lsImpulse) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    QPolygon poly;
    poly.reserve(lines.size());
    for (const QPointF& p : lines) {
        if (qIsNaN(p.x()) || qIsNaN(p.y()))
            continue;
        appendPixel(poly, QPoint(pixelIndex(p.x()), pixelIndex(p.y())));
    }
    QPen pen = mPen;
    const int width = std::max(1, qRound(pen.widthF()));
    pen.setWidth(0);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (width == 1 || pen.style() != Qt::SolidLine) {
        if (width > 1) {
            pen.setWidth(width);
            painter->setPen(pen);
        }
        painter->drawPolyline(poly);
        return;
    }
    drawWide(painter, poly, width);
}

// A wide solid line as one vertical run per pixel column: a few thousand
// short runs instead of `width` strokes of every segment.
void CurveGraph::drawWide(QCPPainter* painter, const QPolygon& poly, int width) const
{
    const QRect plot = mKeyAxis->axisRect()->rect();
    ColumnRuns runs(plot.left() - width, plot.right() + width);
    runs.addPolyline(poly);
    QVector<QRect> rects;
    runs.toRects(width, plot.top() - width, plot.bottom() + width, rects);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mPen.color());
    painter->drawRects(rects.constData(), static_cast<int>(rects.size()));
}

} // namespace quarvel
