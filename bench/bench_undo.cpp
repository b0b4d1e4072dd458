// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One step of the undo history on a full table (101 curves of 4096 channels):
// - BM_UndoStepRecorded: a change recorded as a step in the window: the copy
//   of the state before it, the comparison after it and the push, with the
//   history full (20 steps), so the oldest step goes each time;
// - BM_UndoAndRedo: Undo and Redo of one step in the window, each followed by
//   the chart drawing the table put back;
// - BM_TakeSnapshot, BM_SameContent, BM_ExchangeSnapshot: the core parts.
// The counters give the memory one state holds and the history holds at 20
// steps.
#include "app/mca_main.h"
#include "app/undo_controller.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "gui_bench_main.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "spectra/store_snapshot.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace quarvel;

constexpr int Channels = 4096;
constexpr int Curves = 101;

struct Rig {
    QTemporaryDir settingsDir;
    ScriptedPrompts prompts;
    ManualClock clock;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    std::unique_ptr<TForm1> form;
    int changes = 0;

    Rig()
    {
        form = std::make_unique<TForm1>(
            MainWindowDeps{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')});
        for (QTimer* t :
             {&form->tmConnect(), &form->tmUpdate(), &form->tmDraw(), &form->tmCursorCoord()})
            t->stop();
        form->FormProp()->setExecHook([](TFormProp&) { return 0; });
        form->resize(941, 460);
        form->show();
        CurveStore& store = form->store();
        store.clearAll(Channels);
        for (int c = 0; c < Curves; ++c) {
            store.CreateNewSpectrum(QLatin1Char('N'));
            const std::span<double> y = store.writableCounts(c);
            for (int k = 0; k < Channels; ++k)
                y[static_cast<std::size_t>(k)] = 1000.0 + k * 37.123 + c;
            store.touch(c);
        }
        form->Chart1()->repaintNow();
    }

    // A change of one curve's comment, recorded as a step.
    void step()
    {
        CurveStore& store = form->store();
        const UndoStep s = form->undo().step(QStringLiteral("Spectrum Settings %1"));
        store.setSlot(changes % Curves, Comment, QStringLiteral("note %1").arg(changes));
        ++changes;
    }
};

void BM_UndoStepRecorded(benchmark::State& state)
{
    Rig rig;
    for (int i = 0; i < UndoController::MaxSteps; ++i)
        rig.step();
    for (auto _ : state)
        rig.step();
    const UndoController& undo = rig.form->undo();
    state.counters["state_MB"] =
        static_cast<double>(snapshotBytes(rig.form->store())) / (1024.0 * 1024.0);
    state.counters["history_MB"] = static_cast<double>(undo.bytesHeld()) / (1024.0 * 1024.0);
    state.counters["steps"] = rig.form->undo().stack().count();
}
BENCHMARK(BM_UndoStepRecorded)->Unit(benchmark::kMillisecond);

void BM_UndoAndRedo(benchmark::State& state)
{
    Rig rig;
    rig.step();
    QUndoStack& stack = rig.form->undo().stack();
    for (auto _ : state) {
        stack.undo();
        rig.form->Chart1()->repaintNow();
        stack.redo();
        rig.form->Chart1()->repaintNow();
    }
}
BENCHMARK(BM_UndoAndRedo)->Unit(benchmark::kMillisecond);

void BM_TakeSnapshot(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(takeSnapshot(rig.form->store(), rig.form->calibration(),
                                              rig.form->settings()));
}
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMillisecond);

void BM_SameContent(benchmark::State& state)
{
    Rig rig;
    const StoreSnapshot s =
        takeSnapshot(rig.form->store(), rig.form->calibration(), rig.form->settings());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            sameContent(s, rig.form->store(), rig.form->calibration(), rig.form->settings()));
}
BENCHMARK(BM_SameContent)->Unit(benchmark::kMillisecond);

void BM_ExchangeSnapshot(benchmark::State& state)
{
    Rig rig;
    StoreSnapshot s =
        takeSnapshot(rig.form->store(), rig.form->calibration(), rig.form->settings());
    for (auto _ : state)
        exchangeSnapshot(s, rig.form->store(), rig.form->calibration(), rig.form->settings(),
                         true);
}
BENCHMARK(BM_ExchangeSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return quarvel::runGuiBenchmarks(argc, argv);
}
