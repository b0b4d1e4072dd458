// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// Fixture for CurveStore tests; the store is declared after prompts, settings and calibration, so
// those three are already constructed when the store is built from them.
struct StoreFixture : ::testing::Test {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};

    // SetUp runs before each test body, so every test starts in channel representation with
    // 16-channel curves unless it changes these itself.
    void SetUp() override
    {
        calibration.calAsE = false;
        store.chanNum = 16;
    }
    // Collects the title of every record in index order, the placeholder included, so a test can
    // compare the whole table in one assertion.
    QStringList titles() const
    {
        QStringList t;
        for (int i = 0; i < store.count(); ++i)
            t << store.title(i);
        return t;
    }
};

} // namespace

// A fresh store holds one placeholder record: count is 1 but there are no real curves, and the
// first created curve takes that place instead of being appended.
TEST_F(StoreFixture, FirstCurveReplacesThePlaceholder)
{
    EXPECT_FALSE(store.HasRealCurves());
    EXPECT_EQ(store.count(), 1);
    ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
    EXPECT_TRUE(store.HasRealCurves());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("N1")});
    EXPECT_EQ(store.curve(0).color, 0x000000u);
    EXPECT_EQ(store.activeCurve, 0);
    EXPECT_TRUE(store.dataChanged);
    EXPECT_EQ(store.curve(0).y.size(), 16u);
    EXPECT_EQ(store.curve(0).x.front(), 1.0); // channel numbers start at 1
    // Slots hold text, so colour 0 reads back as "0" and the default size as "4".
    EXPECT_EQ(store.slot(0, ColorIdx), QStringLiteral("0"));
    EXPECT_EQ(store.slot(0, SizeIdx), QStringLiteral("4"));
}

// Two curves made with kind 'X' and then renamed hold the titles N1 and N5; with nCounter forced
// to 2 the next measured curves are N3 and N4, then N5 is taken so the third becomes N6, while N2
// stays free and is never used.
TEST_F(StoreFixture, MeasuredTitlesSkipTitlesInUseAndNeverGoBack)
{
    store.CreateNewSpectrum(QLatin1Char('X'));
    store.setTitle(0, QStringLiteral("N1"));
    store.CreateNewSpectrum(QLatin1Char('X'));
    store.setTitle(1, QStringLiteral("N5"));
    store.nCounter = 2;
    for (int i = 0; i < 3; ++i)
        store.CreateNewSpectrum(QLatin1Char('N'));
    EXPECT_EQ(titles().mid(2),
              (QStringList{QStringLiteral("N3"), QStringLiteral("N4"), QStringLiteral("N6")}));
}

TEST_F(StoreFixture, TitlesAndColoursByKind)
{
    // 'Z' is not a known kind: its curve is still created and made active, but its title is
    // expected to be empty.
    const struct {
        char kind;
        const char* title;
    } kinds[] = {{'N', "N1"}, {'F', "Fit1"}, {'M', "Math1"}, {'A', "Av1"},
                 {'Z', ""},   {'N', "N2"},   {'N', "N3"}};
    for (const auto& k : kinds) {
        store.CreateNewSpectrum(QLatin1Char(k.kind));
        EXPECT_EQ(store.activeCurve, store.count() - 1); // whatever the kind
    }
    // Titles number each kind on its own counter, so the two later 'N' curves become N2 and N3
    // after Fit1, Math1 and Av1.
    for (int i = 0; i < store.count(); ++i) {
        EXPECT_EQ(store.title(i).toStdString(), kinds[i].title) << i;
        // Colours follow the record index through a cycle of six defaults, whatever the kind of
        // curve.
        EXPECT_EQ(store.curve(i).color, CurveStore::defaultColors[static_cast<std::size_t>(i % 6)]);
    }
    EXPECT_EQ(store.curve(6).color, 0x000000u); // the seventh curve is black again
}

// settings.Stairs is expected to reach only 'N' curves; the 'F' curve made under the same setting
// stays without stairs.
TEST_F(StoreFixture, StairsOnlyForMeasuredCurves)
{
    settings.Stairs = true;
    store.CreateNewSpectrum(QLatin1Char('N'));
    store.CreateNewSpectrum(QLatin1Char('F'));
    EXPECT_TRUE(store.curve(0).stairs);
    EXPECT_FALSE(store.curve(1).stairs);
}

