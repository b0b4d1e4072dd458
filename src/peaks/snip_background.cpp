// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The continuum estimate, line widths and candidate labels of the peak search.
#include "peaks/peak_search.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

constexpr double FwhmPerSigma = 2.3548200450309493;
// Clipping steps of the continuum estimate.
constexpr int SnipSteps = 24;

double lls(double y)
{
    return std::log(std::log(std::sqrt(y + 1.0) + 1.0) + 1.0);
}

double inverseLls(double v)
{
    const double r = std::exp(std::exp(v) - 1.0) - 1.0;
    return std::max(0.0, r * r - 1.0);
}

} // namespace

std::vector<double> CleanCounts(std::span<const double> counts)
{
    std::vector<double> y(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        y[i] = std::isfinite(counts[i]) ? std::max(0.0, counts[i]) : 0.0;
    return y;
}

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
    // Never narrower than a quarter channel: the fit needs a line it can sample.
    return std::sqrt(std::max(variance(index), 0.0625));
}

double PeakWidths::fwhm(double index) const
{
    return FwhmPerSigma * sigma(index);
}

double PeakWidths::relativeErrorAt(double index) const
{
    const double s = sigma(index);
    // An error of the growth moves the variance by growthError·distance.
    return std::hypot(relativeError, growthError * std::fabs(index - centre) / (2.0 * s * s));
}

QString CandidateLine::label() const
{
    if (kind == Kind::Sum) {
        const qsizetype e = element.indexOf(QLatin1Char('+'));
        const qsizetype l = line.indexOf(QLatin1Char('+'));
        if (e > 0 && l > 0)
            return element.left(e) + QLatin1Char(' ') + line.left(l) + QStringLiteral(" + ") +
                   element.mid(e + 1) + QLatin1Char(' ') + line.mid(l + 1);
    }
    return element + QLatin1Char(' ') + line;
}

double PeakSearchResult::continuumCounts(double centre, double half) const
{
    const auto n = static_cast<int>(background.size());
    if (n == 0)
        return 0.0;
    const int lo = std::clamp(static_cast<int>(std::floor(centre - half)), 0, n - 1);
    const int hi = std::clamp(static_cast<int>(std::ceil(centre + half)), 0, n - 1);
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j)
        sum += background[static_cast<std::size_t>(j)];
    return sum;
}

std::vector<double> SnipBackground(std::span<const double> counts, const PeakWidths& widths,
                                   double windowFwhm)
{
    const std::vector<double> y = CleanCounts(counts);
    const int n = static_cast<int>(y.size());
    if (n < 3)
        return y;
    // Counts smoothed over about a line width first: clipping takes the
    // minimum of noisy values and would otherwise sink below the continuum.
    std::vector<double> prefix(y.size() + 1, 0.0);
    for (std::size_t i = 0; i < y.size(); ++i)
        prefix[i + 1] = prefix[i] + y[i];
    std::vector<double> v(y.size());
    std::vector<int> window(y.size());
    int widest = 1;
    for (int i = 0; i < n; ++i) {
        const int h = std::clamp(static_cast<int>(std::lround(widths.sigma(i))), 0, n / 4);
        const int from = std::max(0, i - h);
        const int to = std::min(n - 1, i + h);
        v[static_cast<std::size_t>(i)] = lls(
            (prefix[static_cast<std::size_t>(to + 1)] - prefix[static_cast<std::size_t>(from)]) /
            (to - from + 1));
        window[static_cast<std::size_t>(i)] =
            std::clamp(static_cast<int>(std::lround(windowFwhm * widths.fwhm(i))), 1, (n - 1) / 2);
        widest = std::max(widest, window[static_cast<std::size_t>(i)]);
    }
    // The same number of clipping steps whatever the channel count, each
    // index reaching its own window at the last: one clip per channel of the
    // window would cut into the continuum's curve the more, the finer the
    // channels.
    const int steps = std::min(widest, SnipSteps);
    std::vector<double> next = v;
    const double perStep = 1.0 / steps;
    for (int k = 1; k <= steps; ++k) {
        for (int i = 1; i + 1 < n; ++i) {
            const int p = static_cast<int>(k * window[static_cast<std::size_t>(i)] * perStep + 0.5);
            if (p < 1 || i - p < 0 || i + p >= n)
                continue;
            const double mean =
                0.5 * (v[static_cast<std::size_t>(i - p)] + v[static_cast<std::size_t>(i + p)]);
            next[static_cast<std::size_t>(i)] = std::min(v[static_cast<std::size_t>(i)], mean);
        }
        v.swap(next);
        std::copy(v.begin(), v.end(), next.begin());
    }
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = inverseLls(v[i]);
    return v;
}

} // namespace quarvel
