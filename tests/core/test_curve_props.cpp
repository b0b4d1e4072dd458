// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/curve_props.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

constexpr Rgb Black = 0x000000;
constexpr Rgb Red = 0xFF0000;
constexpr Rgb Blue = 0x0000FF;

// Each test adds its own curves over 8 channels with calibration off.
struct PropsFixture : ::testing::Test {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};

    void SetUp() override
    {
        calibration.calAsE = false;
        store.chanNum = 8;
    }
    void addCurves(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
    }
    // Reads the style slots from ColorIdx to SizeIdx inclusive. Each slot holds a list entry
    // number as text, and the expectations show five of them.
    QStringList styleSlots(int c) const
    {
        QStringList s;
        for (int n = ColorIdx; n <= SizeIdx; ++n)
            s << store.slot(c, n);
        return s;
    }
};

} // namespace

// Symbol entry 2 gives a white fill. A colour applied afterwards also colours that fill, the
// outline and the line. The slots then read colour 3, symbol 2 and size entry 4.
TEST_F(PropsFixture, ColourThreeTurnsLineOutlineAndFillBlue)
{
    addCurves(2);
    ASSERT_TRUE(store.applyListIndex(1, PropList::Symbol, 2)); // hollow circle
    EXPECT_EQ(store.curve(1).symbolFill, White);
    ASSERT_TRUE(store.applyListIndex(1, PropList::Color, 3));
    const Curve& c = store.curve(1);
    EXPECT_EQ(c.color, Blue);
    EXPECT_EQ(c.symbolOutline, Blue);
    EXPECT_EQ(c.symbolFill, Blue) << "a hollow symbol is filled at the same time";
    EXPECT_TRUE(c.symbolVisible);
    EXPECT_EQ(styleSlots(1), (QStringList{"3", "0", "0", "2", "4"}));

    // Hidden and shown again, the curve comes back blue, not in its first colour.
    ASSERT_TRUE(store.hideCurve(1));
    EXPECT_EQ(store.curve(1).color, White);
    store.showCurve(1);
    EXPECT_EQ(store.curve(1).color, Blue);
    EXPECT_EQ(store.curve(0).color, Black) << "the other curve is untouched";
}

// The cases run cumulatively on one red curve. Width and size entries n give n + 1. Symbol entries
// 1 to 5 fill white and 6 to 10 fill with the curve colour. Entry 0 hides the symbol but keeps its
// shape and fill. The colour stays red throughout, and the list's slot records the entry number.
TEST_F(PropsFixture, EveryEntryHasItsEffectAndItsSlot)
{
    addCurves(1);
    ASSERT_TRUE(store.applyListIndex(0, PropList::Color, 1)); // red
    struct Case {
        PropList list;
        int entry;
        LineStyle line;
        int width;
        bool symbolVisible;
        SymbolShape shape;
        Rgb fill;
        int size;
    };
    // Each case starts from the previous one, so "keep" entries show what they keep.
    const Case cases[] = {
        {PropList::Line, 0, LineStyle::Solid, 1, false, SymbolShape::Square, Red, 5},
        {PropList::Line, 1, LineStyle::Dash, 1, false, SymbolShape::Square, Red, 5},
        {PropList::Line, 2, LineStyle::Dot, 1, false, SymbolShape::Square, Red, 5},
        {PropList::Line, 3, LineStyle::None, 1, false, SymbolShape::Square, Red, 5},
        {PropList::Width, 0, LineStyle::None, 1, false, SymbolShape::Square, Red, 5},
        {PropList::Width, 4, LineStyle::None, 5, false, SymbolShape::Square, Red, 5},
        {PropList::Size, 0, LineStyle::None, 5, false, SymbolShape::Square, Red, 1},
        {PropList::Size, 2, LineStyle::None, 5, false, SymbolShape::Square, Red, 3},
        {PropList::Symbol, 1, LineStyle::None, 5, true, SymbolShape::Square, White, 3},
        {PropList::Symbol, 5, LineStyle::None, 5, true, SymbolShape::Cross, White, 3},
        {PropList::Symbol, 4, LineStyle::None, 5, true, SymbolShape::DownTriangle, White, 3},
        {PropList::Symbol, 3, LineStyle::None, 5, true, SymbolShape::Triangle, White, 3},
        {PropList::Symbol, 10, LineStyle::None, 5, true, SymbolShape::DownTriangle, Red, 3},
        {PropList::Symbol, 6, LineStyle::None, 5, true, SymbolShape::DiagCross, Red, 3},
        {PropList::Symbol, 8, LineStyle::None, 5, true, SymbolShape::Circle, Red, 3},
        {PropList::Symbol, 7, LineStyle::None, 5, true, SymbolShape::Square, Red, 3},
        {PropList::Symbol, 9, LineStyle::None, 5, true, SymbolShape::Triangle, Red, 3},
        {PropList::Symbol, 2, LineStyle::None, 5, true, SymbolShape::Circle, White, 3},
        {PropList::Symbol, 0, LineStyle::None, 5, false, SymbolShape::Circle, White, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "list " << static_cast<int>(k.list) << " entry " << k.entry);
        ASSERT_TRUE(store.applyListIndex(0, k.list, k.entry));
        const Curve& c = store.curve(0);
        EXPECT_EQ(c.lineStyle, k.line);
        EXPECT_EQ(c.lineWidth, k.width);
        EXPECT_EQ(c.symbolVisible, k.symbolVisible);
        EXPECT_EQ(c.symbol, k.shape);
        EXPECT_EQ(c.symbolFill, k.fill);
        EXPECT_EQ(c.symbolSize, k.size);
        EXPECT_EQ(c.color, Red);
        EXPECT_EQ(store.slot(0, slotOf(k.list)), QString::number(k.entry));
    }
}

