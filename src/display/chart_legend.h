// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's legend: one row per curve, each the same height.
#pragma once

#include <qcustomplot.h>

namespace quarvel {

class ChartView;

// One legend row: the swatch of the curve's graph and its text, which the
// chart's legend-text hook may change (the "*" of the active curve). Rows
// keep their height, so that every row has the same pitch and a click
// position maps to a row by arithmetic.
class CurveLegendItem final : public QCPAbstractLegendItem {
public:
    CurveLegendItem(QCPLegend* legend, ChartView& chart, int row, int curve);

    int row() const { return row_; }

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;

private:
    ChartView& chart_;
    int row_;
    int curve_;
};

} // namespace quarvel
