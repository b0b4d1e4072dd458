// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_fit.h"

#include "analysis/kbeta_ratio.h"
#include "base/clock.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quarvel {
namespace {

// 1024 channels make each curve 1024 points long, at point indices 0..1023.
constexpr int Channels = 1024;
// Channel number 1 is 0 keV and 1024 is 64 keV, so point index i lies at i·64/1023 keV.
constexpr double KeVPerIndex = 64.0 / 1023.0;

// Counts of lines whose width follows noise and Fano statistics, in keV.
double lines(double e, std::initializer_list<std::pair<double, double>> peaks, double noise,
             double fano, double baseline)
{
    // Same line model as in the least-squares tests: the variance is noise² + Fano·0.00385·μ in
    // keV², and the amplitude is the height above the baseline.
    double sum = baseline;
    for (const auto& [amplitude, mu] : peaks) {
        const double var = noise * noise + fano * 0.00385 * mu;
        sum += amplitude * std::exp(-(e - mu) * (e - mu) / (2 * var));
    }
    return sum;
}

// The pass observer advances the manual clock by 100 ms each pass, so MaxFitT in seconds decides
// how many passes a fit may run. passesSeen holds the last pass number reported.
struct GaussFitTest : ::testing::Test {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    ManualClock clock;
    CurveStore store{prompts, settings, calibration};
    DetectorModel model;
    FitEngine engine{store, calibration, settings, model, clock, prompts};
    int passesSeen = 0;

    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        store.chanNum = Channels;
        // Channel 1 lies at 0 keV and channel 1024 at 64 keV, as KeVPerIndex assumes.
        calibration = {1.0, 1024.0, 0.0, 64.0, true};
        // Each pass takes 100 ms of the manual clock.
        engine.setPassObserver([this](int k) {
            passesSeen = k;
            clock.advance(100);
        });
    }

    // A new 'N' spectrum is appended and filled point by point from counts. Its index is the last
    // one in the store.
    int addCurve(const std::function<double(int)>& counts)
    {
        EXPECT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
        const int c = store.count() - 1;
        for (int i = 0; i < Channels; ++i)
            store.setY(c, i, counts(i));
        return c;
    }

    // This rounds to the nearest point index. For example, 5.9 keV divided by 0.062561 gives
    // 94.31, which becomes 94.
    static int indexOf(double keV) { return static_cast<int>(std::lround(keV / KeVPerIndex)); }
};

TEST_F(GaussFitTest, OnePeakKeepsFanoAtZeroAndReportsTheNoiseAlone)
{
    const int source = addCurve([](int i) {
        return lines(i * KeVPerIndex, {{1000, 5.9}}, 0.1, 0, 0);
    });
    settings.MaxFitT = 100;
    // The single start lies half a point above the line, and the interval runs from 5.3 to 6.5 keV
    // in point indices.
    const FitOutcome r = engine.GaussFit({{indexOf(5.9) + 0.5}, indexOf(5.3), indexOf(6.5)});

    ASSERT_TRUE(r.succeeded);
    EXPECT_EQ(model.Fano, 0.0);
    EXPECT_TRUE(
        r.text.startsWith(QStringLiteral("Fit for N1: Fit1=ΣA_i*exp(-(x-μ_i)²/2σ_i²)+B; B=")))
        << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("; μ1=5.90; σ1=0.10; ")) && r.text.endsWith("; "))
        << r.text.toStdString();
    EXPECT_FALSE(r.text.contains(QStringLiteral("Fano")));
    // After the fit, the source curve becomes the active curve again, not the fit curve.
    EXPECT_EQ(store.activeCurve, source);
    EXPECT_EQ(store.slot(r.fitCurve, Comment), r.text);
    EXPECT_EQ(store.slot(r.fitCurve, TElapsed), QStringLiteral("0"));
    EXPECT_TRUE(settings.NoiseCalibrated);
    // The model stores Sigma in point indices; multiplying by KeVPerIndex gives the fitted 0.1
    // keV.
    EXPECT_NEAR(model.Sigma * KeVPerIndex, 0.1, 0.003);
    // At 100 ms a pass, a 100 s limit allows about 1000 passes. Ending sooner shows the fit
    // stopped by converging.
    EXPECT_LT(r.passes, 1000) << "a clean peak converges before the time limit";
}

