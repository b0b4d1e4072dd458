// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/column_reduction.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace quarvel {

namespace {

constexpr int None = std::numeric_limits<int>::max();

long long floorDiv(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

long long ceilDiv(long long a, long long b)
{
    return -floorDiv(-a, b);
}

// Shortens the segment to the box, as the one-pixel drawing does before it
// steps; false when nothing of it is left.
bool clipToBox(double& x1, double& y1, double& x2, double& y2, double xmin, double xmax,
               double ymin, double ymax)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    if (x1 < xmin) {
        if (x2 <= xmin)
            return false;
        y1 += (y2 - y1) / (x2 - x1) * (xmin - x1);
        x1 = xmin;
    } else if (x1 > xmax) {
        if (x2 >= xmax)
            return false;
        y1 += (y2 - y1) / (x2 - x1) * (xmax - x1);
        x1 = xmax;
    }
    if (x2 < xmin) {
        y2 += (y2 - y1) / (x2 - x1) * (xmin - x2);
        x2 = xmin;
    } else if (x2 > xmax) {
        y2 += (y2 - y1) / (x2 - x1) * (xmax - x2);
        x2 = xmax;
    }
    if (y1 < ymin) {
        if (y2 <= ymin)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (ymin - y1);
        y1 = ymin;
    } else if (y1 > ymax) {
        if (y2 >= ymax)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (ymax - y1);
        y1 = ymax;
    }
    if (y2 < ymin) {
        x2 += (x2 - x1) / (y2 - y1) * (ymin - y2);
        y2 = ymin;
    } else if (y2 > ymax) {
        x2 += (x2 - x1) / (y2 - y1) * (ymax - y2);
        y2 = ymax;
    }
    return true;
}

// 26.6 fixed point, truncated as the drawing converts.
int toFixed6(double v)
{
    return static_cast<int>(v * 64.0);
}

// 16.16 quotient, truncated towards zero.
long long fixedDiv(long long num, long long den)
{
    return num * 65536 / den;
}

QPointF snap(QPointF p)
{
    return {std::floor(p.x() * 64.0) * (1.0 / 64.0), std::floor(p.y() * 64.0) * (1.0 / 64.0)};
}

// An edge's slope; a flat edge, never stepped along, gets a huge one.
double safeDivide(double x, double y)
{
    if (y == 0.0)
        return x > 0.0 ? 1e20 : -1e20;
    return x / y;
}

// 16.16 fixed point, truncated, held within the range of int pixels.
long long toFixed16(double v)
{
    constexpr double limit = 2147483647.0 * 65536.0;
    const double t = v * 65536.0;
    if (t > limit)
        return 2147483647LL * 65536;
    if (t < -limit)
        return -2147483648LL * 65536;
    return static_cast<long long>(t);
}

// The x of an edge at the centre of row y: start at row `row`, plus a step a row.
struct Edge {
    long long start;
    long long step;
    int row;
};

} // namespace

ColumnExtents::ColumnExtents(QRect clip, QRect device, int penWidth)
    : area_(clip.normalized()), device_(device), width_(std::max(1, penWidth)),
      lo_(static_cast<std::size_t>(std::max(0, area_.width())), None),
      hi_(static_cast<std::size_t>(std::max(0, area_.width())), std::numeric_limits<int>::min())
{
}

void ColumnExtents::cover(int x, int y0, int y1)
{
    if (x < area_.left() || x > area_.right())
        return;
    y0 = std::max(y0, area_.top());
    y1 = std::min(y1, area_.bottom());
    if (y0 > y1)
        return;
    const std::size_t i = index(x);
    lo_[i] = std::min(lo_[i], y0);
    hi_[i] = std::max(hi_[i], y1);
}

void ColumnExtents::coverRect(int x0, int x1, int y0, int y1)
{
    for (int x = std::max(x0, area_.left()); x <= std::min(x1, area_.right()); ++x)
        cover(x, y0, y1);
}

void ColumnExtents::lineTo(QPoint p)
{
    if (open_ && p.x() == column_) {
        yMin_ = std::min(yMin_, p.y());
        yMax_ = std::max(yMax_, p.y());
        yLast_ = p.y();
        ++count_;
        return;
    }
    if (open_) {
        flushColumn();
        segment(QPoint(column_, yLast_), p);
    }
    open_ = true;
    column_ = p.x();
    count_ = 1;
    yMin_ = yMax_ = yLast_ = p.y();
}

void ColumnExtents::breakLine()
{
    if (open_)
        flushColumn();
    open_ = false;
}

// The segments inside one column lie on one vertical line; together they
// cover the segment between its lowest and highest point. A lone point
// draws no segment of its own.
void ColumnExtents::flushColumn()
{
    if (count_ > 1)
        segment(QPoint(column_, yMin_), QPoint(column_, yMax_));
    count_ = 0;
}

