// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The detector model of the fit: line widths from electronic noise and Fano statistics.
#pragma once

#include <span>

namespace quarvel {

// The detector as the fit sees it: the variance of a line is the electronic
// noise plus Fano statistics of the electron-hole pairs (3.85 eV each). Widths
// and positions are in point-index units (index i is channel i + 1).
struct DetectorModel {
    double Sigma = 0.25; // electronic-noise standard deviation, channels
    double B = 0.0;      // constant baseline, counts
    double Fano = 0.113;
    double Offset = 1.0; // x-axis value of point index 0
    double Slope = 1.0;  // x-axis units per channel
};

// Mean energy to make one electron-hole pair, keV.
inline constexpr double PairEnergyKeV = 0.00385;

struct Peak {
    double amplitude = 0.0;
    double position = 0.0; // point index
};

// Variance (channels²) of a line at point index `position`.
double LineVariance(const DetectorModel& model, double position);

// Model value at point index x: the baseline plus one Gaussian per peak.
double FitModel(double x, std::span<const Peak> peaks, const DetectorModel& model);

} // namespace quarvel
