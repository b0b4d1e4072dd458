// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/detector_model.h"

#include <cmath>

namespace quarvel {

double LineVariance(const DetectorModel& model, double position)
{
    // Fano·ε·E with E = Offset + Slope·position, expressed in channels².
    const long double statistical = static_cast<long double>(model.Fano) * PairEnergyKeV *
                                    (model.Offset / model.Slope + position) / model.Slope;
    return static_cast<double>(static_cast<long double>(model.Sigma) * model.Sigma + statistical);
}

double FitModel(double x, std::span<const Peak> peaks, const DetectorModel& model)
{
    long double sum = model.B;
    for (const Peak& p : peaks) {
        const long double variance = LineVariance(model, p.position);
        // A line without positive width has no shape; the fit steps away from it.
        if (!(variance > 0))
            continue;
        const long double d = x - p.position;
        sum += p.amplitude * std::exp(-d * d / (2.0L * variance));
    }
    return static_cast<double>(sum);
}

} // namespace quarvel
