#include "display/chart_view.h"

#include "spectra/curve_store.h"

namespace quarvel {

ChartView::ChartView(CurveStore& store, QWidget* parent) : QCustomPlot(parent), store_(store)
{
    setObjectName(QStringLiteral("Chart1"));
    connect(&store_, &CurveStore::repaintRequested, this, &ChartView::repaintChart);
    repaintChart();
}

void ChartView::syncCurves()
{
    while (graphCount() > store_.count())
        removeGraph(graphCount() - 1);
    while (graphCount() < store_.count())
        addGraph();
    for (int i = 0; i < store_.count(); ++i) {
        const Curve& c = store_.curve(i);
        QCPGraph* g = graph(i);
        g->setName(c.title);
        g->setPen(QPen(QColor::fromRgb(c.color)));
        QVector<double> x(c.x.begin(), c.x.end());
        QVector<double> y(c.y.begin(), c.y.end());
        g->setData(x, y, true);
    }
}

void ChartView::repaintChart()
{
    syncCurves();
    replot(QCustomPlot::rpQueuedReplot);
}

} // namespace quarvel
