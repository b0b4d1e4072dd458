// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/detector_model.h"

#include <functional>
#include <span>
#include <vector>

namespace quarvel {

// The same model and free parameters as the step search (amplitudes,
// positions, noise, Fano unless there is one peak, baseline), fitted by
// weighted nonlinear least squares with Poisson weights 1/max(y, 1). With no
// peak only the baseline shapes the model, so only the baseline is free.
struct LeastSquaresProblem {
    std::span<const double> y; // the whole source curve
    int first = 0;
    int last = 0;
    std::vector<Peak> peaks; // start values
    DetectorModel model;     // start values of Sigma, B and Fano; Offset and Slope fixed
    bool freeFano = true;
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
    bool sigmaFree = false;
    double chi2PerDof = 0.0;
    int iterations = 0;
};

LeastSquaresResult FitLeastSquares(const LeastSquaresProblem& problem);

} // namespace quarvel
