// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/detector_curve.h"
#include "analysis/detector_response.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarvel;

// Each reference value is checked to three significant digits, and both zero and negative energies
// must give exactly zero.
TEST(DetectorResponse, KnownValuesToThreeSignificantDigits)
{
    const struct {
        double energy;
        double response;
    } cases[] = {{1.3, 0.0144}, {2, 0.282}, {5, 0.908}, {10, 0.776}, {20, 0.202}, {40, 0.0327}};
    for (const auto& c : cases) {
        // Half a unit in the third significant digit of the reference. For 0.282, floor(log10) is
        // −1, so the tolerance is 0.5·10^−3 = 0.0005. For 0.0144 it is −2, giving 0.00005.
        const double halfDigit = 0.5 * std::pow(10.0, std::floor(std::log10(c.response)) - 2);
        EXPECT_NEAR(DetectorResponse(c.energy), c.response, halfDigit) << c.energy << " keV";
    }
    EXPECT_EQ(DetectorResponse(0), 0.0);
    EXPECT_EQ(DetectorResponse(-3), 0.0);
}

namespace {

struct DetectorCurve : ::testing::Test {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};

    void SetUp() override
    {
        // Eight channels make the curves eight points long, at point indices 0..7.
        store.chanNum = 8;
        // channels 1..8 lie at -2, 0, 2, 4, ..., 12 keV
        calibration = {1, 8, -2, 12, true};
    }
};

} // namespace

TEST_F(DetectorCurve, DrawsTheResponseAsAnOrdinaryCurve)
{
    store.CreateNewSpectrum(QLatin1Char('N'));
    // The 'N' spectrum holds index 0, so the detector curve is expected to be appended at index 1.
    const int r = CreateDetectorCurve(store, calibration, prompts);

    ASSERT_EQ(r, 1);
    EXPECT_TRUE(prompts.shown().empty());
    const Curve& c = store.curve(r);
    EXPECT_EQ(c.title, QStringLiteral("Detector"));
    // Point indices 0 and 1 are −2 and 0 keV, where the response is zero, as the first test
    // requires.
    EXPECT_EQ(c.y[0], 0.0);
    EXPECT_EQ(c.y[1], 0.0);
    // Index i lies at −2 + 2i keV, so index 2 is 2 keV and index 6 is 10 keV. Both match the
    // reference table.
    EXPECT_NEAR(c.y[2], 0.282, 0.0005); // 2 keV
    EXPECT_NEAR(c.y[6], 0.776, 0.0005); // 10 keV
    EXPECT_EQ(store.slot(r, Comment), QStringLiteral("Detector response curve."));
    EXPECT_EQ(store.slot(r, TElapsed), QStringLiteral("0"));
    EXPECT_EQ(store.slot(r, TFull), QStringLiteral("0"));
    // its own colour (red at index 1) and legend entry, not a fit component's
    EXPECT_EQ(c.color, 0xFF0000u);
    EXPECT_TRUE(c.inLegend);
    EXPECT_EQ(store.fitCompCount, 0);
    EXPECT_FALSE(store.elementPreviewActive);
    EXPECT_EQ(store.activeCurve, r);

    // a following fit's temporary components do not take it along
    store.fitTempShown = true;
    store.CreateNewSpectrum(QLatin1Char('F'));
    EXPECT_EQ(store.title(1), QStringLiteral("Detector"));
    EXPECT_EQ(store.count(), 3);
}

// Without an energy calibration, it returns −1 and shows one message prompt. No curve is made and
// the data is not marked changed.
TEST_F(DetectorCurve, RefusedWithoutEnergyCalibration)
{
    calibration.calAsE = false;
    EXPECT_EQ(CreateDetectorCurve(store, calibration, prompts), -1);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("message"));
    EXPECT_EQ(prompts.lastText(), QStringLiteral("You should make energy calibration first."));
    EXPECT_FALSE(store.HasRealCurves());
    EXPECT_FALSE(store.dataChanged);
}
