// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

// Google Test finds PrintTo by argument-dependent lookup, so it must sit in QRect's own namespace.
// The Qt namespace macros open it, and failures then print a rectangle as "x,y wxh".
QT_BEGIN_NAMESPACE
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace quarvel {
namespace {

// Every case passes Primary as the fallback screen. A moved window lands centred on it: 941x460
// goes to ((1920−941)/2, (1080−460)/2) = (489, 310), with the half pixel dropped.
const QRect Primary(0, 0, 1920, 1080);
// Right begins at x 1920, just right of Primary, so a window at x 2000 is on a screen only while
// Right is in the list.
const QRect Right(1920, 0, 1280, 1024);

struct PlacementCase {
    // Used by the name generator below as the test name, so it must be unique and use only
    // letters, digits or underscores.
    const char* name;
    QRect window;
    std::vector<QRect> screens;
    QRect expected;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsReachableWindowsAndMovesLostOnes)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlaceOnScreens(c.window, c.screens, Primary), c.expected);
}

// The cases set windows kept in place (1800,1000 with only a corner on Primary) against ones moved
// (1900,100 and y −300). A window larger than Primary is shrunk to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    testing::Values(
        PlacementCase{"OnPrimary", {100, 100, 941, 460}, {Primary}, {100, 100, 941, 460}},
        PlacementCase{
            "OnSecondScreen", {2000, 50, 941, 460}, {Primary, Right}, {2000, 50, 941, 460}},
        PlacementCase{"SecondScreenRemoved", {2000, 50, 941, 460}, {Primary}, {489, 310, 941, 460}},
        PlacementCase{"MostlyOffButTitleReachable",
                      {1800, 1000, 941, 460},
                      {Primary},
                      {1800, 1000, 941, 460}},
        PlacementCase{"OnlyACornerShows", {1900, 100, 941, 460}, {Primary}, {489, 310, 941, 460}},
        PlacementCase{
            "TitleAboveTheScreen", {100, -300, 941, 460}, {Primary}, {489, 310, 941, 460}},
        PlacementCase{
            "LargerThanPrimaryShrinks", {5000, 5000, 3000, 2000}, {Primary}, {0, 0, 1920, 1080}},
        PlacementCase{"NoScreensKnown", {5000, 5000, 941, 460}, {}, {489, 310, 941, 460}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
