#include "analysis/representation.h"

#include "analysis/calibration.h"
#include "spectra/curve_store.h"

namespace quarvel {

void applyRepresentation(CurveStore& store, const EnergyCalibration& cal)
{
    for (int i = 0; i < store.count(); ++i) {
        std::vector<double>& x = store.curve(i).x;
        for (std::size_t k = 0; k < x.size(); ++k)
            x[k] = cal.xOfChannel(static_cast<int>(k) + 1);
        store.touch(i);
    }
    if (store.HasRealCurves())
        store.dataChanged = true;
}

bool sameRepresentation(const EnergyCalibration& a, const EnergyCalibration& b)
{
    if (a.calAsE != b.calAsE)
        return false;
    return !a.calAsE || (a.n1 == b.n1 && a.n2 == b.n2 && a.E1 == b.E1 && a.E2 == b.E2);
}

} // namespace quarvel
