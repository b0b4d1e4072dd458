// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart draws over its curves: figures in pixels and the drawing after each paint.
#pragma once

#include <qcustomplot.h>

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

namespace quarvel {

class ChartView;

// Figures drawn over the chart in pixel coordinates, kept as a list so that a
// layer can paint them again whenever it is redrawn.
class ChartFigures {
public:
    using Figure = std::function<void(QPainter&)>;

    void add(Figure figure) { figures_.push_back(std::move(figure)); }
    void line(QPoint from, QPoint to, const QPen& pen);
    void rectangle(const QRect& rect, const QPen& pen, const QBrush& brush = Qt::NoBrush);
    void text(QPoint at, const QString& text, const QFont& font, const QColor& color);

    void clear() { figures_.clear(); }
    bool empty() const { return figures_.empty(); }
    int size() const { return static_cast<int>(figures_.size()); }
    void paint(QPainter& painter) const;

private:
    std::vector<Figure> figures_;
};

// A layer item that paints a list of figures.
class FigureItem final : public QCPLayerable {
public:
    FigureItem(QCustomPlot* plot, const QString& layer) : QCPLayerable(plot, layer) {}
    ChartFigures figures;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override { figures.paint(*painter); }
};

// The layer item that runs the chart's after-paint step on every full paint.
class AfterDrawItem final : public QCPLayerable {
public:
    AfterDrawItem(ChartView& chart, const QString& layer);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    ChartView& chart_;
};

} // namespace quarvel
