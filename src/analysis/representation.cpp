// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/representation.h"

#include "analysis/calibration.h"
#include "spectra/curve_store.h"

namespace quarvel {

// Every curve's x values are rewritten for the calibration; the store is marked changed only when
// it holds real curves.
void applyRepresentation(CurveStore& store, const EnergyCalibration& cal)
{
    store.rewriteX(cal);
    if (store.HasRealCurves())
        store.dataChanged = true;
}

// With energy off, the calibration points are ignored; with it on, any of the four point values
// must match exactly.
bool sameRepresentation(const EnergyCalibration& a, const EnergyCalibration& b)
{
    if (a.calAsE != b.calAsE)
        return false;
    return !a.calAsE || (a.n1 == b.n1 && a.n2 == b.n2 && a.E1 == b.E1 && a.E2 == b.E2);
}

} // namespace quarvel
