// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Background, peak search and element identification of 4,096-channel
// spectra: the simulated brass sample, and a mixture of five elements on a
// continuum. Counters give the peaks and elements found.
#include "detector/record_sorter.h"
#include "detector/sim_sources.h"
#include "peaks/element_identification.h"
#include "peaks/peak_search.h"
#include "support/xrf_spectrum.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quarvel;

constexpr int Channels = 4096;

// Bins 500,000 sampled amplitudes into 4096 channels; the fixed seed makes the spectrum the same
// every run.
std::vector<double> brass()
{
    const SourceSampler sampler(SimSource::Brass);
    SimRandom random(7);
    std::vector<double> counts(Channels, 0.0);
    for (int k = 0; k < 500000; ++k)
        counts[static_cast<std::size_t>(ChannelOfAmplitude(sampler.amplitude(random), Channels))] +=
            1.0;
    return counts;
}

// Fills s as well as drawing the counts, because the caller reads s's offsetKeV and slopeKeV for
// the energy scale; at 0.01 keV per channel the 4096 channels reach about 41 keV.
std::vector<double> mixture(XrfSpectrum& s)
{
    s.channels = Channels;
    s.slopeKeV = 0.01;
    s.continuumLevel = 60.0;
    for (const auto& [Z, counts] :
         {std::pair{24, 20000.0}, {26, 50000.0}, {29, 30000.0}, {38, 8000.0}, {82, 15000.0}})
        s.addElement(Z, counts);
    return s.draw(3);
}

// Times search and identification together; the counters keep the last iteration's totals.
void run(benchmark::State& state, const std::vector<double>& counts, const SpectrumScale& scale)
{
    PeakSearchOptions options;
    options.scale = scale;
    std::size_t peaks = 0;
    std::size_t elements = 0;
    for (auto _ : state) {
        const PeakSearchResult found = FindPeaks(counts, options);
        const Identification id = IdentifyElements(found);
        peaks = found.peaks.size();
        elements = id.elements.size();
        benchmark::DoNotOptimize(id);
    }
    state.counters["peaks"] = static_cast<double>(peaks);
    state.counters["elements"] = static_cast<double>(elements);
}

void BM_IdentifyBrass4096(benchmark::State& state)
{
    // Static, so the spectrum is built once, not once per run of this function.
    static const std::vector<double> counts = brass();
    // Scale with 0 keV at channel 0 and 64/4095 ≈ 0.0156 keV per channel, so channel 4095 is at 64
    // keV.
    run(state, counts, {true, 0.0, 64.0 / (Channels - 1)});
}
BENCHMARK(BM_IdentifyBrass4096)->Unit(benchmark::kMillisecond);

void BM_IdentifyMixture4096(benchmark::State& state)
{
    // Declared before counts, so s is constructed when mixture fills it; every function keeps its
    // own pair of statics, and each one builds the mixture once.
    static XrfSpectrum s;
    static const std::vector<double> counts = mixture(s);
    run(state, counts, {true, s.offsetKeV, s.slopeKeV});
}
BENCHMARK(BM_IdentifyMixture4096)->Unit(benchmark::kMillisecond);

// The identification alone, joint fit included, for its share of the time.
void BM_IdentifyElementsMixture4096(benchmark::State& state)
{
    static XrfSpectrum s;
    static const std::vector<double> counts = mixture(s);
    PeakSearchOptions options;
    options.scale = {true, s.offsetKeV, s.slopeKeV};
    // The peak search runs once outside the loop, so only IdentifyElements is timed.
    const PeakSearchResult found = FindPeaks(counts, options);
    for (auto _ : state)
        benchmark::DoNotOptimize(IdentifyElements(found));
}
BENCHMARK(BM_IdentifyElementsMixture4096)->Unit(benchmark::kMillisecond);

// The continuum alone, for its share of the time.
void BM_SnipBackground4096(benchmark::State& state)
{
    static XrfSpectrum s;
    static const std::vector<double> counts = mixture(s);
    DetectorModel m;
    // Sigma in channels: 0.06 keV at 0.01 keV per channel is 6 channels.
    m.Sigma = 0.06 / s.slopeKeV;
    m.Fano = 0.115;
    m.Offset = 0.0;
    m.Slope = s.slopeKeV;
    const PeakWidths widths = PeakWidths::fromModel(m);
    for (auto _ : state)
        benchmark::DoNotOptimize(SnipBackground(counts, widths));
}
BENCHMARK(BM_SnipBackground4096)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
