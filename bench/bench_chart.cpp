// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Full repaints of a chart holding the table's 101 curves of 4096 channels on
// a 1600x900 offscreen chart, with lines and with stairs at pen widths 1 and
// 3, against the chart library drawing the same points by itself, and the
// resident memory of a process that holds them.

#include "display/chart_view.h"
#include "gui_bench_main.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <memory>

using namespace quarvel;

namespace {

constexpr int Curves = 101;
constexpr int Channels = 4096;

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

// A spectrum-like shape: a falling background, two peaks and some ripple,
// different for every curve so that no two polylines are the same.
double counts(int curve, int channel)
{
    const double c = channel;
    const double peak1 = 800.0 * std::exp(-std::pow((c - 600.0 - curve) / 12.0, 2));
    const double peak2 = 300.0 * std::exp(-std::pow((c - 2300.0 + 3 * curve) / 30.0, 2));
    const double background = 200.0 * std::exp(-c / 900.0);
    const double ripple = 15.0 * (1.0 + std::sin(0.37 * c + curve));
    return std::floor(background + peak1 + peak2 + ripple);
}

struct ChartRig {
    ChartRig(bool stairs, int width)
    {
        calibration.calAsE = false;
        settings.Stairs = stairs;
        store.chanNum = Channels;
        for (int i = 0; i < Curves; ++i) {
            store.CreateNewSpectrum(QLatin1Char('N'));
            for (int k = 0; k < Channels; ++k)
                store.setY(i, k, counts(i, k));
            store.applyListIndex(i, PropList::Width, width - 1);
        }
        chart.resize(1600, 900);
        chart.show();
        chart.xAxis->setRange(0, Channels);
        chart.yAxis->setRange(0, 1200);
        chart.repaintNow();
    }

    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    ChartView chart{store};
};

void BM_ResidentMemory(benchmark::State& state)
{
    const double before = residentMegabytes();
    auto rig = std::make_unique<ChartRig>(true, 1);
    for (auto _ : state)
        rig->chart.repaintNow();
    state.counters["rss_MB"] = residentMegabytes();
    state.counters["rss_growth_MB"] = residentMegabytes() - before;
}
BENCHMARK(BM_ResidentMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state)
{
    const bool stairs = state.range(0) != 0;
    const int width = static_cast<int>(state.range(1));
    ChartRig rig(stairs, width);
    for (auto _ : state)
        rig.chart.repaintNow();
    state.SetLabel(std::string(stairs ? "stairs" : "lines") + " width " + std::to_string(width));
}
BENCHMARK(BM_FullRepaint)
    ->ArgNames({"stairs", "width"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 3})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What a repaint costs besides the curves: axes, grid, the legend of 101
// rows and the copy to the screen.
void BM_RepaintCurvesHidden(benchmark::State& state)
{
    ChartRig rig(false, 1);
    for (int i = 0; i < Curves; ++i)
        rig.chart.curveGraph(i)->setVisible(false);
    for (auto _ : state)
        rig.chart.replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_RepaintCurvesHidden)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The yardstick: the chart library by itself, one plain graph per curve with
// the same points, axes and size, no legend, in its fastest mode (cosmetic
// pens, no antialiasing, fast polylines) with and without its own adaptive
// sampling.
void BM_ChartLibraryAlone(benchmark::State& state)
{
    const bool adaptive = state.range(0) != 0;
    QCustomPlot plot;
    plot.setPlottingHint(QCP::phFastPolylines, true);
    plot.setNotAntialiasedElements(QCP::aeAll);
    for (int i = 0; i < Curves; ++i) {
        QCPGraph* graph = plot.addGraph();
        graph->setAdaptiveSampling(adaptive);
        graph->setPen(QPen(QColor::fromHsv((i * 37) % 360, 255, 200), 0));
        QVector<double> x(Channels);
        QVector<double> y(Channels);
        for (int k = 0; k < Channels; ++k) {
            x[k] = k + 1;
            y[k] = counts(i, k);
        }
        graph->setData(x, y, true);
    }
    plot.resize(1600, 900);
    plot.show();
    plot.xAxis->setRange(0, Channels);
    plot.yAxis->setRange(0, 1200);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    for (auto _ : state)
        plot.replot(QCustomPlot::rpImmediateRefresh);
    state.SetLabel(adaptive ? "adaptive sampling" : "every point");
}
BENCHMARK(BM_ChartLibraryAlone)
    ->ArgNames({"adaptive"})
    ->Args({1})
    ->Args({0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The repaint of a running measurement: the active curve has new counts, so
// its points are copied again before the paint.
void BM_RepaintAfterNewCounts(benchmark::State& state)
{
    const bool stairs = state.range(0) != 0;
    const int width = static_cast<int>(state.range(1));
    ChartRig rig(stairs, width);
    int k = 0;
    for (auto _ : state) {
        rig.store.addY(Curves - 1, k++ % Channels, 1.0);
        rig.chart.repaintNow();
    }
    state.SetLabel(std::string(stairs ? "stairs" : "lines") + " width " + std::to_string(width));
}
BENCHMARK(BM_RepaintAfterNewCounts)
    ->ArgNames({"stairs", "width"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 3})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A pan or zoom moves every curve under the columns, so every curve is
// reduced again.
void BM_RepaintAfterPan(benchmark::State& state)
{
    ChartRig rig(state.range(0) != 0, 1);
    int k = 0;
    for (auto _ : state) {
        const double shift = (k++ % 2) * 7.0;
        rig.chart.xAxis->setRange(shift, Channels + shift);
        rig.chart.repaintNow();
    }
}
BENCHMARK(BM_RepaintAfterPan)
    ->ArgNames({"stairs"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return quarvel::runGuiBenchmarks(argc, argv);
}
