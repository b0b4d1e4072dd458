// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading a full table: 101 curves of 4096 channels.
#include "spectra/mca_file.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace quarvel;

// Measured spectra hold whole counts; `fractionalEvery` curves out of that many
// are derived curves (fits, averages) with fractional values.
SpectrumDocument fullTable(int fractionalEvery)
{
    SpectrumDocument d;
    d.channels = 4096;
    d.calibration = CalibrationPoints{};
    d.settings = FileSettings{};
    d.axes = FileAxes{};
    std::mt19937_64 rng(42);
    std::exponential_distribution<double> spread(1.0 / 2000.0);
    for (int i = 0; i < 101; ++i) {
        SpectrumCurveRecord c;
        c.title = QStringLiteral("N%1").arg(i + 1);
        c.comment = QStringLiteral("Start 12.03.2024 10:00; dead time 3.2 %");
        c.slotTexts = {"300", "300", QString::number(i % 6), "0", "0", "0", "4"};
        c.hasDisplaySlots = true;
        c.counts.resize(4096);
        const bool fractional = fractionalEvery > 0 && i % fractionalEvery == 0;
        for (double& v : c.counts) {
            const double x = spread(rng);
            v = fractional ? x / 3.0 : std::floor(x);
        }
        d.curves.push_back(std::move(c));
    }
    return d;
}

void BM_WriteMc2(benchmark::State& state)
{
    const SpectrumDocument d = fullTable(int(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = writeMc2(d);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}

void BM_ReadMc2(benchmark::State& state)
{
    const QByteArray file = writeMc2(fullTable(int(state.range(0))));
    for (auto _ : state) {
        SpectrumReadResult r = readSpectrum(file);
        if (!r.ok())
            state.SkipWithError("read error");
        benchmark::DoNotOptimize(r.document->curves.data());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

} // namespace

// Argument: every n-th curve fractional (0: all whole counts).
BENCHMARK(BM_WriteMc2)->Arg(0)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMc2)->Arg(0)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
