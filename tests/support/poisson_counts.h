// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/sim_random.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace quarvel {

// Poisson counts from the program's own generator: the standard library's
// distributions differ between library versions, and seeded tests must draw
// the same spectra everywhere. Knuth's product of uniforms, in pieces of mean
// 30 or less (a sum of Poisson counts is a Poisson count), so that e^−mean
// never underflows.
inline double poissonCount(SimRandom& rng, double mean)
{
    double total = 0;
    for (double left = mean; left > 0;) {
        const double piece = std::min(left, 30.0);
        left -= piece;
        const double limit = std::exp(-piece);
        int k = 0;
        for (double p = rng.uniform(); p > limit; p *= rng.uniform())
            ++k;
        total += k;
    }
    return total;
}

// One Poisson draw of every channel of `mean`.
inline std::vector<double> poissonSpectrum(std::span<const double> mean, std::uint64_t seed)
{
    SimRandom rng(seed);
    std::vector<double> y(mean.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = poissonCount(rng, mean[i]);
    return y;
}

} // namespace quarvel
