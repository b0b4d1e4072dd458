// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/peak_search.h"

#include <cmath>

namespace quarvel {

PeakWidths PeakWidths::fromModel(const DetectorModel& model)
{
    // Sigma² + Fano·ε·(Offset/Slope + i)/Slope, the fit's own line variance.
    const double b = model.Fano * PairEnergyKeV / model.Slope;
    return {model.Sigma * model.Sigma + b * model.Offset / model.Slope, b};
}

double PeakWidths::variance(double index) const
{
    return a + b * index;
}

double PeakWidths::sigma(double index) const
{
    return std::sqrt(std::max(variance(index), 1e-6));
}

double PeakWidths::fwhm(double index) const
{
    return 2.0 * std::sqrt(2.0 * std::log(2.0)) * sigma(index);
}

QString CandidateLine::label() const
{
    return element + QLatin1Char(' ') + line;
}

std::vector<double> SnipBackground(std::span<const double> counts, const PeakWidths&, double)
{
    return {counts.begin(), counts.end()};
}

PeakSearchResult FindPeaks(std::span<const double> counts, const PeakSearchOptions& options)
{
    PeakSearchResult r;
    r.background.assign(counts.begin(), counts.end());
    r.scale = options.scale;
    return r;
}

} // namespace quarvel
