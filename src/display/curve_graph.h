// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/curve_store.h"

#include <qcustomplot.h>

#include <QRect>
#include <QVector>

#include <cstdint>

namespace quarvel {

QCPScatterStyle::ScatterShape toScatterShape(SymbolShape shape);
Qt::PenStyle toPenStyle(LineStyle style);

// A graph drawn for speed with the same pixels as the chart library would
// draw. A curve with more points than the plot has pixel columns is reduced
// to the first, lowest, highest and last point of each column and drawn as
// one rectangle per column; the reduction is kept until the points, the axes,
// the plot or the pen change. Other curves are drawn as one integer polyline
// with a cosmetic pen, as the library's segment-by-segment drawing is slow.
// Printing and vector export draw every point with the library's own drawing.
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
        int width = 0;
        int lineStyle = 0;
        bool operator==(const ReducedFor&) const = default;
    };

    bool drawReduced(QCPPainter* painter);
    void reduce(QCPGraphDataContainer::const_iterator begin,
                QCPGraphDataContainer::const_iterator end, int width);
    void drawWide(QCPPainter* painter, const QPolygon& poly, int width) const;

    bool fastDrawing_ = true;
    std::uint64_t revision_ = 0;
    int reductions_ = 0;
    ReducedFor reducedFor_;
    QVector<QCPGraphData> reduced_;
    QVector<QRect> rects_;
};

} // namespace quarvel
