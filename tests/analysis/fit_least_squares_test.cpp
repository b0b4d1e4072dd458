// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/fit_least_squares.h"

#include "analysis/mca_fit.h"
#include "base/clock.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quarvel {
namespace {

// 0.01 keV per point index, index 0 at 0 keV.
constexpr double KeVPerIndex = 0.01;
// 2048 points at 0.01 keV span 0 to 20.47 keV, the same range as the engine fixture's calibration.
constexpr int Points = 2048;

struct Line {
    double amplitude;
    double keV;
};

// The noise is a width in keV, the Fano factor scales the energy-dependent part of the variance,
// and the baseline is a flat count added everywhere.
struct Truth {
    std::vector<Line> lines;
    double noise = 0.06; // keV
    double fano = 0.115;
    double baseline = 5;
};

std::vector<double> expectedCounts(const Truth& t)
{
    std::vector<double> y(Points);
    for (int i = 0; i < Points; ++i) {
        const double e = i * KeVPerIndex;
        double m = t.baseline;
        for (const Line& l : t.lines) {
            // Variance in keV², noise² + Fano·0.00385·E. For Mn K-alpha with the defaults, 0.0036
            // + 0.115·0.00385·5.899 ≈ 0.00621, a σ of about 0.0788 keV.
            const double var = t.noise * t.noise + t.fano * 0.00385 * l.keV;
            // The amplitude is the peak height above the baseline, not the area.
            m += l.amplitude * std::exp(-(e - l.keV) * (e - l.keV) / (2 * var));
        }
        y[static_cast<std::size_t>(i)] = m;
    }
    return y;
}

// Per line, the sums and sums of squares give the mean and spread of the fitted positions, and
// within3 counts the trials whose error stayed inside three reported σ.
struct Spread {
    int trials = 0;
    int converged = 0;
    std::vector<int> within3;        // per line: |fit − truth| ≤ 3 reported σ
    std::vector<double> sum, sum2;   // fitted positions, keV
    std::vector<double> reportedSum; // reported σ, keV
};

// Each seed gives a reproducible Poisson draw around the noise-free counts, which is fitted on its
// own. Non-converged fits count as trials but add nothing to the statistics.
Spread runTrials(const Truth& truth, double fromKeV, double toKeV, int trials)
{
    const std::vector<double> mean = expectedCounts(truth);
    const std::size_t n = truth.lines.size();
    Spread s;
    s.within3.assign(n, 0);
    s.sum.assign(n, 0);
    s.sum2.assign(n, 0);
    s.reportedSum.assign(n, 0);
    for (int seed = 1; seed <= trials; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        std::vector<double> y(mean.size());
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = std::poisson_distribution<int>(mean[i])(rng);
        LeastSquaresProblem p;
        p.y = y;
        // The interval bounds are point indices: 5.4 keV becomes 540 and 7.0 keV becomes 700.
        p.first = static_cast<int>(std::lround(fromKeV / KeVPerIndex));
        p.last = static_cast<int>(std::lround(toKeV / KeVPerIndex));
        for (const Line& l : truth.lines) {
            // Each start sits 0.02 keV above the true line. Its amplitude is the drawn count at
            // the nearest point index.
            const double start = (l.keV + 0.02) / KeVPerIndex;
            p.peaks.push_back({y[static_cast<std::size_t>(std::lround(start))], start});
        }
        p.model.Slope = KeVPerIndex;
        p.model.Offset = 0;
        // The width starts at 0.25 keV, or 25 points, well above the true width of under 0.1 keV.
        p.model.Sigma = 0.25 / KeVPerIndex;
        // With one line, noise and Fano both only widen the same peak and cannot be told apart. So
        // Fano is held at 0 and only the noise width is fitted.
        p.model.Fano = n == 1 ? 0 : 0.113;
        p.model.B = 0;
        p.freeFano = n != 1;
        const LeastSquaresResult r = FitLeastSquares(p);
        ++s.trials;
        if (r.status != LeastSquaresResult::Status::Converged)
            continue;
        ++s.converged;
        for (std::size_t k = 0; k < n; ++k) {
            // Positions and their errors come back in point indices. Multiplying by KeVPerIndex
            // gives keV.
            const double mu = r.peaks[k].position * KeVPerIndex;
            const double err = r.positionErrors[k] * KeVPerIndex;
            s.within3[k] += std::fabs(mu - truth.lines[k].keV) <= 3 * err ? 1 : 0;
            s.sum[k] += mu;
            s.sum2[k] += mu * mu;
            s.reportedSum[k] += err;
        }
    }
    return s;
}

// It requires at least 98% of trials to converge. For each line, at least 97% must fall within
// three reported σ, the mean reported σ must be within 20% of the observed spread, and the mean
// position within three standard errors of the truth.
void expectHonestPositions(const Spread& s, const Truth& truth)
{
    // With integer division, 300 trials need 294 converged fits.
    ASSERT_GE(s.converged, s.trials * 98 / 100);
    for (std::size_t k = 0; k < truth.lines.size(); ++k) {
        const double m = s.sum[k] / s.converged;
        // The population standard deviation comes from the accumulated sums, E[x²] − E[x]².
        const double spread = std::sqrt(s.sum2[k] / s.converged - m * m);
        const double reported = s.reportedSum[k] / s.converged;
        EXPECT_GE(s.within3[k], s.converged * 97 / 100) << "line " << k;
        EXPECT_NEAR(reported / spread, 1.0, 0.2)
            << "line " << k << ": reported " << reported << " keV, spread " << spread << " keV";
        EXPECT_NEAR(m, truth.lines[k].keV, 3 * spread / std::sqrt(s.converged)) << "line " << k;
    }
}

TEST(LeastSquaresTrials, ManganeseKAlphaAndKBeta)
{
    const Truth truth{{{1000, 5.899}, {135, 6.490}}};
    expectHonestPositions(runTrials(truth, 5.4, 7.0, 300), truth);
}

TEST(LeastSquaresTrials, TwoOverlappingLines)
{
    const Truth truth{{{400, 6.0}, {300, 6.2}}};
    expectHonestPositions(runTrials(truth, 5.6, 6.6, 300), truth);
}

TEST(LeastSquaresTrials, OneLine)
{
    const Truth truth{{{500, 8.04}}, 0.06, 0.0, 2};
    expectHonestPositions(runTrials(truth, 7.6, 8.5, 300), truth);
}

// The calibration maps channels 1..2048 to 0..20.47 keV, so point index i lies at 0.01·i keV,
// matching KeVPerIndex. The curve holds noise-free Mn counts.
struct LeastSquaresEngine : ::testing::Test {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration{1.0, 2048.0, 0.0, 20.47, true};
    ManualClock clock;
    CurveStore store{prompts, settings, calibration};
    DetectorModel model;
    FitEngine engine{store, calibration, settings, model, clock, prompts};

