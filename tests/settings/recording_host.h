// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_dialog_model.h"
#include "values/settings.h"

#include <functional>
#include <optional>

namespace quarvel {

// Stands in for the main window: counts what the dialog asks of it and gives
// fixed window and axis values to save.
class RecordingHost final : public SettingsHost {
public:
    void runNewFile() override
    {
        ++newRuns;
        if (onNew)
            onNew();
    }
    void sessionReloaded() override
    {
        ++reloads;
        if (onReload)
            onReload();
    }
    void applyGrid(bool on) override { grid = on; }
    void storeWindowState(Settings& s) override
    {
        s.WindowState = 0;
        s.Top = 21;
        s.Left = 34;
        s.Width = 800;
        s.Height = 600;
        s.Xmin = 2.5;
        s.Xmax = 30.25;
        s.log = true;
    }
    void repaintChart() override { ++repaints; }

    std::function<void()> onNew;
    std::function<void()> onReload;
    int newRuns = 0;
    int reloads = 0;
    int repaints = 0;
    std::optional<bool> grid;
};

} // namespace quarvel
