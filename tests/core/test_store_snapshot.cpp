// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/representation.h"
#include "spectra/spectrum_open.h"
#include "spectra/store_snapshot.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace quarvel;

namespace {

// Three curves of 8 channels with every kind of value a file can carry, one
// of them hidden and restyled, and two temporary fit components after them.
struct Table {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    // Declared after the three objects it is built from, so they exist when its constructor runs.
    CurveStore store{prompts, settings, calibration};
    FileAxes axes{1.0, 7.0, 0.0, 50.0, false};

    Table()
    {
        calibration.calAsE = false;
        store.chanNum = 8;
        // Kinds N, M and N give the titles N1, Math1 and N2, which later tests use to name the
        // curves.
        for (QChar kind : {u'N', u'M', u'N'})
            store.CreateNewSpectrum(kind);
        // Counts above 1000, thirds that no double holds exactly, and, on curve 2, negative values
        // starting with -0.0 at channel 0.
        for (int k = 0; k < 8; ++k) {
            store.setY(0, k, 1000.0 + k);
            store.setY(1, k, 1.0 / 3.0 + k);
            store.setY(2, k, -0.5 * k);
        }
        store.setSlot(0, Comment, QStringLiteral("first sample"));
        // A slot whose text is no number.
        store.setSlot(0, TFull, QStringLiteral("abc"));
        store.applyListIndex(1, PropList::Color, 3);
        store.applyListIndex(1, PropList::Symbol, 8);
        store.hideCurve(2);
        // SaveGauss is turned off before the two Gauss curves are made. These are the fit
        // components whose count of 2 and shown flag the exchange tests expect back.
        settings.SaveGauss = false;
        store.CreateNewSpectrum(QLatin1Char('G'));
        store.CreateNewSpectrum(QLatin1Char('G'));
        store.fitTempShown = true;
        // Start unchanged, so each test sets dataChanged itself.
        store.dataChanged = false;
    }

    // What Save writes; the writer does not share code with the snapshot.
    QByteArray fileBytes() const
    {
        return writeMc2(documentFromStore(store, calibration, settings, axes));
    }
    QStringList titles() const
    {
        QStringList t;
        for (int i = 0; i < store.count(); ++i)
            t << store.title(i);
        return t;
    }
};

} // namespace

// One snapshot serves both ways. Exchanging it once brings back the file and titles from before
// the change, with both fit components shown, and exchanging it again brings back the changed
// file.
TEST(StoreSnapshot, ExchangeBringsBackTheSameFileAndRedoesTheChange)
{
    const std::vector<std::pair<const char*, std::function<void(Table&)>>> changes = {
        {"delete a curve", [](Table& f) { f.store.DeleteCurve(1); }},
        {"a new curve drops the components",
         [](Table& f) { f.store.CreateNewSpectrum(QLatin1Char('A')); }},
        {"comment and looks",
         [](Table& f) {
             f.store.setSlot(0, Comment, QStringLiteral("edited"));
             f.store.applyListIndex(0, PropList::Line, 2);
         }},
        {"calibration and representation",
         [](Table& f) {
             f.calibration = {100, 800, 1.0, 5.9, true};
             applyRepresentation(f.store, f.calibration);
         }},
        {"file settings",
         [](Table& f) {
             f.settings.Stairs = true;
             f.settings.Sigma = 0.31;
         }},
        {"everything away", [](Table& f) { f.store.clearAll(4096); }},
    };
    for (const auto& [what, change] : changes) {
        Table f;
        const QByteArray before = f.fileBytes();
        const QStringList titlesBefore = f.titles();
        StoreSnapshot held = takeSnapshot(f.store, f.calibration, f.settings);
        change(f);
        const QByteArray after = f.fileBytes();
        // The change must show in the file, or the equality after the exchange would prove
        // nothing.
        ASSERT_NE(after, before) << what;
        EXPECT_FALSE(sameContent(held, f.store, f.calibration, f.settings)) << what;

        // With true, the settings are exchanged too, which the file-settings case needs; the next
        // test passes false.
        exchangeSnapshot(held, f.store, f.calibration, f.settings, true);
        EXPECT_EQ(f.fileBytes(), before) << what;
        EXPECT_EQ(f.titles(), titlesBefore) << what;
        EXPECT_TRUE(f.store.fitTempShown) << what;
        EXPECT_EQ(f.store.fitCompCount, 2) << what;

        exchangeSnapshot(held, f.store, f.calibration, f.settings, true);
        EXPECT_EQ(f.fileBytes(), after) << what;
    }
}

