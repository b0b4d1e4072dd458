// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/fit_least_squares.h"
#include "peaks/line_fit.h"
#include "support/poisson_counts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quarvel {
namespace {

// The quick fit maximises the same Poisson likelihood as the fit engine, so on
// the same counts both must end at the same lines with the same uncertainties.
TEST(FitKnownWidths, AgreesWithTheFitEngine)
{
    // Height in counts per point and position in points of the 61-point region.
    struct Line {
        double amplitude;
        double position;
    };
    struct Case {
        std::string what;
        std::vector<Line> lines;
        double baseline;
        bool freeNoise;
    } cases[] = {
        {"one line", {{800.0, 30.3}}, 40.0, false},
        {"two lines 0.8 FWHM apart", {{900.0, 27.0}, {300.0, 32.6}}, 40.0, false},
        {"a weak line on almost no continuum", {{12.0, 30.0}}, 0.2, false},
        {"one line, noise free", {{800.0, 30.3}}, 40.0, true},
    };
    DetectorModel model;
    model.Sigma = 2.5;
    model.Fano = 0.115;
    // With a slope of 1 the model works in points, and the offset puts point 0 of the region at
    // point 200 of the spectrum, which the Fano term of the width needs.
    model.Offset = 200.0; // the region starts at point 200 of a spectrum of 0.02 keV a point
    model.Slope = 1.0;
    for (const Case& c : cases) {
        // The true widths: σ² = 2.5² + Fano·ε·(200 + i) channels².
        std::vector<double> mean(61, c.baseline);
        for (const Line& l : c.lines) {
            const double v = LineVariance(model, l.position);
            for (int i = 0; i < 61; ++i)
                mean[static_cast<std::size_t>(i)] +=
                    l.amplitude * std::exp(-(i - l.position) * (i - l.position) / (2.0 * v));
        }
        // Seed 17 for every case, so the cases differ only in their lines.
        const std::vector<double> y = poissonSpectrum(mean, 17);
        LeastSquaresProblem p;
        p.y = y;
        p.first = 0;
        p.last = 60;
        for (const Line& l : c.lines)
            p.peaks.push_back({0.8 * l.amplitude, l.position + 0.7});
        p.model = model;
        // With free noise the fit starts from σ = 2 and no Fano term and must find the width
        // itself.
        p.model.Sigma = c.freeNoise ? 2.0 : model.Sigma;
        p.model.Fano = c.freeNoise ? 0.0 : model.Fano;
        p.model.B = c.baseline;
        p.freeWidths = c.freeNoise;
        p.freeFano = false;
        const LeastSquaresResult engine = FitLeastSquares(p);
        // Given exactly what the engine got, including whether the noise is free.
        const LeastSquaresResult quick =
            FitKnownWidths(p.y, p.first, p.last, p.peaks, p.model, c.freeNoise);
        ASSERT_EQ(engine.status, LeastSquaresResult::Status::Converged) << c.what;
        ASSERT_EQ(quick.status, LeastSquaresResult::Status::Converged) << c.what;
        ASSERT_EQ(quick.peaks.size(), c.lines.size()) << c.what;
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            // Within 1 % of the engine's own uncertainty, far below what the noise could explain.
            EXPECT_NEAR(quick.peaks[k].amplitude, engine.peaks[k].amplitude,
                        0.01 * engine.amplitudeErrors[k])
                << c.what;
            EXPECT_NEAR(quick.peaks[k].position, engine.peaks[k].position,
                        0.01 * engine.positionErrors[k])
                << c.what;
            EXPECT_NEAR(quick.amplitudeErrors[k], engine.amplitudeErrors[k],
                        0.01 * engine.amplitudeErrors[k])
                << c.what;
            EXPECT_NEAR(quick.positionErrors[k], engine.positionErrors[k],
                        0.01 * engine.positionErrors[k])
                << c.what;
        }
        EXPECT_NEAR(quick.model.B, engine.model.B, 0.01 * engine.baselineError) << c.what;
        // Relative to χ² per degree of freedom, which is near 1 for good fits.
        EXPECT_NEAR(quick.chi2PerDof, engine.chi2PerDof, 1e-3 * engine.chi2PerDof) << c.what;
        if (c.freeNoise) {
            EXPECT_NEAR(quick.model.Sigma, engine.model.Sigma, 0.01 * engine.sigmaError);
            EXPECT_NEAR(quick.sigmaError, engine.sigmaError, 0.01 * engine.sigmaError);
        }
    }
}

} // namespace
} // namespace quarvel