    void SetUp() override
    {
        // The C locale keeps the decimal point as '.', which the expected result texts rely on.
        QLocale::setDefault(QLocale::c());
        store.chanNum = Points;
        settings.FitMethod = FitAlgorithm::LeastSquares;
        const std::vector<double> y = expectedCounts({{{1000, 5.899}, {135, 6.490}}});
        store.CreateNewSpectrum(QLatin1Char('N'));
        for (int i = 0; i < Points; ++i)
            store.setY(0, i, y[static_cast<std::size_t>(i)]);
    }
};

TEST_F(LeastSquaresEngine, ReportsEveryParameterWithItsUncertainty)
{
    // The starts at 591 and 650 are point indices near 5.91 and 6.50 keV. The fit interval is
    // 540..700.
    const FitOutcome r = engine.GaussFit({{591.0, 650.0}, 540, 700});
    ASSERT_TRUE(r.succeeded) << r.text.toStdString();
    EXPECT_EQ(r.method, FitAlgorithm::LeastSquares);
    ASSERT_EQ(r.peaks.size(), 2u);
    EXPECT_NEAR(r.peaks[0].position.value, 5.899, 1e-6);
    EXPECT_NEAR(r.peaks[1].position.value, 6.490, 1e-6);
    EXPECT_NEAR(r.noise.value, 0.06, 1e-6);
    EXPECT_NEAR(r.fano.value, 0.115, 1e-4);
    EXPECT_NEAR(r.baseline.value, 5, 1e-5);
    for (const FittedValue* v :
         {&r.peaks[0].position, &r.peaks[1].amplitude, &r.noise, &r.fano, &r.baseline})
        EXPECT_TRUE(v->error.has_value());
    // Noise-free counts fit exactly.
    EXPECT_LT(*r.chi2PerDof, 1e-8);
    // Noise-free counts leave uncertainties at the rounding of doubles, and
    // each value is written to the last digit of its uncertainty.
    EXPECT_TRUE(r.text.contains(QStringLiteral("; A1=1000.0000000")) &&
                r.text.contains(QStringLiteral("; μ1=5.8990000000")) &&
                r.text.contains(QStringLiteral("; Fano=0.11500000")) &&
                r.text.endsWith(QStringLiteral("; χ²/dof=0.00; ")))
        << r.text.toStdString();
    // Curve 3 is the second Gauss component. Its σ, √(0.0036 + 0.115·0.00385·6.49) ≈ 0.0805 keV,
    // is written as 0.08.
    EXPECT_TRUE(store.slot(3, Comment).contains(QStringLiteral("; μ=6.4900")) &&
                store.slot(3, Comment).contains(QStringLiteral("; σ=0.08; ")))
        << store.slot(3, Comment).toStdString();
    EXPECT_TRUE(settings.NoiseCalibrated);
    // The stored model keeps Sigma in point indices; multiplying by 0.01 gives keV.
    EXPECT_NEAR(model.Sigma * KeVPerIndex, 0.06, 1e-6);
}

// A failed fit must name its reason with no digits in the text. That text must be the only prompt
// shown, and the fit must add no peaks or curves and leave NoiseCalibrated unset.
TEST_F(LeastSquaresEngine, FailuresSaySoWithoutNumbersOrCurves)
{
    struct Case {
        FitRequest request;
        const char* says;
    };
    // Two lines started at the same place stay together: their columns are equal.
    const std::vector<Case> cases = {
        {{{600.0, 600.0}, 540, 700}, "singular covariance"},
        {{{590.0}, 590, 592}, "more points in the interval than free parameters"},
    };
    for (const Case& c : cases) {
        // Clearing the prompts makes each case's prompt list hold only its own message.
        prompts.clear();
        const FitOutcome r = engine.GaussFit(c.request);
        EXPECT_FALSE(r.succeeded);
        EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.says))) << r.text.toStdString();
        EXPECT_FALSE(r.text.contains(QRegularExpression(QStringLiteral("[0-9]"))));
        EXPECT_EQ(prompts.texts(), QStringList{r.text});
        EXPECT_TRUE(r.peaks.empty());
        EXPECT_EQ(store.count(), 1);
        EXPECT_FALSE(settings.NoiseCalibrated);
    }
}

