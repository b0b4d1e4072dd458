// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/peak_tables.h"

#include <qcustomplot.h>

#include <QPoint>

#include <functional>
#include <optional>

namespace quarvel {

class ChartView;
class CurveStore;
struct EnergyCalibration;

// The marks of found peaks on the chart: a short line above each peak and the
// line that explains it ("Cu Kα"). They are painted with every full repaint,
// on the layer of the program's own drawing, so prints, exported pictures and
// reports show them too.
class PeakMarks final : public QCPLayerable {
public:
    struct Marked {
        const PeakFindings* findings = nullptr; // nothing is marked without
        int curve = -1;                         // the searched curve
        int selected = -1;                      // drawn in red
    };

    PeakMarks(ChartView& chart, const CurveStore& store, const EnergyCalibration& calibration);

    // Asked on every paint, so that marks of a curve that is gone go with it.
    std::function<Marked()> source;

    // The x of a mark and the y of its upper end, in chart pixels; none when
    // the peak lies off the plot.
    std::optional<QPoint> markPixel(int peak) const;
    // The peak whose mark lies within a few pixels of x; -1 for none.
    int peakAt(int x) const;

protected:
    QRect clipRect() const override;
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    std::optional<QPoint> markPixel(const Marked& m, int peak) const;

    ChartView& chart_;
    const CurveStore& store_;
    const EnergyCalibration& calibration_;
};

} // namespace quarvel
