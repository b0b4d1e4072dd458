// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How one curve is drawn on the chart: its pen, symbols, stairs and the fast polyline.
#pragma once

#include "spectra/curve_store.h"

#include <qcustomplot.h>

namespace quarvel {

QCPScatterStyle::ScatterShape toScatterShape(SymbolShape shape);
Qt::PenStyle toPenStyle(LineStyle style);

// A graph whose line is drawn as one integer polyline with a cosmetic pen:
// the library's segment-by-segment drawing costs most of a repaint of a
// hundred curves of 4096 channels. Wider solid pens keep away from the slow
// wide-pen stroker (see drawWide). Printing and vector export keep the
// library's own drawing.
class CurveGraph final : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    void drawWide(QCPPainter* painter, const QPolygon& poly, int width) const;
};

} // namespace quarvel
