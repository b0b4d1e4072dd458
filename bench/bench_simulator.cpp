// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the simulated detector at full link rate, in seconds of detector
// time computed per second (the "sim_s_per_s" counter).
#include "base/clock.h"
#include "detector/protocol.h"
#include "detector/simulator_driver.h"

#include <benchmark/benchmark.h>

namespace {

void runSimulator(benchmark::State& state, bool pulse)
{
    constexpr std::uint32_t SimulatedMs = 60000;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        quarvel::ManualClock clock;
        quarvel::SimulatorConfig config;
        config.rate = static_cast<double>(state.range(0));
        quarvel::SimulatorDriver driver(clock, config);
        quarvel::FtHandle h = 0;
        driver.openByDescription(quarvel::SimulatorDriver::Description, h);
        quarvel::SendCommand(driver, h, quarvel::cmd::StartDetector);
        if (pulse)
            quarvel::SendCommand(driver, h, quarvel::cmd::SelectPulseMode);
        char buffer[8192];
        // Polled each second as the acquisition does, draining everything.
        for (std::uint32_t t = 0; t < SimulatedMs; t += 1000) {
            clock.advance(1000);
            std::uint32_t queued = 0;
            while (driver.getQueueStatus(h, queued) == quarvel::FtOk && queued > 0) {
                std::uint32_t got = 0;
                driver.read(h, buffer, std::min<std::uint32_t>(queued, sizeof buffer), got);
                bytes += got;
            }
        }
    }
    state.counters["sim_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * SimulatedMs / 1000.0,
                           benchmark::Counter::kIsRate);
    state.counters["link_B_per_sim_s"] =
        static_cast<double>(bytes) /
        (static_cast<double>(state.iterations()) * SimulatedMs / 1000.0);
}

void BM_SimulatorSpectrum(benchmark::State& state)
{
    runSimulator(state, false);
}
void BM_SimulatorPulse(benchmark::State& state)
{
    runSimulator(state, true);
}

} // namespace

// 1,500 counts/s is the default rate; from about 40,000 on the detector offers
// more than the link carries. The work per simulated second must not grow with
// the rate up to the highest the options accept.
BENCHMARK(BM_SimulatorSpectrum)
    ->Arg(1500)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatorPulse)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
