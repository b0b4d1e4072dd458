// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How one curve is drawn on the chart: its pen, symbols, stairs and the fast polyline.
#pragma once

#include "spectra/curve_store.h"

#include <qcustomplot.h>

#include <QImage>
#include <QRect>
#include <QVector>

#include <cstdint>

namespace quarvel {

QCPScatterStyle::ScatterShape toScatterShape(SymbolShape shape);
Qt::PenStyle toPenStyle(LineStyle style);

// Fills `rects` in an opaque colour as the painter's own fill does. On an
// image in a 32-bit format, unclipped or clipped to one rectangle, without
// transformation, the pixels are written straight into the image: the raster
// engine's fill makes a call per row of each rectangle, which for the
// one-pixel columns of a curve costs several times more than the pixels.
void fillColumnRects(QPainter& painter, const QColor& colour, const QVector<QRect>& rects);

// The chart's paint buffer as an image rather than a pixmap, so that the
// column drawing can write its pixels straight into it (fillColumnRects).
class ImagePaintBuffer final : public QCPAbstractPaintBuffer {
public:
    ImagePaintBuffer(const QSize& size, double devicePixelRatio);

    QCPPainter* startPainting() override;
    void draw(QCPPainter* painter) const override;
    void clear(const QColor& colour) override;

protected:
    void reallocateBuffer() override;

private:
    QImage image_;
};

// A graph drawn for speed with the pixels the chart library would set (see
// ColumnExtents): solid lines and stairs become one rectangle per pixel
// column. A curve with more points than the plot has pixel columns is
// reduced to the first, lowest, highest and last point of each column once,
// and the rectangles are kept until the points, the axes, the plot or the
// pen change. Symbols, patterned pens and fills, selections, and every vector
// output (print, SVG, PDF, metafiles), which keeps all points, are drawn by
// the library itself.
class CurveGraph final : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

    // Whoever writes the points calls this, so that the next paint reduces
    // them again.
    void pointsChanged() { ++revision_; }
    // Off: every point through the chart library's own drawing, the picture
    // the fast drawing must match.
    void setFastDrawing(bool on) { fastDrawing_ = on; }
    bool fastDrawing() const { return fastDrawing_; }
    // How often the points have been reduced to pixel columns.
    int reductionCount() const { return reductions_; }

protected:
    void draw(QCPPainter* painter) override;
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    // What a reduction was made for; any difference makes it stale.
    struct ReducedFor {
        const void* data = nullptr;
        int size = 0;
        std::uint64_t revision = 0;
        const QCPAxis* keyAxis = nullptr;
        const QCPAxis* valueAxis = nullptr;
        QCPRange keyRange;
        QCPRange valueRange;
        int keyScale = 0;
        int valueScale = 0;
        bool keyReversed = false;
        bool valueReversed = false;
        QRect plot;
        QRect clip;
        QRect device;
        int width = 0;
        int lineStyle = 0;
        bool operator==(const ReducedFor&) const = default;
    };

    // The pen's width in pixels when the painter and the pen allow the
    // column drawing, else 0.
    int columnPenWidth(const QCPPainter* painter, const QPen& pen) const;
    bool drawReduced(QCPPainter* painter);
    bool reduce(QCPGraphDataContainer::const_iterator begin,
                QCPGraphDataContainer::const_iterator end, QRect clip, QRect device, int width);

    bool fastDrawing_ = true;
    std::uint64_t revision_ = 0;
    int reductions_ = 0;
    ReducedFor reducedFor_;
    bool reducedOk_ = false;
    QVector<QRect> rects_;
};

} // namespace quarvel
