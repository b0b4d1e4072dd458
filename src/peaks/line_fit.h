// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/fit_least_squares.h"

#include <span>
#include <vector>

namespace quarvel {

// Lines of known widths on a flat baseline, fitted to Poisson counts by
// maximum likelihood (Fisher scoring: Gauss-Newton with the weights 1/m of
// the model, damped where a step would not raise the likelihood). The model
// is the fit engine's: amplitude·exp(−(i − position)²/(2·variance)) with the
// variance noise² + Fano·ε·(Offset + position)/Slope of `model`, plus the
// baseline B. Amplitudes, positions and the baseline are free.
//
// The peak search fits many small groups of lines while it decides which lines
// there are; this does it in a few steps on a small matrix, where the general
// engine spends most of its time setting itself up. The result has the
// engine's meaning: positions relative to `first`, uncertainties from the
// Fisher information scaled by Pearson's χ²/dof.
// With `freeNoise` the noise (model.Sigma) is a free parameter too, one for
// all the lines, for measuring widths.
LeastSquaresResult FitKnownWidths(std::span<const double> y, int first, int last,
                                  const std::vector<Peak>& start, const DetectorModel& model,
                                  bool freeNoise = false);

} // namespace quarvel