void ColumnExtents::segment(QPoint a, QPoint b)
{
    // Nothing of a segment wholly beside the kept columns can show.
    const int reach = width_ + 1;
    if (std::max(a.x(), b.x()) < area_.left() - reach ||
        std::min(a.x(), b.x()) > area_.right() + reach)
        return;
    if (width_ == 1)
        thinSegment(a, b);
    else
        wideSegment(a, b);
}

// The one-pixel pen: one pixel per step along the longer axis, the other
// coordinate carried in 16.16 fixed point from the segment's 26.6 ends.
void ColumnExtents::thinSegment(QPoint a, QPoint b)
{
    if (a == b) {
        cover(a.x(), a.y(), a.y());
        return;
    }
    double rx1 = a.x();
    double ry1 = a.y();
    double rx2 = b.x();
    double ry2 = b.y();
    if (!clipToBox(rx1, ry1, rx2, ry2, device_.left() - 1, device_.right() + 2, device_.top() - 1,
                   device_.bottom() + 2))
        return;
    int x1 = toFixed6(rx1);
    int y1 = toFixed6(ry1);
    int x2 = toFixed6(rx2);
    int y2 = toFixed6(ry2);
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const long long step = fixedDiv(x2 - x1, y2 - y1);
        // Half a pixel more at both ends: the square caps.
        long long x = static_cast<long long>(x1) * 1024 - (step >> 1);
        y1 -= 32;
        y2 += 32;
        const int y = (y1 + 32) >> 6;
        const int ys = (y2 + 32) >> 6;
        if (y == ys)
            return;
        x += ((static_cast<long long>(y) * 64 + (step > 0 ? 32 : 0) - y1) * step) >> 6;
        steepRun(x, step, y, ys - 1);
        return;
    }
    if (x1 == x2)
        return;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long step = fixedDiv(y2 - y1, x2 - x1);
    long long y = static_cast<long long>(y1) * 1024 - (step >> 1);
    x1 -= 32;
    x2 += 32;
    int x = (x1 + 32) >> 6;
    const int xs = (x2 + 32) >> 6;
    if (x == xs)
        return;
    y += ((static_cast<long long>(x) * 64 + (step > 0 ? 32 : 0) - x1) * step) >> 6;
    if (x < area_.left()) {
        y += (area_.left() - x) * step;
        x = area_.left();
    }
    for (; x < xs && x <= area_.right(); ++x, y += step) {
        const int row = static_cast<int>(y >> 16);
        cover(x, row, row);
    }
}

// Rows yTop..yBottom of a steep one-pixel segment, row k in column
// (x + k * step) >> 16: one run per column.
void ColumnExtents::steepRun(long long x, long long step, int yTop, int yBottom)
{
    if (yTop < area_.top()) {
        x += (area_.top() - yTop) * step;
        yTop = area_.top();
    }
    yBottom = std::min(yBottom, area_.bottom());
    for (int y = yTop; y <= yBottom;) {
        const long long column = x >> 16;
        long long rows = static_cast<long long>(yBottom) - y + 1;
        if (step > 0)
            rows = std::min(rows, ceilDiv((column + 1) * 65536 - x, step));
        else if (step < 0)
            rows = std::min(rows, floorDiv(x - column * 65536, -step) + 1);
        const int last = y + static_cast<int>(rows) - 1;
        cover(static_cast<int>(column), y, last);
        x += rows * step;
        y = last + 1;
    }
}

