// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading a full table: 101 curves of 4096 channels.
#include "full_table.h"

#include "spectra/mca_file.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quarvel;
using quarvel::bench::fullTable;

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
