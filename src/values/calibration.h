// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The energy calibration shared by the chart, the curves, the files and the analysis,
// and the representation switch it carries: curves in channels or in energies.
#pragma once

#include <cmath>
#include <initializer_list>

namespace quarvel {

// Two-point energy calibration: channel number n1 is energy E1 keV, n2 is E2.
// `calAsE` selects the energy representation of the chart and the curves.
struct EnergyCalibration {
    double n1 = 1.0;
    double n2 = 1024.0;
    double E1 = 0.0;
    double E2 = 64.0;
    bool calAsE = true;

    double slope() const { return (E2 - E1) / (n2 - n1); }
    double offset() const { return (E1 * n2 - E2 * n1) / (n2 - n1); }
    // Energy (keV) of a channel number (1-based).
    double energyOf(double channel) const { return channel * slope() + offset(); }
    // Channel number of an energy (keV): the inverse of energyOf.
    double channelOf(double energy) const
    {
        return (n1 * E2 - n2 * E1) / (E2 - E1) + energy * (n2 - n1) / (E2 - E1);
    }
    // A scale curves can be drawn on: finite numbers, and an energy that rises
    // with the channel both ways (channel to energy and back) without
    // overflow. Every calibration that comes from a person or a file is held
    // to this before it is used.
    bool isRisingLine() const
    {
        for (const double v : {n1, n2, E1, E2})
            if (!std::isfinite(v))
                return false;
        const double s = slope();
        const double inverse = (n2 - n1) / (E2 - E1);
        return std::isfinite(s) && s > 0 && std::isfinite(offset()) && std::isfinite(inverse) &&
               inverse > 0 && std::isfinite((n1 * E2 - n2 * E1) / (E2 - E1));
    }
    // The x value a point of a curve has in the current representation.
    double xOfChannel(int channel) const { return calAsE ? energyOf(channel) : channel; }
};

// Whether the two calibrations give every point the same x value, so that
// going from one to the other needs no rewrite.
inline bool sameRepresentation(const EnergyCalibration& a, const EnergyCalibration& b)
{
    if (a.calAsE != b.calAsE)
        return false;
    return !a.calAsE || (a.n1 == b.n1 && a.n2 == b.n2 && a.E1 == b.E1 && a.E2 == b.E2);
}

} // namespace quarvel
