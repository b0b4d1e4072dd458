// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/curve_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

void CurveGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || mPen.style() == Qt::NoPen ||
        lines.size() < 2 || mLineStyle == lsImpulse) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    constexpr double limit = 1e6; // pixels; far outside any plot
    QPolygon poly;
    poly.reserve(lines.size());
    for (const QPointF& p : lines) {
        if (qIsNaN(p.x()) || qIsNaN(p.y()))
            continue;
        appendPixel(poly, QPoint(qRound(std::clamp(p.x(), -limit, limit)),
                                 qRound(std::clamp(p.y(), -limit, limit))));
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

// A wide solid line as the one-pixel line swept by a cross-shaped brush
// `width` pixels across, which is as thick as a round pen in every
// direction. The pixels a monotonic polyline covers in each column form one
// run, so the wide line is one vertical run per column: a few thousand
// short runs instead of `width` strokes of every segment.
void CurveGraph::drawWide(QCPPainter* painter, const QPolygon& poly, int width) const
{
    const QRect plot = mKeyAxis->axisRect()->rect();
    const int left = plot.left() - width;
    const int right = plot.right() + width;
    const int columns = right - left + 1;
    std::vector<int> lo(static_cast<std::size_t>(columns), std::numeric_limits<int>::max());
    std::vector<int> hi(static_cast<std::size_t>(columns), std::numeric_limits<int>::min());
    const auto cover = [&](int x, int y0, int y1) {
        const auto i = static_cast<std::size_t>(x - left);
        lo[i] = std::min(lo[i], std::min(y0, y1));
        hi[i] = std::max(hi[i], std::max(y0, y1));
    };
    for (qsizetype k = 1; k < poly.size(); ++k) {
        QPoint a = poly[k - 1];
        QPoint b = poly[k];
        if (a.x() > b.x())
            std::swap(a, b);
        if (b.x() < left || a.x() > right)
            continue;
        if (a.x() == b.x()) {
            cover(a.x(), a.y(), b.y());
            continue;
        }
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        for (int x = std::max(a.x(), left); x <= std::min(b.x(), right); ++x) {
            const double t0 = std::clamp((x - 0.5 - a.x()) / dx, 0.0, 1.0);
            const double t1 = std::clamp((x + 0.5 - a.x()) / dx, 0.0, 1.0);
            cover(x, qRound(a.y() + t0 * dy), qRound(a.y() + t1 * dy));
        }
    }

    const int from = -(width - 1) / 2;
    const int to = width / 2;
    const int top = plot.top() - width;
    const int bottom = plot.bottom() + width;
    QVector<QLine> runs;
    runs.reserve(columns);
    const auto at = [&](int x) { return static_cast<std::size_t>(x - left); };
    for (int x = left; x <= right; ++x) {
        // The column itself, thickened up and down...
        int a = lo[at(x)] == std::numeric_limits<int>::max() ? lo[at(x)] : lo[at(x)] + from;
        int b = hi[at(x)] == std::numeric_limits<int>::min() ? hi[at(x)] : hi[at(x)] + to;
        // ...and its neighbours, carried sideways.
        for (int c = std::max(left, x - to); c <= std::min(right, x - from); ++c) {
            a = std::min(a, lo[at(c)]);
            b = std::max(b, hi[at(c)]);
        }
        if (a > b)
            continue;
        a = std::max(a, top);
        b = std::min(b, bottom);
        if (a <= b)
            runs.append(QLine(x, a, x, b));
    }
    painter->drawLines(runs);
}

} // namespace quarvel
