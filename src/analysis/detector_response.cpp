// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/detector_response.h"

#include <cmath>

namespace quarvel {

double DetectorResponse(double e)
{
    if (e <= 0)
        return 0.0;
    return std::exp(-8.87 / std::pow(e, 2.81)) * (1.0 - std::exp(-910.0 / std::pow(e, 2.77)));
}

double ResponseWeight(double e)
{
    constexpr double Floor = 1.3;
    const double r = DetectorResponse(e <= Floor ? Floor : e);
    // Only energies far beyond any detector's range make R underflow to 0; an
    // infinite weight there would poison the whole curve.
    return r > 0 ? 1.0 / r : 1.0;
}

} // namespace quarvel
