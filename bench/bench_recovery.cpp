// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file while measuring, with a full table (101 curves of 4096
// channels):
// - BM_RecoveryWriteInsidePoll: a whole write done inside the poll (text and
//   disk), what a poll would cost without the worker thread;
// - BM_SnapshotOfTheCurves: the copy a poll hands to the worker;
// - BM_PollThatWritesRecovery: the real window poll on which a write is due
//   (the worker writes meanwhile);
// - BM_HourOfPollsWithRecovery: 3600 polls of one simulated hour on the manual
//   clock; the counters give the median and the longest real time of a poll.
// BM_PollThatWritesRecovery's poll_cpu_ms is the poll thread's own processor
// time, apart from waiting for a core.
#include "app/mca_main.h"
#include "app/recovery_controller.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/mca_prop.h"
#include "gui_bench_main.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "spectra/recovery_store.h"
#include "spectra/spectrum_open.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace quarvel;

constexpr int Channels = 4096;
constexpr int Curves = 101;

void fill(CurveStore& store, int curve)
{
    const std::span<double> y = store.writableCounts(curve);
    for (int k = 0; k < Channels; ++k)
        y[static_cast<std::size_t>(k)] = 1000.0 + k * 37.123 + curve; // 6 significant digits
    store.touch(curve);
}

// The window measuring into the last place of a full table.
struct Rig {
    QTemporaryDir state;
    QTemporaryDir settingsDir;
    ScriptedPrompts prompts;
    ManualClock clock;
    SimulatorConfig config = [] {
        SimulatorConfig c;
        c.rate = 20000.0;
        return c;
    }();
    SimulatorDriver detector{clock, config};
    std::unique_ptr<TForm1> form;

    explicit Rig(bool recovery = true)
    {
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        form = std::make_unique<TForm1>(
            MainWindowDeps{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')});
        for (QTimer* t :
             {&form->tmConnect(), &form->tmUpdate(), &form->tmDraw(), &form->tmCursorCoord()})
            t->stop();
        form->FormProp()->setExecHook([](TFormProp&) { return 0; });
        if (recovery)
            form->FormShow();
        CurveStore& store = form->store();
        store.clearAll(Channels);
        for (int c = 0; c < Curves - 1; ++c) {
            store.CreateNewSpectrum(QLatin1Char('N'));
            fill(store, store.count() - 1);
        }
        // One measurement outlasts every benchmark below.
        form->settings().TFull_Default = 10000;
        form->tmConnectTimer();
        form->mnStartClick();
        if (!form->measuring() || store.count() != Curves)
            throw std::runtime_error("the measurement did not start");
    }
    double lastCpuMs = 0;
    double poll()
    {
        clock.advance(1000);
        QElapsedTimer t;
        const double cpu0 = threadCpuMs();
        t.start();
        form->tmUpdateTimer();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        lastCpuMs = threadCpuMs() - cpu0;
        return ms;
    }
    static double threadCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    }
};

void BM_RecoveryWriteInsidePoll(benchmark::State& state)
{
    Rig rig;
    const RecoveryStore& files = rig.form->recovery().store();
    for (auto _ : state) {
        const SpectrumDocument doc = documentFromStore(rig.form->store(), rig.form->calibration(),
                                                       rig.form->settings(), FileAxes{});
        benchmark::DoNotOptimize(files.write(writeMc2(doc)));
    }
}
BENCHMARK(BM_RecoveryWriteInsidePoll)->Unit(benchmark::kMillisecond);

void BM_SnapshotOfTheCurves(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(documentFromStore(rig.form->store(), rig.form->calibration(),
                                                   rig.form->settings(), FileAxes{}));
}
BENCHMARK(BM_SnapshotOfTheCurves)->Unit(benchmark::kMillisecond);

void BM_PollThatWritesRecovery(benchmark::State& state)
{
    Rig rig;
    double cpu = 0;
    for (auto _ : state) {
        for (int i = 0; i < RecoverySchedule::IntervalSec - 1; ++i)
            rig.poll();
        state.SetIterationTime(rig.poll() / 1e3);
        cpu += rig.lastCpuMs;
        // The next round starts with the disk quiet again.
        rig.form->recovery().waitForWrites();
    }
    // The poll's own processor time, apart from waiting for a core.
    state.counters["poll_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PollThatWritesRecovery)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

void BM_HourOfPollsWithRecovery(benchmark::State& state)
{
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        Rig rig(state.range(0) != 0);
        const bool paced = state.range(0) == 1;
        ms.clear();
        ms.reserve(3600);
        state.ResumeTiming();
        for (int i = 0; i < 3600; ++i) {
            ms.push_back(rig.poll());
            // At the real pace a write (some 25 ms) is long done when the
            // next poll comes a second later.
            if (paced) {
                state.PauseTiming();
                rig.form->recovery().waitForWrites();
                state.ResumeTiming();
            }
        }
        rig.form->recovery().waitForWrites();
    }
    // The first poll of a window also pays for its first paint, whatever the
    // recovery file does; it is shown apart.
    state.counters["first_ms"] = ms.front();
    ms.erase(ms.begin());
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
// Argument 1: the write of each minute is done before the next poll, as at
// the real pace of a poll a second; 2: polls back to back, so that writes
// overlap the polls (a stress case); 0: no recovery file, to tell its share
// from what the machine's load does to the longest poll.
BENCHMARK(BM_HourOfPollsWithRecovery)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quarvel::runGuiBenchmarks(argc, argv);
}
