// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/representation.h"

#include "spectra/curve_store.h"
#include "values/calibration.h"

namespace quarvel {

void applyRepresentation(CurveStore& store, const EnergyCalibration& cal)
{
    store.rewriteX(cal);
    if (store.HasRealCurves())
        store.dataChanged = true;
}

} // namespace quarvel
