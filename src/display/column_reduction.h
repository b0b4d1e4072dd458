// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A chart 1,600 pixels wide shows at most one vertical run of each curve per
// pixel column. These helpers reduce a curve to what its columns can show and
// turn that into one rectangle per column (or per stretch of equal columns),
// so that a repaint of a hundred curves of 4096 channels stays cheap.

#include <qcustomplot.h>

#include <QPolygon>
#include <QRect>
#include <QVector>

#include <algorithm>
#include <vector>

namespace quarvel {

// Axis coordinate to pixel along one axis. Linear axes skip the library's
// general conversion, which costs more than the rest of the reduction.
class PixelMapping {
public:
    explicit PixelMapping(const QCPAxis& axis);
    double operator()(double coord) const
    {
        return linear_ ? origin_ + (coord - lower_) * scale_ : axis_->coordToPixel(coord);
    }

private:
    const QCPAxis* axis_;
    bool linear_;
    double lower_ = 0.0;
    double origin_ = 0.0;
    double scale_ = 0.0;
};

// Pixel positions beyond this are far outside any plot; clamping them keeps
// the rounding to int defined for huge values and infinities.
inline int pixelIndex(double pixel)
{
    constexpr double limit = 1e6;
    return qRound(std::clamp(pixel, -limit, limit));
}

// The points [begin, end) of a curve, sorted by key, reduced to the first,
// lowest, highest and last point of each pixel column, in key order, so that
// the joins between columns stay where they were. Points without a value
// (NaN) are left out, as the drawing leaves them out.
void reduceToColumns(QCPGraphDataContainer::const_iterator begin,
                     QCPGraphDataContainer::const_iterator end, const PixelMapping& keyPixel,
                     QVector<QCPGraphData>& reduced);

// The pixels of a one-pixel polyline in the columns left..right, as one
// vertical run per column. A polyline whose neighbouring points lie in the
// same or neighbouring columns covers one run in each column, so nothing is
// lost by keeping only the run's ends.
class ColumnRuns {
public:
    ColumnRuns(int left, int right);

    void addPolyline(const QPolygon& poly);
    // The line as if drawn with a pen `width` pixels across (a cross-shaped
    // brush swept along it, as thick as a round pen in every direction), one
    // rectangle per column, neighbouring equal columns merged, rows limited
    // to top..bottom.
    void toRects(int width, int top, int bottom, QVector<QRect>& rects) const;

private:
    void cover(int x, int y0, int y1);

    int left_;
    int right_;
    std::vector<int> lo_;
    std::vector<int> hi_;
};

} // namespace quarvel