// A wider pen fills the segment's rectangle, lengthened by half the width at
// both ends, at the pixel centres, in the drawing's own steps: the segment is
// first cut to the clip (widened by the pen), the corners are snapped to
// 26.6, and each edge is followed row by row in 16.16 fixed point.
void ColumnExtents::wideSegment(QPoint a, QPoint b)
{
    const int w = width_;
    // Upright rectangles (and a lone point, a square) take whole pixels:
    // half the width to the left and above, the rest to the right and below.
    if (a.x() == b.x() || a.y() == b.y()) {
        coverRect(std::min(a.x(), b.x()) - w / 2, std::max(a.x(), b.x()) + (w - 1) / 2,
                  std::min(a.y(), b.y()) - w / 2, std::max(a.y(), b.y()) + (w - 1) / 2);
        return;
    }
    const QPointF fa(a);
    const QPointF fb(b);
    const QPointF span = fb - fa;
    double rel = w / std::sqrt(span.x() * span.x() + span.y() * span.y());
    QPointF pa = fa - (0.5 * rel) * (fb - fa);
    QPointF pb = fb + (0.5 * rel) * (fb - fa);
    const QPointF offs = QPointF(std::abs(fb.y() - fa.y()), std::abs(fb.x() - fa.x())) * rel * 0.5;
    const QRectF box(QPointF(area_.topLeft()) - offs,
                     QPointF(area_.bottomRight() + QPoint(1, 1)) + offs);
    double x1 = pa.x();
    double y1 = pa.y();
    double x2 = pb.x();
    double y2 = pb.y();
    if (!clipToBox(x1, y1, x2, y2, box.left(), box.right(), box.top(), box.bottom()))
        return;
    pa = QPointF(x1, y1);
    pb = QPointF(x2, y2);
    const QPointF d0 = fa - fb;
    const QPointF d1 = pa - pb;
    const double l1 = d1.x() * d1.x() + d1.y() * d1.y();
    if (l1 == 0.0)
        return;
    rel *= std::sqrt((d0.x() * d0.x() + d0.y() * d0.y()) / l1);

    // A cut that leaves the segment upright within 1/64 pixel: a rectangle
    // of whole pixels, a flat one turned on its side first.
    const auto same26Dot6 = [](double p, double q) {
        return static_cast<int>((q - p) * 64.0) == 0;
    };
    if (same26Dot6(pa.y(), pb.y())) {
        const double x = (pa.x() + pb.x()) * 0.5;
        const double dx = std::abs(pb.x() - pa.x()) * 0.5;
        const double y = pa.y();
        const double dy = rel * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        rel = 1.0 / rel;
    }
    if (same26Dot6(pa.x(), pb.x())) {
        if (pa.y() > pb.y())
            std::swap(pa, pb);
        const double halfWidth = 0.5 * rel * (pb.y() - pa.y());
        const double l = std::clamp(pa.x() - halfWidth, double(area_.left()), area_.right() + 1.0);
        const double r = std::clamp(pa.x() + halfWidth, double(area_.left()), area_.right() + 1.0);
        const double t = std::clamp(pa.y(), double(area_.top()), area_.bottom() + 1.0);
        const double u = std::clamp(pb.y(), double(area_.top()), area_.bottom() + 1.0);
        if (same26Dot6(l, r) || same26Dot6(t, u))
            return;
        coverRect(static_cast<int>(l + 0.5), r < 0.5 ? -1 : static_cast<int>(r - 0.5),
                  static_cast<int>(t + 0.5), u < 0.5 ? -1 : static_cast<int>(u - 0.5));
        return;
    }

    if (pa.y() > pb.y())
        std::swap(pa, pb);
    const QPointF half = (pb - pa) * (0.5 * rel);
    const QPointF perp(half.y(), -half.x());
    QPointF top;
    QPointF left;
    QPointF right;
    QPointF bottom;
    if (pa.x() < pb.x()) {
        top = snap(pa + perp);
        left = snap(pa - perp);
        right = snap(pb + perp);
        bottom = snap(pb - perp);
    } else {
        top = snap(pa - perp);
        left = snap(pb - perp);
        right = snap(pa + perp);
        bottom = snap(pb + perp);
    }
    const double topLeft = safeDivide(left.x() - top.x(), left.y() - top.y());
    const double topRight = safeDivide(right.x() - top.x(), right.y() - top.y());
    const double bottomLeft = safeDivide(bottom.x() - left.x(), bottom.y() - left.y());
    const double bottomRight = safeDivide(bottom.x() - right.x(), bottom.y() - right.y());

    const auto rowAbove = [](double y) { return y < 0.5 ? -1 : static_cast<int>(y - 0.5); };
    const int iTop = static_cast<int>(top.y() + 0.5);
    const int iLeft = rowAbove(left.y());
    const int iRight = rowAbove(right.y());
    const int iBottom = rowAbove(bottom.y());
    // Each edge starts at the centre of its first row and steps by its slope.
    const Edge edges[4] = {
        {toFixed16(top.x() + 0.5 + (iTop + 0.5 - top.y()) * topLeft), toFixed16(topLeft), iTop},
        {toFixed16(left.x() + 0.5 + (iLeft + 1.5 - left.y()) * bottomLeft), toFixed16(bottomLeft),
         iLeft + 1},
        {toFixed16(top.x() - 0.5 + (iTop + 0.5 - top.y()) * topRight), toFixed16(topRight), iTop},
        {toFixed16(right.x() - 0.5 + (iRight + 1.5 - right.y()) * bottomRight),
         toFixed16(bottomRight), iRight + 1},
    };
    const int first = std::max(iTop, area_.top());
    const int last = std::min(iBottom, area_.bottom());
    for (int y = first; y <= last; ++y) {
        const Edge& l = y <= iLeft ? edges[0] : edges[1];
        const Edge& r = y <= iRight ? edges[2] : edges[3];
        const int x1 = static_cast<int>((l.start + (y - l.row) * l.step) >> 16);
        const int x2 = static_cast<int>((r.start + (y - r.row) * r.step) >> 16);
        for (int x = std::max(x1, area_.left()); x <= std::min(x2, area_.right()); ++x)
            cover(x, y, y);
    }
}

void ColumnExtents::toRects(QVector<QRect>& rects)
{
    breakLine();
    rects.clear();
    QRect open;
    bool isOpen = false;
    for (int x = area_.left(); x <= area_.right(); ++x) {
        const int a = lo_[index(x)];
        const int b = hi_[index(x)];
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