// Two 'G' components after a fit are counted in fitCompCount and titled Gauss1 and Gauss2;
// creating the next non-component curve removes them first, so N2 lands at index 2 and is active
// there.
TEST_F(StoreFixture, TemporaryComponentsAreDroppedBeforeTheNextCurve)
{
    store.CreateNewSpectrum(QLatin1Char('N'));
    store.CreateNewSpectrum(QLatin1Char('F'));
    store.CreateNewSpectrum(QLatin1Char('G'));
    store.CreateNewSpectrum(QLatin1Char('G'));
    EXPECT_EQ(store.fitCompCount, 2);
    EXPECT_EQ(store.title(3), QStringLiteral("Gauss2"));
    // components take the previous curve's colour and stay out of the legend
    EXPECT_EQ(store.curve(2).color, store.curve(1).color);
    EXPECT_FALSE(store.curve(3).inLegend);
    // Set by hand so that the next creation can be seen clearing it.
    store.fitTempShown = true;

    store.CreateNewSpectrum(QLatin1Char('N'));
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("N1"), QStringLiteral("Fit1"), QStringLiteral("N2")}));
    EXPECT_EQ(store.activeCurve, 2);
    EXPECT_EQ(store.fitCompCount, 0);
    EXPECT_FALSE(store.fitTempShown);
}

// With SaveGauss the component is kept as an ordinary curve: it takes its own index colour (index
// 1 gives defaultColors[1]) and appears in the legend.
TEST_F(StoreFixture, SavedComponentsKeepTheirOwnColourAndLegend)
{
    settings.SaveGauss = true;
    store.CreateNewSpectrum(QLatin1Char('F'));
    store.CreateNewSpectrum(QLatin1Char('G'));
    EXPECT_EQ(store.curve(1).color, CurveStore::defaultColors[1]);
    EXPECT_TRUE(store.curve(1).inLegend);
}

TEST_F(StoreFixture, EnergyRepresentationStartsAtChannelOne)
{
    // With calAsE set the x axis holds energies; the first point, channel one, is expected at 0.0
    // and the last of 1024 at 64.0.
    calibration = {1.0, 1024.0, 0.0, 64.0, true};
    store.chanNum = 1024;
    store.CreateNewSpectrum(QLatin1Char('N'));
    EXPECT_DOUBLE_EQ(store.curve(0).x.front(), 0.0);
    EXPECT_DOUBLE_EQ(store.curve(0).x.back(), 64.0);
}

TEST_F(StoreFixture, DeletingTheActiveCurveMovesTheMarkToTheLastShownCurve)
{
    for (int i = 0; i < 3; ++i)
        store.CreateNewSpectrum(QLatin1Char('N'));
    // Hiding N2 leaves N1 as the only shown curve before N3, the active one, is deleted.
    ASSERT_TRUE(store.hideCurve(1));
    store.DeleteCurve(2);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(store.activeCurve, 0);

    // Writes channel 5 of N2, now at index 1, so the test can check that its counts move with it
    // to index 0.
    store.setY(1, 5, 42.0);
    store.DeleteCurve(0); // the records after it move up with everything they carry
    EXPECT_EQ(titles(), QStringList{QStringLiteral("N2")});
    EXPECT_FALSE(store.curve(0).shown);
    EXPECT_EQ(store.y(0, 5), 42.0);
    // The only curve left is hidden, so no shown curve can take the active mark and it is expected
    // to fall to -1.
    EXPECT_EQ(store.activeCurve, -1);
}

TEST_F(StoreFixture, DeletingTheOnlyCurveLeavesThePlaceholder)
{
    store.CreateNewSpectrum(QLatin1Char('N'));
    // Cleared first so the assertion below proves DeleteCurve itself sets the flag.
    store.dataChanged = false;
    store.DeleteCurve(0);
    EXPECT_FALSE(store.HasRealCurves());
    EXPECT_EQ(store.activeCurve, -1);
    EXPECT_TRUE(store.dataChanged);
}

TEST_F(StoreFixture, DeletingAFitComponentIsRefused)
{
    store.CreateNewSpectrum(QLatin1Char('N'));
    store.CreateNewSpectrum(QLatin1Char('F'));
    store.CreateNewSpectrum(QLatin1Char('G'));
    // Index 2 is a fit component; deleting it alone is expected to leave all three records in
    // place.
    store.DeleteCurve(2);
    EXPECT_EQ(store.count(), 3);
    // deleting the curve right before the components frees them too
    store.DeleteCurve(1);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("N1")});
    EXPECT_EQ(store.fitCompCount, 0);
}

TEST_F(StoreFixture, HidingTheLastShownCurveIsRefused)
{
    store.CreateNewSpectrum(QLatin1Char('N'));
    store.CreateNewSpectrum(QLatin1Char('N'));
    // Hiding turns the curve White, puts it on the hidden axis and moves the active mark to the
    // shown curve.
    EXPECT_TRUE(store.hideCurve(1));
    EXPECT_EQ(store.curve(1).color, White);
    EXPECT_TRUE(store.curve(1).onHiddenAxis);
    EXPECT_EQ(store.activeCurve, 0);
    // Curve 0 is now the only shown curve, so hiding it returns false and leaves it shown.
    EXPECT_FALSE(store.hideCurve(0));
    EXPECT_TRUE(store.curve(0).shown);

    store.setActive(1); // a hidden curve cannot be made active
    EXPECT_EQ(store.activeCurve, 0);
    // showCurve gives back the index colour rather than White and sets a white symbol fill.
    store.showCurve(1);
    EXPECT_EQ(store.curve(1).color, CurveStore::defaultColors[1]);
    EXPECT_EQ(store.curve(1).symbolFill, White);
    store.setActive(1);
    EXPECT_EQ(store.activeCurve, 1);
}

