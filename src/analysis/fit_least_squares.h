// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/detector_model.h"

#include <functional>
#include <span>
#include <vector>

namespace quarvel {

// The same model and free parameters as the step search (amplitudes,
// positions, noise, Fano unless there is one peak, baseline), fitted to
// Poisson counts by maximum likelihood: least squares with the weights 1/m of
// the model itself, reweighted until the model stands still. At that fixed
// point the normal equations are the likelihood's, so even channels of a count
// or less pull the fit no lower than they should (weights 1/max(y, 1) would).
// With no peak only the baseline shapes the model, so only the baseline is free.
// The noise variance stays at or above 0: a best fit below is fitted again with
// the noise held at 0 and one free parameter fewer.
struct LeastSquaresProblem {
    std::span<const double> y; // the whole source curve
    int first = 0;
    int last = 0;
    std::vector<Peak> peaks; // start values
    DetectorModel model;     // start values of Sigma, B and Fano; Offset and Slope fixed
    bool freeFano = true;
    // False holds Sigma and Fano at the start values: lines of known widths.
    bool freeWidths = true;
    int maxIterations = 200;
    // Asked between iterations; true ends the fit unconverged.
    std::function<bool()> timeUp;
};

struct LeastSquaresResult {
    enum class Status { Converged, NotConverged, Singular, TooFewPoints };
    Status status = Status::NotConverged;
    std::vector<Peak> peaks;
    DetectorModel model;
    // Standard uncertainties in the fit's own units (point indices, channels),
    // from the covariance scaled by the reduced chi-square.
    std::vector<double> amplitudeErrors;
    std::vector<double> positionErrors;
    double sigmaError = 0.0;
    double baselineError = 0.0;
    double fanoError = 0.0;
    bool sigmaFree = false; // the noise is a fitted parameter with an uncertainty
    bool fanoFree = false;
    int freeParameters = 0;
    // Σ (y − m)² / m over the interval per degree of freedom (Pearson).
    double chi2PerDof = 0.0;
    int iterations = 0;
};

LeastSquaresResult FitLeastSquares(const LeastSquaresProblem& problem);

// Below this a model value is no count rate to weigh a channel by.
inline constexpr double MinModelCounts = 1e-3;

// Pearson's Σ (y − m)² / m over first..last of the counts `y` and the model
// values `m` (both whole curves), m floored at MinModelCounts.
double PearsonChiSquare(std::span<const double> y, std::span<const double> m, int first,
                        int last);

} // namespace quarvel
