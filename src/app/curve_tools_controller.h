// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/built_on_first_use.h"

class QWidget;

namespace quarvel {

class Acquisition;
class CurveStore;
class Prompts;
class TFormAve;
class TFormMath;
class UndoController;
struct EnergyCalibration;
struct ToolFlags;

// The commands that derive a new curve from the table: the spectrum
// calculator, averaging and the detector response curve. Each does nothing
// while a chart tool waits for clicks.
class CurveToolsController {
public:
    // The dialogs are children of `dialogParent`.
    CurveToolsController(CurveStore& store, const EnergyCalibration& calibration,
                         const Acquisition& acquisition, const ToolFlags& flags,
                         UndoController& undo, Prompts& prompts, QWidget* dialogParent);
    ~CurveToolsController();
    CurveToolsController(const CurveToolsController&) = delete;
    CurveToolsController& operator=(const CurveToolsController&) = delete;

    void sbMathClick();
    void mnAveragingClick();
    void mnDetResponseClick();

    // Built when they are first opened.
    BuiltOnFirstUse<TFormMath> FormMath;
    BuiltOnFirstUse<TFormAve> FormAve;

private:
    CurveStore& store_;
    const EnergyCalibration& calibration_;
    const Acquisition& acquisition_;
    const ToolFlags& flags_;
    UndoController& undo_;
    Prompts& prompts_;
};

} // namespace quarvel