TEST_F(GaussFitTest, SeveralPeaksFitFanoAndEachComponentCarriesItsWidth)
{
    // Mn K-alpha and K-beta, noise 0.06 keV, Fano 0.115: the K-alpha width is
    // √(0.0036 + 0.115·0.00385·5.9) = 0.0788 keV, shown as 0.08.
    addCurve([](int i) {
        return lines(i * KeVPerIndex, {{1500, 5.9}, {210, 6.49}}, 0.06, 0.115, 2.5);
    });
    settings.MaxFitT = 300;
    const FitOutcome r = engine.GaussFit(
        {{(5.9 + 0.01) / KeVPerIndex, (6.49 - 0.01) / KeVPerIndex}, indexOf(5.4), indexOf(7.0)});

    ASSERT_TRUE(r.succeeded);
    // 0.113 is the starting Fano value, so any other value shows Fano was fitted.
    EXPECT_NE(model.Fano, 0.113) << "Fano is a free parameter with two peaks";
    EXPECT_TRUE(r.text.contains(QStringLiteral("; μ1=5.90; A2=")) &&
                r.text.contains(QStringLiteral("; μ2=6.49; ")))
        << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("σ_i²=σ_el²+ε*Fano*μ_i; ε=3.85eV; σ_el=")))
        << r.text.toStdString();
    // The store holds the source (0), the fit (1) and one component per peak (2 and 3).
    ASSERT_EQ(store.count(), 4);
    EXPECT_EQ(store.title(2), QStringLiteral("Gauss1"));
    EXPECT_EQ(store.title(3), QStringLiteral("Gauss2"));
    EXPECT_TRUE(
        store.slot(2, Comment).startsWith(QStringLiteral("Gauss1=ΣA*exp(-(x-μ)²/2σ²)+B; A=")));
    EXPECT_TRUE(store.slot(2, Comment).contains(QStringLiteral("; μ=5.90; σ=0.08; B=")))
        << store.slot(2, Comment).toStdString();
    EXPECT_EQ(store.slot(3, TFull), QStringLiteral("0"));
    // The component is its own peak on the common baseline.
    EXPECT_NEAR(store.y(2, indexOf(5.9)) - model.B, store.y(1, indexOf(5.9)) - model.B, 20);
    // 5.0 keV is about 18 σ below K-beta, so that component is just the baseline there.
    EXPECT_NEAR(store.y(3, indexOf(5.0)), model.B, 1e-9);
}

TEST_F(GaussFitTest, NoPeakRunsToTheTimeLimitAndGivesTheBaseline)
{
    addCurve([](int) { return 5.0; });
    settings.MaxFitT = 20; // 100 ms a pass: the clock passes 20 s after pass 201
    const FitOutcome r = engine.GaussFit({{}, 100, 300});

    // 201 passes of 100 ms put the clock at 20.1 s, the first pass past the 20 s limit.
    EXPECT_EQ(r.passes, 201);
    EXPECT_NEAR(model.B, 5.0, 0.05 + 1e-9);
    for (int i : {0, 200, Channels - 1})
        EXPECT_EQ(store.y(r.fitCurve, i), model.B);
    // Sigma and Fano never change the residual, so each pass takes their step.
    EXPECT_NEAR(model.Sigma, 0.25 / KeVPerIndex * (1 + 201 / 100.0), 1e-9);
    EXPECT_NEAR(model.Fano, 0.113 + 201 * 0.001, 1e-9);
    EXPECT_TRUE(r.text.contains(QStringLiteral("; B=") + QString::number(model.B, 'f', 2) +
                                QStringLiteral("; σ_i²=σ_el²+ε*Fano*μ_i; ")))
        << r.text.toStdString();
}

TEST_F(GaussFitTest, AllZeroCurveNeverReversesAndRunsToTheTimeLimit)
{
    addCurve([](int) { return 0.0; });
    settings.MaxFitT = 3;
    const FitOutcome r = engine.GaussFit({{200.0}, 150, 250});
    // 31 passes bring the clock to 3.1 s, the first pass past the 3 s limit.
    EXPECT_EQ(r.passes, 31);
    EXPECT_EQ(model.B, 0.0);
    EXPECT_EQ(store.y(r.fitCurve, 200), 0.0);
}

TEST_F(GaussFitTest, TimeLimitOfZeroEndsAfterTheFirstPass)
{
    addCurve([](int) { return 0.0; });
    // A limit of zero or below lets only the first pass run.
    for (int limit : {0, -3}) {
        settings.MaxFitT = limit;
        EXPECT_EQ(engine.GaussFit({{}, 0, 10}).passes, 1) << limit;
    }
}

