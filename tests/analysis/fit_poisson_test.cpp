// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The least-squares fit on Poisson counts: honest at low counts, honest when
// counts scatter more than Poisson, and what it reports is what it draws.
#include "analysis/fit_least_squares.h"
#include "analysis/mca_fit.h"
#include "base/clock.h"
#include "spectra/curve_store.h"
#include "support/poisson_counts.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace quarvel {
namespace {

struct Stats {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double mean() const
    {
        return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    }
    double spread() const
    {
        const double m = mean();
        double s = 0;
        for (double v : values)
            s += (v - m) * (v - m);
        return std::sqrt(s / double(values.size() - 1));
    }
};

// A fit as the window runs it, on one curve put into a store of its own.
struct EngineRun {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    ManualClock clock;
    CurveStore store{prompts, settings, calibration};
    DetectorModel model;
    FitEngine engine{store, calibration, settings, model, clock, prompts};

    EngineRun(const std::vector<double>& y, const EnergyCalibration& cal)
    {
        QLocale::setDefault(QLocale::c());
        calibration = cal;
        settings.FitMethod = FitAlgorithm::LeastSquares;
        settings.ShowGauss = true;
        store.chanNum = static_cast<int>(y.size());
        store.CreateNewSpectrum(QLatin1Char('N'));
        for (std::size_t i = 0; i < y.size(); ++i)
            store.setY(0, static_cast<int>(i), y[i]);
    }
};

// 0.5 counts per channel and one line 50 counts high, σ 5 channels, on
// channels 1..201 (point indices 0..200), fitted in channels.
constexpr int LowChannels = 201;
constexpr double LowBaseline = 0.5;
constexpr double LowSigma = 5.0;
constexpr double LowHeight = 50.0;
constexpr double LowCentre = 100.0; // point index

std::vector<double> lowCountMean()
{
    std::vector<double> m(LowChannels);
    for (int i = 0; i < LowChannels; ++i)
        m[std::size_t(i)] =
            LowBaseline + LowHeight * std::exp(-0.5 * std::pow((i - LowCentre) / LowSigma, 2));
    return m;
}

// Weights 1/max(y, 1) pull such a baseline down by a fifth (0.41 for 0.5); the
// likelihood of Poisson counts does not.
TEST(LeastSquaresLowCounts, FortySeedsMeetTheBaselineTheWidthAndTheirSpread)
{
    const std::vector<double> mean = lowCountMean();
    const EnergyCalibration channels{1, 1024, 0, 64, false};
    Stats baseline, sigma, baselineReported, sigmaReported, chi2;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        EngineRun run(poissonSpectrum(mean, seed), channels);
        const FitOutcome r = run.engine.GaussFit({{LowCentre + 1.3}, 0, LowChannels - 1});
        ASSERT_TRUE(r.succeeded) << "seed " << seed << ": " << r.text.toStdString();
        baseline.add(r.baseline.value);
        sigma.add(r.noise.value);
        baselineReported.add(*r.baseline.error);
        sigmaReported.add(*r.noise.error);
        chi2.add(*r.chi2PerDof);
    }
    std::printf("baseline %.4f (truth %.1f), spread %.4f, reported %.4f\n"
                "sigma %.4f (truth %.1f), spread %.4f, reported %.4f; chi2/dof %.3f\n",
                baseline.mean(), LowBaseline, baseline.spread(), baselineReported.mean(),
                sigma.mean(), LowSigma, sigma.spread(), sigmaReported.mean(), chi2.mean());
    EXPECT_NEAR(baseline.mean() / LowBaseline, 1.0, 0.05);
    EXPECT_NEAR(sigma.mean() / LowSigma, 1.0, 0.03);
    EXPECT_NEAR(baselineReported.mean() / baseline.spread(), 1.0, 0.2);
    EXPECT_NEAR(sigmaReported.mean() / sigma.spread(), 1.0, 0.2);
}

std::vector<double> readCounts(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<double> y;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            y.push_back(line.trimmed().toDouble());
    return y;
}