// With false, Grid set after the snapshot survives the exchange, while the deleted curve still
// comes back as N1 at index 0.
TEST(StoreSnapshot, SettingsStayUnlessTheStepChangedThem)
{
    Table t;
    [[maybe_unused]] CurveStore& store = t.store;
    [[maybe_unused]] EnergyCalibration& calibration = t.calibration;
    [[maybe_unused]] Settings& settings = t.settings;
    StoreSnapshot held = takeSnapshot(store, calibration, settings);
    store.DeleteCurve(0);
    settings.Grid = true; // changed later, by the settings dialog
    exchangeSnapshot(held, store, calibration, settings, false);
    EXPECT_TRUE(settings.Grid);
    EXPECT_EQ(store.title(0), QStringLiteral("N1"));
}

TEST(StoreSnapshot, SameContentLooksAtEveryBitButNotAtIdentities)
{
    Table t;
    [[maybe_unused]] CurveStore& store = t.store;
    [[maybe_unused]] EnergyCalibration& calibration = t.calibration;
    [[maybe_unused]] Settings& settings = t.settings;
    const StoreSnapshot held = takeSnapshot(store, calibration, settings);
    EXPECT_TRUE(sameContent(held, store, calibration, settings));
    // touch() and the unsaved flag change no content, yet each case below does, down to one unit
    // in the last place of a count or the sign of a zero.
    store.touch(0);
    store.dataChanged = true;
    EXPECT_TRUE(sameContent(held, store, calibration, settings));

    const std::vector<std::pair<const char*, std::function<void(Table&)>>> changes = {
        {"zero for negative zero", [](Table& f) { f.store.setY(2, 0, 0.0); }},
        {"last bit of a count",
         [](Table& f) { f.store.setY(1, 4, std::nextafter(f.store.y(1, 4), 100.0)); }},
        {"slot text", [](Table& f) { f.store.setSlot(2, TElapsed, QStringLiteral("1")); }},
        {"symbol size", [](Table& f) { f.store.applyListIndex(1, PropList::Size, 0); }},
        {"bar graph", [](Table& f) { f.store.setStairs(0, true); }},
        {"active curve", [](Table& f) { f.store.activeCurve = 0; }},
        {"counter", [](Table& f) { ++f.store.mathCounter; }},
        {"calibration", [](Table& f) { f.calibration.E2 = 64.5; }},
        {"file setting", [](Table& f) { f.settings.RedrawInterval = 2; }},
    };
    for (const auto& [what, change] : changes) {
        Table f;
        const StoreSnapshot s = takeSnapshot(f.store, f.calibration, f.settings);
        change(f);
        EXPECT_FALSE(sameContent(s, f.store, f.calibration, f.settings)) << what;
    }
}

TEST(StoreSnapshot, NaNCountsCompareEqualToThemselves)
{
    Table t;
    [[maybe_unused]] CurveStore& store = t.store;
    [[maybe_unused]] EnergyCalibration& calibration = t.calibration;
    [[maybe_unused]] Settings& settings = t.settings;
    // sameContent must find a NaN count equal to itself, though NaN == NaN is false, and must tell
    // 0.0 from -0.0, though 0.0 == -0.0 is true; so counts cannot be compared with ==.
    store.setY(0, 3, std::numeric_limits<double>::quiet_NaN());
    const StoreSnapshot held = takeSnapshot(store, calibration, settings);
    EXPECT_TRUE(sameContent(held, store, calibration, settings));
}

// The chart keeps what it drew per curve identity and revision: a curve put
// back must not pass for one it drew before.
TEST(StoreSnapshot, CurvesPutBackHaveIdentitiesNeverSeenBefore)
{
    Table t;
    [[maybe_unused]] CurveStore& store = t.store;
    [[maybe_unused]] EnergyCalibration& calibration = t.calibration;
    [[maybe_unused]] Settings& settings = t.settings;
    // Collects the ids of the original curves and of the one added after the snapshot; the curves
    // put back must carry none of them.
    std::set<std::uint64_t> seen;
    for (const Curve& c : store.curves())
        seen.insert(c.id);
    StoreSnapshot held = takeSnapshot(store, calibration, settings);
    store.CreateNewSpectrum(QLatin1Char('M'));
    for (const Curve& c : store.curves())
        seen.insert(c.id);
    exchangeSnapshot(held, store, calibration, settings, true);
    for (const Curve& c : store.curves())
        EXPECT_EQ(seen.count(c.id), 0u) << c.title.toStdString();
}

