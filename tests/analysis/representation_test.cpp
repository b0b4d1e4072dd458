// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/curve_store.h"
#include "spectra/representation.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// The store is built from prompts, settings and cal, so they are declared above it: members are
// constructed in declaration order.
class Representation : public testing::Test {
protected:
    ScriptedPrompts prompts;
    Settings settings;
    // Channel 100 is 1.0 keV, channel 800 is 5.9 keV: 0.007 keV per channel.
    EnergyCalibration cal{100, 800, 1.0, 5.9, false};
    CurveStore store{prompts, settings, cal};
};

TEST_F(Representation, RewritesEveryCurveForTheGivenCalibration)
{
    store.clearAll(1024);
    ASSERT_TRUE(store.CreateNewSpectrum(u'N'));
    ASSERT_TRUE(store.CreateNewSpectrum(u'M'));
    const std::uint64_t revision = store.curve(1).revision;
    // In channel representation point index k holds channel k + 1, so index 99 is channel 100.
    EXPECT_DOUBLE_EQ(store.curve(1).x.at(99), 100);

    EnergyCalibration energy = cal;
    energy.calAsE = true;
    applyRepresentation(store, energy);
    for (int i = 0; i < store.count(); ++i) {
        SCOPED_TRACE(i);
        // Index 0 is channel 1, 99 channels below channel 100: 1.0 - 0.693 = 0.307 keV. Index 1023
        // is channel 1024, 924 above it: 1.0 + 6.468 = 7.468 keV. Points outside the two
        // calibration channels follow the same line.
        EXPECT_NEAR(store.curve(i).x.at(0), 1.0 - 99 * 0.007, 1e-12);
        EXPECT_NEAR(store.curve(i).x.at(99), 1.0, 1e-12);
        EXPECT_NEAR(store.curve(i).x.at(799), 5.9, 1e-12);
        EXPECT_NEAR(store.curve(i).x.at(1023), 1.0 + 924 * 0.007, 1e-12);
    }
    // The revision is read from curve 1 before the rewrite, so only a rise shows the rewrite
    // touched it.
    EXPECT_GT(store.curve(1).revision, revision); // the chart copies the curve again
    EXPECT_TRUE(store.dataChanged);

    // And back: the channel numbers again, up to rounding.
    applyRepresentation(store, cal);
    // Energy to channel and back goes through floating point, hence the tolerance instead of exact
    // equality.
    for (int k = 0; k < 1024; ++k)
        ASSERT_NEAR(store.curve(0).x.at(static_cast<std::size_t>(k)), k + 1, 1e-9) << k;
}

TEST_F(Representation, PlaceholderAloneIsNoChangeOfData)
{
    store.clearAll(1024);
    // Reset after clearAll, so only applyRepresentation could set the flag again.
    store.dataChanged = false;
    EnergyCalibration energy = cal;
    energy.calAsE = true;
    applyRepresentation(store, energy);
    EXPECT_FALSE(store.HasRealCurves());
    EXPECT_FALSE(store.dataChanged);
}

TEST(SameRepresentation, OnlyWhatMovesAPointCounts)
{
    // Channel 1 is 0 keV and channel 1024 is 64 keV; otherLine halves the upper energy and so
    // every point's energy.
    const EnergyCalibration energy{1, 1024, 0, 64, true};
    EnergyCalibration otherLine = energy;
    otherLine.E2 = 32;
    EnergyCalibration channels = energy;
    channels.calAsE = false;
    EnergyCalibration channelsOtherLine = otherLine;
    channelsOtherLine.calAsE = false;

    EXPECT_TRUE(sameRepresentation(energy, energy));
    EXPECT_FALSE(sameRepresentation(energy, otherLine));
    // Checked both ways round, since a switch either into or out of energy moves every point.
    EXPECT_FALSE(sameRepresentation(energy, channels));
    EXPECT_FALSE(sameRepresentation(channels, energy));
    // In channel representation the calibration line is not used, so two calibrations differing
    // only in E2 place the points alike.
    EXPECT_TRUE(sameRepresentation(channels, channelsOtherLine));
}

} // namespace
} // namespace quarvel
