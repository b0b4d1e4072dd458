// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Gauss fit: least squares on two lines over about 100 channels, and the
// step search on an iron-55 spectrum (Mn K-alpha and K-beta) under its time
// limit. Counters report how far each method's positions lie from the truth.
#include "analysis/fit_least_squares.h"
#include "analysis/mca_fit.h"
#include "base/clock.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace quarvel;

constexpr int Channels = 1024;
// Index 0 is 0 keV and index 1023 is 20.47 keV, about 0.02001 keV per index.
constexpr double KeVPerIndex = 20.47 / 1023.0; // channel 1 at 0 keV, 1024 at 20.47 keV
constexpr double KAlpha = 5.899;
constexpr double KBeta = 6.490;

// Mean per channel is a flat 5 plus two Gaussian lines, drawn as Poisson counts; the same seed
// always gives the same spectrum.
std::vector<double> iron55(unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<double> y(Channels);
    for (int i = 0; i < Channels; ++i) {
        const double e = i * KeVPerIndex;
        double m = 5;
        for (const auto& [a, mu] : {std::pair{2000.0, KAlpha}, {270.0, KBeta}}) {
            // Variance in keV²: 0.06² plus a term growing with energy; for K-alpha 0.0036 +
            // 0.115·0.00385·5.899 ≈ 0.00621, a sigma of about 0.079 keV.
            const double var = 0.06 * 0.06 + 0.115 * 0.00385 * mu;
            m += a * std::exp(-(e - mu) * (e - mu) / (2 * var));
        }
        y[static_cast<std::size_t>(i)] = std::poisson_distribution<int>(m)(rng);
    }
    return y;
}

// Nearest index: 5.0 keV / 0.02001 = 249.9 gives 250, and 7.0 keV gives 350.
int indexOf(double keV)
{
    return static_cast<int>(std::lround(keV / KeVPerIndex));
}

LeastSquaresProblem twoLineProblem(const std::vector<double>& y)
{
    LeastSquaresProblem p;
    p.y = y;
    p.first = indexOf(5.0);
    p.last = indexOf(7.0); // 100 channels
    // Start positions lie 20 eV inside the true energies, and each start height is the count at
    // that guess, so the fit has to move the peaks.
    for (double mu : {KAlpha + 0.02, KBeta - 0.02})
        p.peaks.push_back({y[static_cast<std::size_t>(indexOf(mu))], mu / KeVPerIndex});
    p.model.Slope = KeVPerIndex;
    p.model.Offset = 0;
    // A 0.25 keV start width in index units, about 12.5 indices.
    p.model.Sigma = 0.25 / KeVPerIndex;
    p.model.Fano = 0.113;
    return p;
}

void BM_LeastSquaresTwoLines(benchmark::State& state)
{
    const std::vector<double> y = iron55(1);
    const LeastSquaresProblem p = twoLineProblem(y);
    LeastSquaresResult r;
    for (auto _ : state) {
        r = FitLeastSquares(p);
        benchmark::DoNotOptimize(r);
    }
    // Counters come from the last fit, which is identical on every iteration.
    state.counters["channels"] = p.last - p.first + 1;
    state.counters["iterations"] = r.iterations;
    state.counters["converged"] = r.status == LeastSquaresResult::Status::Converged;
}
BENCHMARK(BM_LeastSquaresTwoLines)->Unit(benchmark::kMicrosecond);

// Both methods through the engine on the same seeded spectra; the step search
// runs on the real clock for `MaxFitT` = state.range(0) seconds.
void fitThroughEngine(benchmark::State& state, FitAlgorithm method)
{
    double passes = 0;
    double seconds = 0;
    double errAlpha = 0;
    double errBeta = 0;
    int runs = 0;
    unsigned seed = 1;
    // Setup is paused out of the timing so that only GaussFit is measured; each iteration takes a
    // new seed and thus a new spectrum.
    for (auto _ : state) {
        state.PauseTiming();
        ScriptedPrompts prompts;
        Settings settings;
        settings.MaxFitT = static_cast<int>(state.range(0));
        settings.FitMethod = method;
        EnergyCalibration calibration{1.0, 1024.0, 0.0, 20.47, true};
        CurveStore store(prompts, settings, calibration);
        store.chanNum = Channels;
        store.CreateNewSpectrum(QLatin1Char('N'));
        const std::vector<double> y = iron55(seed++);
        for (int i = 0; i < Channels; ++i)
            store.setY(0, i, y[static_cast<std::size_t>(i)]);
        DetectorModel model;
        SystemClock clock;
        FitEngine engine(store, calibration, settings, model, clock, prompts);
        state.ResumeTiming();
        const FitOutcome r =
            engine.GaussFit({{(KAlpha + 0.02) / KeVPerIndex, (KBeta - 0.02) / KeVPerIndex},
                             indexOf(5.0),
                             indexOf(7.0)});
        state.PauseTiming();
        if (r.succeeded) {
            passes += r.passes;
            seconds += r.seconds;
            // Positions are compared in keV; the counters multiply by 1000 for eV.
            errAlpha += std::fabs(r.peaks[0].position.value - KAlpha);
            errBeta += std::fabs(r.peaks[1].position.value - KBeta);
            ++runs;
        }
        state.ResumeTiming();
    }
    // Failed fits are left out of the averages; if none succeeded, these counters are not
    // reported.
    if (runs > 0) {
        state.counters["passes"] = passes / runs;
        state.counters["fit_s"] = seconds / runs;
        state.counters["KalphaErr_eV"] = 1000 * errAlpha / runs;
        state.counters["KbetaErr_eV"] = 1000 * errBeta / runs;
    }
}

void BM_StepSearchIron55(benchmark::State& state)
{
    fitThroughEngine(state, FitAlgorithm::StepSearch);
}
// The argument is MaxFitT, so each step search may run for up to 5 s of real time.
BENCHMARK(BM_StepSearchIron55)->Arg(5)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LeastSquaresIron55(benchmark::State& state)
{
    fitThroughEngine(state, FitAlgorithm::LeastSquares);
}
BENCHMARK(BM_LeastSquaresIron55)->Arg(5)->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
