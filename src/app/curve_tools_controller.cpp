// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/curve_tools_controller.h"

#include "analysis/detector_curve.h"
#include "app/undo_controller.h"
#include "app/window_state.h"
#include "detector/acquisition.h"
#include "display/averaging.h"
#include "display/mca_Ave.h"
#include "display/mca_math.h"
#include "spectra/curve_store.h"

namespace quarvel {

CurveToolsController::CurveToolsController(CurveStore& store, const EnergyCalibration& calibration,
                                           const Acquisition& acquisition, const ToolFlags& flags,
                                           UndoController& undo, Prompts& prompts,
                                           QWidget* dialogParent)
    : FormMath(
          [&store, &prompts, dialogParent] { return new TFormMath(store, prompts, dialogParent); }),
      FormAve([dialogParent] { return new TFormAve(dialogParent); }), store_(store),
      calibration_(calibration), acquisition_(acquisition), flags_(flags), undo_(undo),
      prompts_(prompts)
{
}

CurveToolsController::~CurveToolsController()
{
    // The dialogs refer to the store, which the window frees before its
    // children; take them down with the controller.
    delete FormMath.builtOrNull();
    delete FormAve.builtOrNull();
}

void CurveToolsController::sbMathClick()
{
    // A new curve becomes the active one, and a running measurement counts
    // into the active curve: its counts would land in the result.
    if (!flags_.toolsIdle || store_.activeCurve < 0 || acquisition_.running())
        return;
    const UndoStep step = undo_.step(QStringLiteral("Spectrum Calculator %1"));
    FormMath->showModal();
}

void CurveToolsController::mnAveragingClick()
{
    // Without an active curve there is nothing to smooth, so the dialog is
    // not offered either.
    if (!flags_.toolsIdle || store_.activeCurve < 0)
        return;
    const UndoStep step = undo_.step(QStringLiteral("Averaging %1"));
    const int points = FormAve->showModal();
    CurveStore& store = store_;
    if (CreateAverageCurve(store, store.activeCurve, points) >= 0)
        store.requestRepaint();
}

void CurveToolsController::mnDetResponseClick()
{
    if (!flags_.toolsIdle || acquisition_.running())
        return;
    const UndoStep step = undo_.step(QStringLiteral("Detector Curve"));
    CurveStore& store = store_;
    if (CreateDetectorCurve(store, calibration_, prompts_) >= 0)
        store.requestRepaint();
}

} // namespace quarvel
