// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/column_reduction.h"

#include <cmath>
#include <limits>

namespace quarvel {

PixelMapping::PixelMapping(const QCPAxis& axis)
    : axis_(&axis), linear_(axis.scaleType() == QCPAxis::stLinear)
{
    const QCPRange range = axis.range();
    if (!linear_ || range.size() == 0.0) {
        linear_ = false;
        return;
    }
    // Two conversions fix the line, reversed axes included.
    lower_ = range.lower;
    origin_ = axis.coordToPixel(range.lower);
    scale_ = (axis.coordToPixel(range.upper) - origin_) / range.size();
}

void reduceToColumns(QCPGraphDataContainer::const_iterator begin,
                     QCPGraphDataContainer::const_iterator end, const PixelMapping& keyPixel,
                     QVector<QCPGraphData>& reduced)
{
    reduced.clear();
    reduced.reserve(static_cast<qsizetype>(std::min<std::ptrdiff_t>(end - begin, 1 << 16)));
    // Indices of the current column's first, lowest, highest and last point.
    QCPGraphDataContainer::const_iterator first = end;
    QCPGraphDataContainer::const_iterator low = end;
    QCPGraphDataContainer::const_iterator high = end;
    QCPGraphDataContainer::const_iterator last = end;
    int column = 0;
    const auto flush = [&] {
        if (first == end)
            return;
        reduced.append(*first);
        // The lowest and highest in the order they come, each once.
        QCPGraphDataContainer::const_iterator a = low < high ? low : high;
        QCPGraphDataContainer::const_iterator b = low < high ? high : low;
        if (a != first)
            reduced.append(*a);
        if (b != a && b != first)
            reduced.append(*b);
        if (last != b && last != first)
            reduced.append(*last);
    };
    for (auto it = begin; it != end; ++it) {
        if (std::isnan(it->value) || std::isnan(it->key))
            continue;
        const int x = pixelIndex(keyPixel(it->key));
        if (first == end || x != column) {
            flush();
            column = x;
            first = low = high = last = it;
            continue;
        }
        if (it->value < low->value)
            low = it;
        if (it->value > high->value)
            high = it;
        last = it;
    }
    flush();
}

ColumnRuns::ColumnRuns(int left, int right)
    : left_(left), right_(std::max(left, right)),
      lo_(static_cast<std::size_t>(right_ - left_ + 1), std::numeric_limits<int>::max()),
      hi_(static_cast<std::size_t>(right_ - left_ + 1), std::numeric_limits<int>::min())
{
}

void ColumnRuns::cover(int x, int y0, int y1)
{
    const auto i = static_cast<std::size_t>(x - left_);
    lo_[i] = std::min(lo_[i], std::min(y0, y1));
    hi_[i] = std::max(hi_[i], std::max(y0, y1));
}

void ColumnRuns::addPolyline(const QPolygon& poly)
{
    if (poly.size() == 1 && poly[0].x() >= left_ && poly[0].x() <= right_)
        cover(poly[0].x(), poly[0].y(), poly[0].y());
    for (qsizetype k = 1; k < poly.size(); ++k) {
        QPoint a = poly[k - 1];
        QPoint b = poly[k];
        if (a.x() > b.x())
            std::swap(a, b);
        if (b.x() < left_ || a.x() > right_)
            continue;
        if (a.x() == b.x()) {
            cover(a.x(), a.y(), b.y());
            continue;
        }
        // Each column takes the part of the segment within half a pixel of
        // its centre, as a one-pixel line steps from column to column.
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        for (int x = std::max(a.x(), left_); x <= std::min(b.x(), right_); ++x) {
            const double t0 = std::clamp((x - 0.5 - a.x()) / dx, 0.0, 1.0);
            const double t1 = std::clamp((x + 0.5 - a.x()) / dx, 0.0, 1.0);
            cover(x, qRound(a.y() + t0 * dy), qRound(a.y() + t1 * dy));
        }
    }
}

void ColumnRuns::toRects(int width, int top, int bottom, QVector<QRect>& rects) const
{
    rects.clear();
    const int from = -(width - 1) / 2;
    const int to = width / 2;
    const auto at = [&](int x) { return static_cast<std::size_t>(x - left_); };
    QRect open; // the stretch of equal columns not yet handed out
    bool isOpen = false;
    for (int x = left_; x <= right_; ++x) {
        // The column itself, thickened up and down...
        int a = lo_[at(x)] == std::numeric_limits<int>::max() ? lo_[at(x)] : lo_[at(x)] + from;
        int b = hi_[at(x)] == std::numeric_limits<int>::min() ? hi_[at(x)] : hi_[at(x)] + to;
        // ...and its neighbours, carried sideways.
        for (int c = std::max(left_, x - to); c <= std::min(right_, x - from); ++c) {
            a = std::min(a, lo_[at(c)]);
            b = std::max(b, hi_[at(c)]);
        }
        a = std::max(a, top);
        b = std::min(b, bottom);
        if (isOpen && a <= b && open.top() == a && open.bottom() == b) {
            open.setRight(x);
            continue;
        }
        if (isOpen)
            rects.append(open);
        isOpen = a <= b;
        if (isOpen)
            open = QRect(QPoint(x, a), QPoint(x, b));
    }
    if (isOpen)
        rects.append(open);
}

} // namespace quarvel
