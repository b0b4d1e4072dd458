// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A full table: 101 curves of 4096 channels, as a long series leaves it.
#pragma once

#include "spectra/mca_file.h"

#include <cmath>
#include <random>

namespace quarvel::bench {

// Measured spectra hold whole counts; `fractionalEvery` curves out of that many
// are derived curves (fits, averages) with fractional values.
inline SpectrumDocument fullTable(int fractionalEvery)
{
    SpectrumDocument d;
    d.channels = 4096;
    d.calibration = CalibrationPoints{};
    d.settings = FileSettings{};
    d.axes = FileAxes{};
    std::mt19937_64 rng(42);
    std::exponential_distribution<double> spread(1.0 / 2000.0);
    for (int i = 0; i < 101; ++i) {
        SpectrumCurveRecord c;
        c.title = QStringLiteral("N%1").arg(i + 1);
        c.comment = QStringLiteral("Start 12.03.2024 10:00; dead time 3.2 %");
        c.slotTexts = {"300", "300", QString::number(i % 6), "0", "0", "0", "4"};
        c.hasDisplaySlots = true;
        c.counts.resize(4096);
        const bool fractional = fractionalEvery > 0 && i % fractionalEvery == 0;
        for (double& v : c.counts) {
            const double x = spread(rng);
            v = fractional ? x / 3.0 : std::floor(x);
        }
        d.curves.push_back(std::move(c));
    }
    return d;
}

} // namespace quarvel::bench
