// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/detector_curve.h"

#include "analysis/detector_response.h"
#include "base/prompts.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"

namespace quarvel {

int CreateDetectorCurve(CurveStore& store, const EnergyCalibration& calibration, Prompts& prompts)
{
    // When calibration.calAsE is false the user is shown NeedEnergyCalibrationMessage and -1 is
    // returned before the store is changed at all.
    if (!calibration.calAsE) {
        prompts.message(NeedEnergyCalibrationMessage);
        return -1;
    }
    store.elementPreviewActive = true;
    const bool created = store.CreateNewSpectrum(QLatin1Char('E'), QStringLiteral("Detector"));
    // The flag is cleared before the result is checked, so it is set only for the duration of
    // CreateNewSpectrum, even when that call fails.
    store.elementPreviewActive = false;
    if (!created)
        return -1;
    // The new curve is taken to be the last one in the store.
    const int r = store.count() - 1;

    const std::vector<double>& x = store.curve(r).x;
    std::span<double> y = store.writableCounts(r);
    // Bounding by both sizes keeps the loop in range if the x values and the writable counts
    // differ in length.
    for (std::size_t i = 0; i < y.size() && i < x.size(); ++i)
        y[i] = DetectorResponse(x[i]);
    store.touch(r);

    store.setSlot(r, Comment, QStringLiteral("Detector response curve."));
    store.setSlot(r, TElapsed, QStringLiteral("0"));
    store.setSlot(r, TFull, QStringLiteral("0"));
    store.fitCompCount = 0;
    return r;
}

} // namespace quarvel