TEST_F(PropsFixture, EntriesOutsideTheListsAndStyleSlotsAreRefused)
{
    addCurves(1);
    const QStringList before = styleSlots(0);
    const struct {
        PropList list;
        int entry;
    } outside[] = {{PropList::Color, 6}, {PropList::Color, -1},  {PropList::Line, 4},
                   {PropList::Width, 5}, {PropList::Symbol, 11}, {PropList::Size, 5},
                   {PropList::Size, -1}};
    for (const auto& o : outside)
        EXPECT_FALSE(store.applyListIndex(0, o.list, o.entry)) << o.entry;
    EXPECT_FALSE(store.applyListIndex(1, PropList::Color, 1)) << "no curve 1";
    EXPECT_EQ(store.curve(0).color, Black);
    EXPECT_EQ(store.curve(0).symbolSize, 5);

    // The style slots follow the looks; they cannot be written as text.
    for (int n = ColorIdx; n <= SizeIdx; ++n)
        EXPECT_FALSE(store.setSlot(0, n, QStringLiteral("3"))) << n;
    EXPECT_EQ(styleSlots(0), before);
    EXPECT_TRUE(store.setSlot(0, TFull, QStringLiteral("abc")));
    EXPECT_EQ(store.slot(0, TFull), QStringLiteral("abc"));
}

// Every entry of every list must read back from the looks alone, so no two entries of one list may
// give identical looks.
TEST_F(PropsFixture, ListsShowEveryEntryTheCurveWasGiven)
{
    addCurves(1);
    for (PropList list : AllPropLists) {
        for (int entry = 0; entry < listSize(list); ++entry) {
            ASSERT_TRUE(store.applyListIndex(0, list, entry));
            EXPECT_EQ(displayedEntry(store.curve(0), list), entry)
                << "list " << static_cast<int>(list);
        }
    }
}

TEST_F(PropsFixture, ListsFollowTheLooksNotTheSlots)
{
    // New curves take default colours by index, so curve 1 shows colour entry 1. The default size
    // 5 shows as size entry 4.
    addCurves(2);
    // A new curve: black, solid, 1 pixel, no symbol, size 5.
    EXPECT_EQ(displayedEntries(store.curve(0)), (std::array<int, 5>{0, 0, 0, 0, 4}));
    EXPECT_EQ(displayedEntries(store.curve(1)), (std::array<int, 5>{1, 0, 0, 0, 4}));

    // A hidden curve is drawn white: no colour entry, the list stays where it was.
    ASSERT_TRUE(store.applyListIndex(1, PropList::Symbol, 8));
    ASSERT_TRUE(store.hideCurve(1));
    EXPECT_EQ(store.slot(1, ColorIdx), QStringLiteral("1"));
    EXPECT_EQ(displayedEntry(store.curve(1), PropList::Color), -1);
    // Its symbol is filled white now, which reads as the hollow circle.
    EXPECT_EQ(displayedEntry(store.curve(1), PropList::Symbol), 2);
}

