// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/curve_tools_controller.h"

#include "analysis/detector_curve.h"
#include "app/mca_main.h"
#include "app/undo_controller.h"
#include "display/averaging.h"
#include "display/mca_Ave.h"
#include "display/mca_math.h"
#include "spectra/curve_store.h"

namespace quarvel {

CurveToolsController::CurveToolsController(TForm1& form, Prompts& prompts)
    : FormMath(new TFormMath(form.store(), prompts, &form)), FormAve(new TFormAve(&form)),
      form_(form), prompts_(prompts)
{
}

CurveToolsController::~CurveToolsController()
{
    // The dialogs refer to the store, which the window frees before its
    // children; take them down with the controller.
    delete FormMath;
    delete FormAve;
}

void CurveToolsController::sbMathClick()
{
    // A new curve becomes the active one, and a running measurement counts
    // into the active curve: its counts would land in the result.
    if (!form_.toolsIdle || form_.store().activeCurve < 0 || form_.measuring())
        return;
    const UndoStep step = form_.undo().step(QStringLiteral("Spectrum Calculator %1"));
    FormMath->showModal();
}

void CurveToolsController::mnAveragingClick()
{
    // Without an active curve there is nothing to smooth, so the dialog is
    // not offered either.
    if (!form_.toolsIdle || form_.store().activeCurve < 0)
        return;
    const UndoStep step = form_.undo().step(QStringLiteral("Averaging %1"));
    const int points = FormAve->showModal();
    CurveStore& store = form_.store();
    if (CreateAverageCurve(store, store.activeCurve, points) >= 0)
        store.requestRepaint();
}

void CurveToolsController::mnDetResponseClick()
{
    if (!form_.toolsIdle || form_.measuring())
        return;
    const UndoStep step = form_.undo().step(QStringLiteral("Detector Curve"));
    CurveStore& store = form_.store();
    if (CreateDetectorCurve(store, form_.calibration(), prompts_) >= 0)
        store.requestRepaint();
}

} // namespace quarvel
