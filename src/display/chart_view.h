#pragma once

#include <qcustomplot.h>

namespace quarvel {

class CurveStore;

// The spectrum chart: one graph per curve of the store, drawn on demand.
class ChartView : public QCustomPlot {
    Q_OBJECT

public:
    explicit ChartView(CurveStore& store, QWidget* parent = nullptr);

    // Mirrors the curve store into the graphs and repaints (queued).
    void repaintChart();

private:
    void syncCurves();

    CurveStore& store_;
};

} // namespace quarvel