// A fit whose start is already the best one has nothing to improve: it
// succeeds at once instead of reporting that it made no progress.
TEST(LeastSquaresStart, AnOptimalStartSucceeds)
{
    // With all-zero counts, no peaks and a zero baseline, the start is already the best fit.
    std::vector<double> zeros(100, 0.0);
    LeastSquaresProblem p;
    p.y = zeros;
    p.first = 0;
    p.last = 99;
    p.model.B = 0;
    LeastSquaresResult r = FitLeastSquares(p);
    EXPECT_EQ(r.status, LeastSquaresResult::Status::Converged);
    EXPECT_EQ(r.model.B, 0.0);

    // noise-free lines started on their own values
    const std::vector<double> y = expectedCounts({{{1000, 5.899}, {135, 6.490}}});
    p.y = y;
    p.first = 540;
    p.last = 700;
    // Both peaks start exactly on the true amplitudes and on positions 589.9 and 649.0, the true
    // keV values in point indices.
    p.peaks = {{1000, 589.9}, {135, 649.0}};
    // Resetting the model to defaults drops the state left by the all-zero case before the fields
    // are set again.
    p.model = {};
    p.model.Slope = KeVPerIndex;
    p.model.Offset = 0;
    p.model.Sigma = 0.06 / KeVPerIndex;
    p.model.Fano = 0.115;
    p.model.B = 5;
    r = FitLeastSquares(p);
    EXPECT_EQ(r.status, LeastSquaresResult::Status::Converged);
    EXPECT_NEAR(r.peaks[0].position, 589.9, 1e-6);
}

TEST_F(LeastSquaresEngine, AllZeroCurveWithoutPeaksFitsItsBaseline)
{
    for (int i = 0; i < Points; ++i)
        store.setY(0, i, 0.0);
    // With no peaks, only the baseline and width parameters are fitted over points 100..300. The
    // result must be exactly 0 and show no prompt.
    const FitOutcome r = engine.GaussFit({{}, 100, 300});
    ASSERT_TRUE(r.succeeded) << r.text.toStdString();
    EXPECT_EQ(r.baseline.value, 0.0);
    EXPECT_TRUE(prompts.texts().isEmpty());
}

} // namespace
} // namespace quarvel

namespace quarvel {
namespace {

// Lines of known widths: only amplitudes, positions and the baseline move.
TEST(LeastSquaresWidths, HeldWidthsStayAsGivenAndTheRestFits)
{
    const std::vector<double> y = expectedCounts({{{1000, 5.899}, {135, 6.490}}});
    LeastSquaresProblem p;
    p.y = y;
    p.first = 540;
    p.last = 700;
    p.peaks = {{900, 591.0}, {150, 648.0}};
    p.model.Offset = 0.0;
    p.model.Slope = KeVPerIndex;
    p.model.B = 0.0;
    // The true widths, and ones 20 % too narrow.
    for (const double scale : {1.0, 0.8}) {
        p.model.Sigma = scale * 0.06 / KeVPerIndex;
        // Fano is scaled by scale² so the whole variance shrinks by the same factor at every
        // energy. At 0.8, σ becomes 0.048 keV and Fano 0.0736, which is 64% of the true variance.
        p.model.Fano = scale * scale * 0.115;
        p.freeWidths = false;
        const LeastSquaresResult r = FitLeastSquares(p);
        ASSERT_EQ(r.status, LeastSquaresResult::Status::Converged) << scale;
        EXPECT_FALSE(r.sigmaFree);
        EXPECT_FALSE(r.fanoFree);
        // Two amplitudes, two positions and the baseline make the five free parameters.
        EXPECT_EQ(r.freeParameters, 5);
        EXPECT_DOUBLE_EQ(r.model.Sigma, p.model.Sigma);
        EXPECT_DOUBLE_EQ(r.model.Fano, p.model.Fano);
        EXPECT_NEAR(r.peaks[0].position * KeVPerIndex, 5.899, 1e-3);
        if (scale == 1.0) {
            EXPECT_NEAR(r.peaks[0].amplitude, 1000.0, 1e-3);
            EXPECT_NEAR(r.model.B, 5.0, 1e-4);
        } else {
            EXPECT_GT(r.chi2PerDof, 1.0); // too narrow lines cannot fit
        }
    }
}

} // namespace
} // namespace quarvel
