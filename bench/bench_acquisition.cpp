// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement poll at full link rate: the time of one poll with a whole
// second of link data queued (11,520 bytes) from the driver queue to the
// counts, and the resident memory an hour of full-rate polling adds
// ("rss_growth_kB").
#include "base/clock.h"
#include "detector/acquisition.h"
#include "detector/memory_link.h"
#include "detector/simulator_driver.h"
#include "detector/stream_recorder.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

using namespace quarvel;

SimulatorConfig saturating()
{
    SimulatorConfig config;
    config.rate = 20000.0; // more than the 4,430 counts/s the link can carry
    config.seed = 17;
    return config;
}

// One second of a saturated link, taken from the middle of a recording.
QByteArray fullSecond()
{
    QBuffer recording;
    recording.open(QIODevice::WriteOnly);
    recordSimulatedStream(saturating(), 10000, StreamMode::Spectrum, recording);
    return recording.data().mid(5 * LinkBytesPerSecond, LinkBytesPerSecond);
}

struct Measurement {
    ManualClock clock;
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    Acquisition acq{store, clock, settings, calibration};

    Measurement()
    {
        store.clearAll(1024);
        store.NewMeasuredSpectrum();
    }
};

void BM_PollFullSecond(benchmark::State& state)
{
    const bool correctResponse = state.range(0) != 0;
    const QByteArray second = fullSecond();
    Measurement m;
    MemoryLink link;
    m.acq.Begin(link, 1);
    std::int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        link.clear();
        link.append(second);
        state.ResumeTiming();
        const Acquisition::Poll poll = m.acq.readAndSort(link, 1, correctResponse);
        events += poll.tally.events;
        benchmark::DoNotOptimize(poll);
    }
    state.SetBytesProcessed(state.iterations() * second.size());
    state.counters["events_per_poll"] =
        static_cast<double>(events) / static_cast<double>(state.iterations());
}

std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_HourAtFullRate(benchmark::State& state)
{
    constexpr int WarmUpPolls = 60;
    constexpr int Polls = 3600;
    std::int64_t growth = 0;
    std::uint64_t lost = 0;
    std::uint64_t linkBytes = 0;
    for (auto _ : state) {
        Measurement m;
        SimulatorDriver simulator(m.clock, saturating());
        FtHandle handle = 0;
        simulator.openByDescription(SimulatorDriver::Description, handle);
        SendCommand(simulator, handle, cmd::StartDetector);
        m.acq.Begin(simulator, handle);
        auto pollOnce = [&] {
            m.clock.advance(1000);
            const Acquisition::Poll poll = m.acq.readAndSort(simulator, handle, false);
            m.acq.advanceTime();
            benchmark::DoNotOptimize(
                m.acq.finishPoll(m.store.title(m.store.activeCurve), 3600, poll.tally));
        };
        // Buffers reach their working size in the first polls.
        for (int i = 0; i < WarmUpPolls; ++i)
            pollOnce();
        const std::int64_t before = residentBytes();
        for (int i = 0; i < Polls; ++i)
            pollOnce();
        growth = residentBytes() - before;
        m.acq.End();
        lost = simulator.detector().lostBytes();
        linkBytes = simulator.detector().linkBytes();
    }
    state.counters["rss_growth_kB"] = static_cast<double>(growth) / 1024.0;
    state.counters["lost_bytes"] = static_cast<double>(lost);
    state.counters["link_B_per_s"] =
        static_cast<double>(linkBytes) / static_cast<double>(WarmUpPolls + Polls);
}

} // namespace

// Argument 1: events weighted by the detector response.
BENCHMARK(BM_PollFullSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HourAtFullRate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