// A preview prompt appears at pass 0 and then every interval passes; an interval of zero or below
// shows one at every pass. Each preview replaces the last, so the store never holds more than the
// source and one fit curve. The final curve is Fit1 with fitCounter 1.
TEST_F(GaussFitTest, PreviewsAppearOnScheduleAndOnlyTheLastOneLives)
{
    struct Case {
        int interval;
        std::vector<int> shown;
    };
    const std::vector<Case> cases = {
        {10, {0, 10, 20, 30}},
        {15, {0, 15, 30}},
        {0, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
             16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
        {-5, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
              16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
    };
    for (const Case& c : cases) {
        // Each case starts from an emptied store and prompt list, so its counts and titles stand
        // alone.
        store.clearAll(Channels);
        prompts.clear();
        addCurve([](int) { return 4.0; });
        settings.ShowPreview = true;
        settings.PreviewInterval = c.interval;
        settings.MaxFitT = 3; // no peaks: runs 31 passes
        int mostCurves = 0;
        // Replacing the observer records the largest curve count seen during the passes while
        // still advancing the clock.
        engine.setPassObserver([&](int) {
            mostCurves = std::max(mostCurves, store.count());
            clock.advance(100);
        });
        const FitOutcome r = engine.GaussFit({{}, 10, 50});

        QStringList expected;
        for (int k : c.shown)
            expected << QString::number(k) + QStringLiteral(" iterations made.");
        EXPECT_EQ(prompts.texts(), expected) << c.interval;
        for (const auto& s : prompts.shown())
            EXPECT_EQ(s.buttons, QStringList{QStringLiteral("OK")});
        EXPECT_EQ(mostCurves, 2) << "the source and one preview";
        ASSERT_EQ(store.count(), 2);
        EXPECT_EQ(store.title(r.fitCurve), QStringLiteral("Fit1"));
        EXPECT_EQ(store.fitCounter, 1);
    }
}

// Without energy calibration, Slope 1 and Offset 1 turn point index 100 into channel 101. A
// variance of 4 in the data gives σ = 2.
TEST_F(GaussFitTest, WithoutCalibrationPositionsAreChannelNumbers)
{
    calibration.calAsE = false;
    addCurve([](int i) { return 800.0 * std::exp(-(i - 100.0) * (i - 100.0) / (2 * 4.0)); });
    settings.MaxFitT = 1000;
    const FitOutcome r = engine.GaussFit({{100.4}, 85, 115});
    EXPECT_EQ(model.Slope, 1.0);
    EXPECT_EQ(model.Offset, 1.0);
    EXPECT_TRUE(r.text.contains(QStringLiteral("; μ1=101.00; σ1=2.00; "))) << r.text.toStdString();
    EXPECT_NEAR(r.peaks.at(0).position.value, 101.0, 0.01);
}

// Unsaved components stay out of the legend and vanish at the next CreateNewSpectrum, leaving 3
// curves with the new one at index 2. Saved components stay, giving 5 curves.
TEST_F(GaussFitTest, ComponentsStayOnlyWhenSaved)
{
    for (bool save : {false, true}) {
        store.clearAll(Channels);
        settings.SaveGauss = save;
        settings.ShowGauss = true;
        settings.MaxFitT = 1;
        addCurve([](int i) {
            return lines(i * KeVPerIndex, {{100, 5.9}, {50, 8.0}}, 0.1, 0.1, 0);
        });
        engine.GaussFit({{5.9 / KeVPerIndex, 8.0 / KeVPerIndex}, indexOf(5.0), indexOf(9.0)});
        ASSERT_EQ(store.count(), 4) << save;
        EXPECT_EQ(store.curve(2).inLegend, save);
        store.CreateNewSpectrum(QLatin1Char('N'));
        EXPECT_EQ(store.count(), save ? 5 : 3) << save;
        EXPECT_EQ(store.title(2), save ? QStringLiteral("Gauss1") : QStringLiteral("N2"));
    }
}

// With ShowGauss off, only the source and fit curves exist, and fitTempShown stays false.
TEST_F(GaussFitTest, NoComponentsWithoutShowGauss)
{
    settings.ShowGauss = false;
    settings.MaxFitT = 1;
    addCurve([](int) { return 1.0; });
    engine.GaussFit({{50.0, 60.0}, 40, 70});
    EXPECT_EQ(store.count(), 2);
    EXPECT_FALSE(store.fitTempShown);
}

TEST(FitResidual, WeighsEachPointOfTheClosedInterval)
{
    const std::vector<double> y = {0, 0, 0, 0, 0, 10, 0, -2};
    DetectorModel m;
    m.B = 4;
    // One point: (10 − 4)² / (10 + 0.1).
    EXPECT_NEAR(FitResidual({}, m, y, 5, 5), 36 / 10.1, 1e-12);
    // |y| in the weight: (−2 − 4)² / 2.1 + (0 − 4)² / 0.1.
    EXPECT_NEAR(FitResidual({}, m, y, 7, 6), 36 / 2.1 + 160, 1e-9);
    // The sum runs from the fifth argument up to the fourth. With the fourth below the fifth, as
    // here, no point is summed and the result is 0.
    EXPECT_EQ(FitResidual({}, m, y, 4, 5), 0.0);
}

TEST(FitResidual, LineWithoutWidthIsInfinitelyBad)
{
    const std::vector<double> y(10, 1.0);
    DetectorModel m;
    m.Sigma = 0;
    m.Fano = 0;
    // The line has amplitude 5 at position 4.
    const std::vector<Peak> peaks = {{5.0, 4.0}};
    // Zero Sigma and zero Fano leave the line with no width, and the residual becomes infinite.
    EXPECT_TRUE(std::isinf(FitResidual(peaks, m, y, 9, 0)));
    // Even at its own centre, a zero-width line adds nothing to the model beyond the baseline.
    EXPECT_EQ(FitModel(4.0, peaks, m), m.B);
    m.Sigma = 1;
    // One unit from the centre with σ = 1, the line contributes 5·e^(−1/2).
    EXPECT_NEAR(FitModel(5.0, peaks, m), 5.0 * std::exp(-0.5), 1e-12);
}

// In channels the fit's "Fano" is the Fano factor divided by keV per channel;
// the model the element preview and the next start read keeps physical units.
TEST_F(GaussFitTest, AFitInChannelsLeavesTheStoredDetectorModelAlone)
{
    addCurve([](int i) {
        return lines(i * KeVPerIndex, {{1500, 5.9}, {210, 6.49}}, 0.06, 0.115, 2.5);
    });
    settings.FitMethod = FitAlgorithm::LeastSquares;
    const DetectorModel before{1.5, 0.0, 0.12, 0.0, KeVPerIndex};
    model = before;
    settings.NoiseCalibrated = false;
    settings.Sigma = before.Sigma;
    settings.Fano = before.Fano;
    const FitRequest request{{(5.9 + 0.01) / KeVPerIndex, (6.49 - 0.01) / KeVPerIndex},
                             indexOf(5.4), indexOf(7.0)};

    // The first fit runs in channels, so the model and the settings must keep the values set
    // above.
    calibration.calAsE = false;
    FitOutcome r = engine.GaussFit(request);
    ASSERT_TRUE(r.succeeded) << r.text.toStdString();
    // In channels the fitted Fano is 0.115 divided by 0.062561 keV per index, about 1.84.
    EXPECT_NEAR(r.fano.value, 0.115 / KeVPerIndex, 0.01) << "channels: Fano over keV per channel";
    EXPECT_EQ(model.Sigma, before.Sigma);
    EXPECT_EQ(model.Fano, before.Fano);
    EXPECT_FALSE(settings.NoiseCalibrated);
    EXPECT_EQ(settings.Fano, before.Fano);

    // With energy calibration, the same request updates the model and settings to the physical
    // noise and Fano.
    calibration.calAsE = true;
    r = engine.GaussFit(request);
    ASSERT_TRUE(r.succeeded) << r.text.toStdString();
    EXPECT_NEAR(model.Fano, 0.115, 1e-4);
    EXPECT_NEAR(model.Sigma * KeVPerIndex, 0.06, 1e-5);
    EXPECT_TRUE(settings.NoiseCalibrated);
    EXPECT_EQ(settings.Fano, model.Fano);
}

TEST_F(GaussFitTest, SinglePointIntervalFits)
{
    addCurve([](int i) { return i == 300 ? 50.0 : 0.0; });
    settings.MaxFitT = 1;
    // An interval of the single point 300 still fits.
    const FitOutcome r = engine.GaussFit({{300.0}, 300, 300});
    EXPECT_TRUE(r.succeeded);
    // chi2PerDof is left empty when there is no degree of freedom.
    EXPECT_FALSE(r.chi2PerDof) << "one point leaves no degree of freedom";
}

TEST(KBetaRatio, ValuesAndSteps)
{
    const std::vector<std::pair<double, double>> table = {
        {1.0, 0.0553},  {3.31, 0.1185},       {5.4099999, 0.1344}, {5.41, 0.1348},
        {6.40, 0.1351}, {11.9999999, 0.1589}, {12.0, 0.1700},      {17.48, 0.1957}};
    // Energies just below and at 5.41 keV and 12 keV pin where the ratio steps. Every value must
    // match to within half a unit in its fourth decimal.
    for (const auto& [e, r] : table)
        EXPECT_NEAR(KBetaRatio(e), r, 0.00005) << e;
}

} // namespace
} // namespace quarvel
