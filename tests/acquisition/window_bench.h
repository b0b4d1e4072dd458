// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window on offscreen widgets with the simulated detector behind the
// driver interface, everything on a manual clock. The timers do not run; the
// tests call their handlers as time passes.
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/mca_prop.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"

#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <numeric>

namespace quarvel {

struct WindowBench {
    ScriptedPrompts prompts;
    ManualClock clock{0, QDateTime(QDate(2013, 2, 3), QTime(9, 5, 7))};
    QTemporaryDir settingsDir;
    SimulatorDriver detector;
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    int propertiesShown = 0;

    explicit WindowBench(SimulatorConfig config = {}) : detector{clock, config}
    {
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        form.FormProp()->setExecHook([this](TFormProp&) {
            ++propertiesShown;
            return 0;
        });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        form.setWindowState(Qt::WindowNoState);
        form.resize(941, 460);
        form.show();
    }

    void connect()
    {
        form.tmConnectTimer();
        ASSERT_TRUE(form.detectorConnected());
    }

    // `ms` of the update timer at its current interval.
    void poll(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            clock.advance(static_cast<std::uint32_t>(form.tmUpdate().interval()));
            form.tmUpdateTimer();
        }
    }

    CurveStore& store() { return form.store(); }
    int active() { return store().activeCurve; }
    double total()
    {
        const auto& y = store().curve(active()).y;
        return std::accumulate(y.begin(), y.end(), 0.0);
    }
};

} // namespace quarvel
