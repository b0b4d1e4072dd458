// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <optional>

namespace quarvel {

class CurveStore;
class Prompts;
struct EnergyCalibration;
struct ToolFlags;

// File/Export Spectrum...: the curves as IAEA SPE (one curve, chosen when
// there are several) or CSV, for other programs. The save dialog is a hook so
// that tests choose a name and a file type without a real dialog.
class SpectrumExportController {
public:
    // The dialog's answer: the name as typed and the 0-based file type entry.
    struct SaveChoice {
        QString fileName;
        int filter = 0;
    };
    // The dialog asks nothing about an existing file: the name it returns
    // gets the extension of the chosen type first, and the question is asked
    // about that name.
    using SaveDialogHook =
        std::function<std::optional<SaveChoice>(const QString& title, const QStringList& filters)>;

    // `endMeasurement` ends a running measurement and shows the spectrum view;
    // the dialog is a child of `dialogParent`.
    SpectrumExportController(const CurveStore& store, const EnergyCalibration& calibration,
                             const ToolFlags& flags, std::function<void()> endMeasurement,
                             Prompts& prompts, QWidget* dialogParent);

    void mnExportSpectrumClick();

    void setSaveDialogHook(SaveDialogHook hook) { saveDialog_ = std::move(hook); }

private:
    const CurveStore& store_;
    const EnergyCalibration& calibration_;
    const ToolFlags& flags_;
    std::function<void()> endMeasurement_;
    Prompts& prompts_;
    SaveDialogHook saveDialog_;
};

} // namespace quarvel