// A single line is returned unchanged, trailing blank or not. With several lines, empty ones are
// skipped and each kept line ends in exactly one blank, even if it already had one. Only empty
// lines give an empty result.
TEST(CommentJoining, LinesAreJoinedWithSingleBlanks)
{
    struct Case {
        QStringList lines;
        QString joined;
    };
    const Case cases[] = {
        {{}, QString()},
        {{QStringLiteral("abc")}, QStringLiteral("abc")},
        {{QStringLiteral("abc ")}, QStringLiteral("abc ")},
        {{QStringLiteral("abc"), QStringLiteral("def")}, QStringLiteral("abc def ")},
        {{QStringLiteral("abc "), QStringLiteral("def")}, QStringLiteral("abc def ")},
        {{QStringLiteral("abc"), QString(), QStringLiteral("def")}, QStringLiteral("abc def ")},
        {{QString(), QString()}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinCommentLines(c.lines), c.joined)
            << c.lines.join(QLatin1Char('|')).toStdString();
}

namespace {

// Three rows of 20 pixels below a legend top of 10: row r covers y = 11 + 20r
// to 30 + 20r.
constexpr LegendLayout Rows{10, 20};
// A pitch of 0 means a single row, so any y, even 900, maps to row 0.
constexpr LegendLayout SingleEntry{10, 0};

// The values are button, modifiers, double-click flag and y; only doubleAt sets the flag.
LegendClick rightAt(int y)
{
    return {Qt::RightButton, Qt::NoModifier, false, y};
}
LegendClick doubleAt(int y, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    return {Qt::LeftButton, m, true, y};
}
LegendClick ctrlAt(int y, Qt::KeyboardModifiers m = Qt::ControlModifier)
{
    return {Qt::LeftButton, m, false, y};
}

} // namespace

// The cases fit row = (y - 11) / 20 with C++ truncation toward zero, so y 0 gives -11 / 20 = 0 and
// y -10 gives -1. Rows at or past the legend count give -1.
TEST_F(PropsFixture, LegendRowsRoundTowardZero)
{
    addCurves(3);
    const struct {
        int y;
        int row;
    } cases[] = {{11, 0}, {30, 0}, {31, 1}, {50, 1}, {70, 2}, {71, -1}, {0, 0}, {-10, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(legendRow(store, Rows, c.y), c.row) << "y " << c.y;
    EXPECT_EQ(legendRow(store, SingleEntry, 900), 0);

    // Fit components kept out of the legend have no row.
    ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('G')));
    ASSERT_FALSE(store.curve(3).inLegend);
    EXPECT_EQ(legendRow(store, Rows, 71), -1);
}

// With no curves, right-click returns -1 and binds nothing. With curves, it returns the row and
// sets propCurve, unless the fourth argument is false or the click falls below the rows.
TEST_F(PropsFixture, RightClickBindsTheDialogToItsRow)
{
    EXPECT_EQ(dispatchLegendClick(store, rightAt(20), Rows, true), -1) << "placeholder only";
    EXPECT_EQ(store.propCurve, -1);

    addCurves(3);
    EXPECT_EQ(dispatchLegendClick(store, rightAt(45), Rows, true), 1);
    EXPECT_EQ(store.propCurve, 1);
    store.propCurve = -1;
    EXPECT_EQ(dispatchLegendClick(store, rightAt(45), Rows, false), -1) << "a tool waits";
    EXPECT_EQ(dispatchLegendClick(store, rightAt(200), Rows, true), -1) << "below the rows";
    EXPECT_EQ(store.propCurve, -1);
}

// In a single-entry legend, double-click and Ctrl+click do nothing; only a right-click opens curve
// 0.
TEST_F(PropsFixture, SingleEntryLegendOpensCurveZeroOnlyByRightClick)
{
    addCurves(1);
    EXPECT_EQ(dispatchLegendClick(store, doubleAt(15), SingleEntry, true), -1);
    EXPECT_EQ(dispatchLegendClick(store, ctrlAt(15), SingleEntry, true), -1);
    EXPECT_TRUE(store.curve(0).shown);
    EXPECT_EQ(dispatchLegendClick(store, rightAt(400), SingleEntry, true), 0);
    EXPECT_EQ(store.propCurve, 0);
}

// A double-click with exactly the left button activates a shown row, and Ctrl alone toggles
// visibility. The last shown curve cannot be hidden. A curve shown again gets the default colour
// for its index. propCurve stays -1 throughout.
TEST_F(PropsFixture, LegendCommandsLeaveNoCurveBoundToTheDialog)
{
    addCurves(3); // curve 2 is active

    EXPECT_EQ(dispatchLegendClick(store, doubleAt(15), Rows, true), -1);
    EXPECT_EQ(store.activeCurve, 0);
    EXPECT_EQ(store.propCurve, -1) << "no dialog is shown for a double click";
    EXPECT_EQ(dispatchLegendClick(store, doubleAt(35, Qt::ShiftModifier), Rows, true), -1);
    EXPECT_EQ(store.activeCurve, 0) << "the shift state must be exactly the left button";

    EXPECT_EQ(dispatchLegendClick(store, ctrlAt(55), Rows, true), -1);
    EXPECT_FALSE(store.curve(2).shown);
    EXPECT_EQ(store.propCurve, -1) << "no dialog is shown for a Ctrl+click";
    dispatchLegendClick(store, ctrlAt(55, Qt::ControlModifier | Qt::ShiftModifier), Rows, true);
    EXPECT_FALSE(store.curve(2).shown) << "Ctrl with another key does nothing";

    dispatchLegendClick(store, ctrlAt(35), Rows, true);
    EXPECT_FALSE(store.curve(1).shown);
    dispatchLegendClick(store, ctrlAt(15), Rows, true);
    EXPECT_TRUE(store.curve(0).shown) << "the only shown curve stays shown";
    EXPECT_EQ(store.activeCurve, 0);

    // A hidden curve cannot be made active; shown again, it can.
    dispatchLegendClick(store, doubleAt(55), Rows, true);
    EXPECT_EQ(store.activeCurve, 0);
    dispatchLegendClick(store, ctrlAt(55), Rows, true);
    EXPECT_TRUE(store.curve(2).shown);
    EXPECT_EQ(store.curve(2).color, CurveStore::defaultColors[2]);
    dispatchLegendClick(store, doubleAt(55), Rows, true);
    EXPECT_EQ(store.activeCurve, 2);
    EXPECT_EQ(store.propCurve, -1);
}