// The table holds 101 records, indices 0 to 100: creating index 99 shows MaximumMessage once,
// index 100 still succeeds, and the next call is refused.
TEST_F(StoreFixture, TheHundredthCurveWarnsAndAFullTableRefuses)
{
    for (int i = 0; i < 99; ++i)
        store.CreateNewSpectrum(QLatin1Char('N'));
    EXPECT_TRUE(prompts.shown().empty());
    store.CreateNewSpectrum(QLatin1Char('N')); // index 99
    EXPECT_EQ(prompts.texts(), QStringList{CurveStore::MaximumMessage});
    EXPECT_TRUE(store.CreateNewSpectrum(QLatin1Char('N'))); // index 100, the last place
    EXPECT_EQ(store.count(), 101);

    const int counter = store.nCounter;
    // These are values a successful creation would change, so finding them untouched proves the
    // refused call changed nothing.
    store.activeCurve = 7;
    store.dataChanged = false;
    EXPECT_FALSE(store.CreateNewSpectrum(QLatin1Char('N')));
    EXPECT_EQ(store.count(), 101);
    EXPECT_EQ(store.nCounter, counter);
    EXPECT_EQ(store.activeCurve, 7);
    EXPECT_FALSE(store.dataChanged);
    // The refusal adds a second prompt, and NewMeasuredSpectrum reports the same full table as -1.
    EXPECT_EQ(prompts.texts().size(), 2);
    EXPECT_EQ(store.NewMeasuredSpectrum(), -1);
}

TEST_F(StoreFixture, NewMeasuredSpectrumFillsTheMeasurementSlots)
{
    // NewMeasuredSpectrum writes TFull from settings.TFull_Default as text, TElapsed as "0" and
    // leaves Comment empty; it returns the new index, 0 here because the placeholder is replaced.
    settings.TFull_Default = 120;
    const int c = store.NewMeasuredSpectrum();
    EXPECT_EQ(c, 0);
    EXPECT_EQ(store.slot(c, TElapsed), QStringLiteral("0"));
    EXPECT_EQ(store.slot(c, TFull), QStringLiteral("120"));
    EXPECT_EQ(store.slot(c, Comment), QString());
}

// clearAll takes the new channel count; unlike deleting the last curve it leaves dataChanged
// false, and numbering starts again at N1 with 256-channel curves.
TEST_F(StoreFixture, ClearAllResetsCountersAndState)
{
    store.CreateNewSpectrum(QLatin1Char('N'));
    store.fitCounter = store.mathCounter = store.avCounter = 3;
    store.clearAll(256);
    EXPECT_FALSE(store.HasRealCurves());
    EXPECT_EQ(store.activeCurve, -1);
    EXPECT_FALSE(store.dataChanged);
    EXPECT_EQ(store.chanNum, 256);
    store.CreateNewSpectrum(QLatin1Char('N'));
    EXPECT_EQ(store.title(0), QStringLiteral("N1"));
    EXPECT_EQ(store.curve(0).y.size(), 256u);
}

// Each way of writing counts must change the curve's revision; the lambda reports whether curve
// 1's revision moved since its last call and then remembers the new value.
TEST_F(StoreFixture, CountWritesTellTheViews)
{
    store.CreateNewSpectrum(QLatin1Char('N'));
    store.CreateNewSpectrum(QLatin1Char('N'));
    const std::uint64_t other = store.curve(0).revision;
    std::uint64_t seen = store.curve(1).revision;
    const auto changed = [&] {
        const bool c = store.curve(1).revision != seen;
        seen = store.curve(1).revision;
        return c;
    };

    store.setY(1, 3, 7.0);
    EXPECT_TRUE(changed());
    store.addY(1, 3, 2.0);
    EXPECT_TRUE(changed());
    EXPECT_EQ(store.y(1, 3), 9.0);

    // writableCounts gives a span straight onto curve 1's counts; touch is what the test relies on
    // to announce writes made through it.
    std::span<double> counts = store.writableCounts(1);
    ASSERT_EQ(counts.size(), 16u);
    counts[5] += 4.0;
    store.touch(1);
    EXPECT_TRUE(changed());
    EXPECT_EQ(store.y(1, 5), 4.0);

    store.resetCounts(1);
    EXPECT_TRUE(changed());
    EXPECT_EQ(store.curve(1).y, std::vector<double>(16, 0.0));
    // Writes to curve 1 are expected to leave curve 0's revision as it was.
    EXPECT_EQ(store.curve(0).revision, other);
}
