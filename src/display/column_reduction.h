// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A chart 1,600 pixels wide shows at most one vertical run of each curve per
// pixel column. ColumnExtents follows a curve's polyline point by point and
// keeps, for each column, the topmost and bottommost pixel that the raster
// drawing of that polyline would set; the curve is then painted as one
// rectangle per column (or per stretch of equal columns), so that a repaint
// of a hundred curves of 4096 channels stays cheap.
//
// The pixels are those of the drawing it replaces: every segment drawn on its
// own, without antialiasing, ends rounded to whole pixels, with a solid pen
// and square caps. A one-pixel pen steps along the segment's longer axis in
// 26.6 fixed point; a wider pen fills the segment's rectangle (extended by
// half the width at both ends) at the pixel centres. The points of a column
// lie on one vertical line, so all the segments between them together cover
// exactly the segment from their lowest to their highest point: that is what
// keeps the reduction to first, lowest, highest and last point exact.

#include <QPoint>
#include <QRect>
#include <QVector>

#include <algorithm>
#include <vector>

namespace quarvel {

// Pixel positions beyond this are far outside any plot; clamping them keeps
// the rounding to int defined for huge values and infinities.
inline int pixelIndex(double pixel)
{
    constexpr double limit = 1e9;
    return qRound(std::clamp(pixel, -limit, limit));
}

class ColumnExtents {
public:
    // Keeps the pixels inside `clip`, the painter's clip in device pixels;
    // `device` is the whole paint device, at whose edges the one-pixel
    // drawing cuts its segments (wider pens are cut at the clip).
    ColumnExtents(QRect clip, QRect device, int penWidth);

    // The next point of the polyline, in whole pixels.
    void lineTo(QPoint p);
    // A gap: the next point starts a new polyline.
    void breakLine();
    // One segment as the drawing sets its pixels (both ends included).
    void segment(QPoint a, QPoint b);

    // One rectangle per column, neighbouring equal columns merged. Call
    // after the last point.
    void toRects(QVector<QRect>& rects);

    // Topmost and bottommost row set in column x; top > bottom when none.
    int top(int x) const { return lo_[index(x)]; }
    int bottom(int x) const { return hi_[index(x)]; }

private:
    std::size_t index(int x) const { return static_cast<std::size_t>(x - area_.left()); }
    void flushColumn();
    void cover(int x, int y0, int y1);
    void coverRect(int x0, int x1, int y0, int y1);
    void thinSegment(QPoint a, QPoint b);
    void steepRun(long long x, long long step, int yTop, int yBottom);
    void wideSegment(QPoint a, QPoint b);

    QRect area_;
    QRect device_;
    int width_;
    std::vector<int> lo_;
    std::vector<int> hi_;
    // The column the polyline is in: its points so far.
    bool open_ = false;
    int column_ = 0;
    int count_ = 0;
    int yMin_ = 0;
    int yMax_ = 0;
    int yLast_ = 0;
};

} // namespace quarvel