TEST(StoreSnapshot, UnsavedFollowsTheSavesInBetween)
{
    struct Case {
        const char* what;
        bool unsavedBefore;
        bool savedInBetween;
        bool unsavedAfterUndo;
    };
    // After the undo, the state counts as unsaved unless it was saved and nothing was saved since.
    // A save in between marked the changed state as the saved one, so the older state differs from
    // it, and redo is saved exactly when that save happened.
    const Case cases[] = {
        {"saved state, no save since", false, false, false},
        {"saved state, saved again since", false, true, true},
        {"unsaved state", true, false, true},
        {"unsaved state, saved since", true, true, true},
    };
    for (const Case& c : cases) {
        Table f;
        f.store.dataChanged = c.unsavedBefore;
        StoreSnapshot held = takeSnapshot(f.store, f.calibration, f.settings);
        f.store.CreateNewSpectrum(QLatin1Char('M'));
        if (c.savedInBetween)
            f.store.markSaved();
        exchangeSnapshot(held, f.store, f.calibration, f.settings, true);
        EXPECT_EQ(f.store.dataChanged, c.unsavedAfterUndo) << c.what;
        // Redo brings back the changed state, saved exactly when it was.
        exchangeSnapshot(held, f.store, f.calibration, f.settings, true);
        EXPECT_EQ(f.store.dataChanged, !c.savedInBetween) << c.what;
    }
}

TEST(StoreSnapshot, ChangesNameTheCurvesByIdentity)
{
    Table t;
    [[maybe_unused]] CurveStore& store = t.store;
    [[maybe_unused]] EnergyCalibration& calibration = t.calibration;
    [[maybe_unused]] Settings& settings = t.settings;
    StoreSnapshot before = takeSnapshot(store, calibration, settings);
    store.DeleteCurve(0);
    store.setSlot(0, Comment, QStringLiteral("x")); // M1, now at index 0
    store.showCurve(1);                              // N2
    // Curves are matched by identity, not index. N1 is deleted, Math1 moves to index 0 but is
    // reported for its new comment, and N2 is both changed and shown.
    CurveChanges c = compareCurves(before, store);
    EXPECT_EQ(c.removed, QStringList{QStringLiteral("N1")});
    EXPECT_EQ(c.changed, (QStringList{QStringLiteral("Math1"), QStringLiteral("N2")}));
    EXPECT_EQ(c.shown, QStringList{QStringLiteral("N2")});
    EXPECT_TRUE(c.added.isEmpty());

    // A new curve frees the temporary components before it.
    before = takeSnapshot(store, calibration, settings);
    store.CreateNewSpectrum(QLatin1Char('A'));
    c = compareCurves(before, store);
    EXPECT_EQ(c.added, QStringList{QStringLiteral("Av1")});
    // Adding Av1 removes the temporary Gauss1 and Gauss2 and moves the active curve.
    EXPECT_EQ(c.removed, (QStringList{QStringLiteral("Gauss1"), QStringLiteral("Gauss2")}));
    EXPECT_TRUE(c.activeMoved);

    // The placeholder is no curve to name.
    store.clearAll(8);
    before = takeSnapshot(store, calibration, settings);
    // Replacing the placeholder reports only N1, as added.
    store.CreateNewSpectrum(QLatin1Char('N'));
    c = compareCurves(before, store);
    EXPECT_EQ(c.added, QStringList{QStringLiteral("N1")});
    EXPECT_TRUE(c.removed.isEmpty());
}

TEST(StoreSnapshot, BytesCountThePointsOfAFullTable)
{
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    store.chanNum = 4096;
    // Fills the store to Capacity with curves of 4096 channels.
    for (int i = 0; i < CurveStore::Capacity; ++i)
        store.CreateNewSpectrum(QLatin1Char('M'));
    // Two doubles per point, 16 bytes, make 65,536 bytes per curve. The snapshot may add at most
    // 64 KiB on top, and snapshotBytes must predict its size from the store alone.
    const std::size_t points = std::size_t(CurveStore::Capacity) * 4096 * 2 * sizeof(double);
    const std::size_t bytes = takeSnapshot(store, calibration, settings).bytes();
    EXPECT_GE(bytes, points);
    EXPECT_LE(bytes, points + 64 * 1024);
    EXPECT_EQ(snapshotBytes(store), bytes);
}