// Mn K-alpha and K-beta (2000 and 270 counts high, noise 0.06 keV, Fano
// 0.115, 0.02 keV per channel), one Poisson draw whose lines are narrower than
// their Fano width allows: the best fit with a free noise variance has it below 0.
TEST(LeastSquaresNoiseBelowZero, WhatIsReportedIsWhatIsDrawn)
{
    const std::vector<double> y =
        readCounts(QStringLiteral(QUARVEL_TEST_DATA "/fit/mn_noise_below_zero.txt"));
    ASSERT_EQ(y.size(), 512u);
    constexpr double KeVPerChannel = 0.02;
    const EnergyCalibration cal{1, 512, 0, 511 * KeVPerChannel, true};
    EngineRun run(y, cal);
    const int first = static_cast<int>(std::lround(5.4 / KeVPerChannel));
    const int last = static_cast<int>(std::lround(7.0 / KeVPerChannel));
    const FitOutcome r =
        run.engine.GaussFit({{5.92 / KeVPerChannel, 6.47 / KeVPerChannel}, first, last});
    ASSERT_TRUE(r.succeeded) << r.text.toStdString();

    // The noise sits at its bound: no longer a free parameter, no uncertainty.
    EXPECT_EQ(r.noise.value, 0.0);
    EXPECT_FALSE(r.noise.error);
    EXPECT_EQ(run.model.Sigma, 0.0);
    EXPECT_TRUE(r.fano.error);

    // χ²/dof of the stored fit curve, by hand: amplitudes, positions, Fano
    // and baseline are free.
    const std::vector<double>& drawn = run.store.curve(r.fitCurve).y;
    double chi2 = 0;
    for (int j = first; j <= last; ++j) {
        const double m = drawn[std::size_t(j)];
        chi2 += (y[std::size_t(j)] - m) * (y[std::size_t(j)] - m) / m;
    }
    const double chi2PerDof = chi2 / (last - first + 1 - 6);
    EXPECT_NEAR(*r.chi2PerDof, chi2PerDof, 1e-9 * chi2PerDof);
    EXPECT_TRUE(r.text.endsWith(QStringLiteral("; χ²/dof=") + QString::number(chi2PerDof, 'f', 2) +
                                QStringLiteral("; ")))
        << r.text.toStdString();

    // Each σ is the square root of the fitted variance, noise² + Fano·ε·E, and
    // the width of its drawn Gauss curve.
    ASSERT_EQ(r.peaks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const double mu = r.peaks[i].position.value;
        const double variance = r.noise.value * r.noise.value + r.fano.value * 0.00385 * mu;
        EXPECT_NEAR(r.peaks[i].sigma, std::sqrt(variance), 1e-12) << i;
        const std::vector<double>& gauss = run.store.curve(r.fitCurve + 1 + int(i)).y;
        const double at = (mu - cal.offset()) / KeVPerChannel - 1.0; // point index
        const int j = static_cast<int>(std::lround(at)) + 4;
        const double height = (gauss[std::size_t(j)] - r.baseline.value) / r.peaks[i].amplitude.value;
        const double drawnSigma = std::fabs(j - at) / std::sqrt(-2 * std::log(height)) * KeVPerChannel;
        EXPECT_NEAR(drawnSigma, std::sqrt(variance), 1e-6 * std::sqrt(variance)) << i;
    }
}

// The project's Mn trial with every count drawn as 4 × Poisson(m/4): the same
// mean, four times the variance. The uncertainties must grow by √(χ²/dof) = 2
// and still describe the scatter of the fitted positions over the trials.
TEST(LeastSquaresOverDispersed, UncertaintiesGrowWithChiSquareAndMatchTheSpread)
{
    constexpr double KeVPerIndex = 0.01;
    constexpr int Points = 1024;
    const double lines[2][2] = {{1000, 5.899}, {135, 6.490}};
    std::vector<double> mean(Points);
    for (int i = 0; i < Points; ++i) {
        double m = 5;
        for (const auto& [a, keV] : lines) {
            const double var = 0.06 * 0.06 + 0.115 * 0.00385 * keV;
            const double d = i * KeVPerIndex - keV;
            m += a * std::exp(-d * d / (2 * var));
        }
        mean[std::size_t(i)] = m;
    }
    struct Set {
        int dispersion;
        Stats position, reported, chi2;
    };
    Set sets[] = {{1, {}, {}, {}}, {4, {}, {}, {}}};
    for (Set& s : sets) {
        std::vector<double> scaled(mean);
        for (double& v : scaled)
            v /= s.dispersion;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            std::vector<double> y = poissonSpectrum(scaled, seed);
            for (double& v : y)
                v *= s.dispersion;
            LeastSquaresProblem p;
            p.y = y;
            p.first = 540;
            p.last = 700;
            p.peaks = {{y[592], 592.0}, {y[651], 651.0}};
            p.model.Slope = KeVPerIndex;
            p.model.Offset = 0;
            p.model.Sigma = 0.25 / KeVPerIndex;
            p.model.Fano = 0.113;
            const LeastSquaresResult r = FitLeastSquares(p);
            if (r.status != LeastSquaresResult::Status::Converged)
                continue;
            s.position.add(r.peaks[0].position * KeVPerIndex);
            s.reported.add(r.positionErrors[0] * KeVPerIndex);
            s.chi2.add(r.chi2PerDof);
        }
        ASSERT_GE(s.position.values.size(), 196u) << s.dispersion;
        std::printf("dispersion %d: chi2/dof %.3f, K-alpha spread %.6f keV, reported %.6f keV\n",
                    s.dispersion, s.chi2.mean(), s.position.spread(), s.reported.mean());
        EXPECT_NEAR(s.chi2.mean(), s.dispersion, 0.1 * s.dispersion);
        EXPECT_NEAR(s.reported.mean() / s.position.spread(), 1.0, 0.2) << s.dispersion;
    }
    EXPECT_NEAR(sets[1].reported.mean() / sets[0].reported.mean(), 2.0, 0.1);
}

} // namespace
} // namespace quarvel
