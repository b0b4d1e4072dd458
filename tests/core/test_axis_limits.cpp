// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/axis_limits.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

using namespace quarvel;

namespace {

// The C locale writes and reads "." as the decimal separator, so the parsed numbers and messages
// here do not depend on the machine's locale.
const QLocale C(QLocale::C);

// An axis that refuses a minimum above its maximum and a maximum below its
// minimum, as the chart does.
struct OrderedAxis {
    // Every axis starts at 0..10, so the target ranges in ThreeStepsReachAnyRangeWithoutARefusal
    // can lie above, below, inside or around it.
    double lo = 0;
    double hi = 10;
    // Counts setter calls that were turned down; the range test requires it to stay 0.
    int refused = 0;
    // A minimum equal to hi is accepted; only a strictly larger value is refused, and then lo
    // stays unchanged.
    bool setMin(double v)
    {
        if (v > hi) {
            ++refused;
            return false;
        }
        lo = v;
        return true;
    }
    // A maximum equal to lo is accepted; only a strictly smaller value is refused, and then hi
    // stays unchanged.
    bool setMax(double v)
    {
        if (v < lo) {
            ++refused;
            return false;
        }
        hi = v;
        return true;
    }
    // Passes the current maximum along with both setters and returns the helper's result. A plain
    // setMin(50) from 0..10 would be refused because 50 > hi 10, so the calls must come in an
    // order that keeps lo <= hi at each step.
    bool set(double newMin, double newMax)
    {
        return setAxisInThreeSteps(
            newMin, newMax, hi, [this](double v) { return setMin(v); },
            [this](double v) { return setMax(v); });
    }
};

} // namespace

// An empty expected message means the limits are taken. Equal ends count as reversed (7, 7). A
// logarithmic axis refuses 0 and -1 as its minimum, while a linear axis takes -5.5.
TEST(AxisLimits, TypedLimitsAreTakenOnlyWhenTheyMakeARange)
{
    struct Case {
        const char* min;
        const char* max;
        bool log;
        QString message; // empty: taken
    };
    const QString reversed = QStringLiteral("The minimum must be smaller than the maximum.");
    const QString logMin = QStringLiteral("A logarithmic axis needs a minimum greater than 0.");
    const Case cases[] = {
        {"10", "200", false, {}},
        {"-5.5", "3", false, {}},
        {"0.5", "1000", true, {}},
        {"200", "10", false, reversed},
        {"7", "7", false, reversed},
        {"0", "1000", true, logMin},
        {"-1", "1000", true, logMin},
        {"abc", "10", false, QStringLiteral("'abc' is not a valid floating point value.")},
        {"1", "", false, QStringLiteral("'' is not a valid floating point value.")},
    };
    for (const Case& c : cases) {
        const AxisLimitsEntry e =
            axisLimitsFromFields(QLatin1String(c.min), QLatin1String(c.max), c.log, C);
        // The message is compared as whole text, and an empty field is quoted as ''.
        EXPECT_EQ(e.message, c.message) << c.min << " " << c.max;
        // Limits and message exclude each other: limits are present exactly when the message is
        // empty.
        EXPECT_EQ(e.limits.has_value(), c.message.isEmpty()) << c.min << " " << c.max;
        if (e.limits) {
            EXPECT_DOUBLE_EQ(e.limits->minimum, QByteArray(c.min).toDouble());
            EXPECT_DOUBLE_EQ(e.limits->maximum, QByteArray(c.max).toDouble());
            EXPECT_EQ(e.limits->logarithmic, c.log);
        }
    }
}

// The locale is passed in rather than read from the system; German writes the decimal separator as
// a comma, so "0,25" must give 0.25.
TEST(AxisLimits, DecimalFieldsUseTheLocaleSeparator)
{
    const AxisLimitsEntry e = axisLimitsFromFields(QStringLiteral("0,25"), QStringLiteral("1,5"),
                                                   false, QLocale(QLocale::German));
    ASSERT_TRUE(e.limits);
    EXPECT_DOUBLE_EQ(e.limits->minimum, 0.25);
    EXPECT_DOUBLE_EQ(e.limits->maximum, 1.5);
}

TEST(AxisLimits, ThreeStepsReachAnyRangeWithoutARefusal)
{
    struct Case {
        double lo, hi;
    };
    // from 0..10: entirely above, entirely below, inside, around
    for (const Case c : {Case{50, 80}, Case{-80, -50}, Case{2, 3}, Case{-100, 100}}) {
        // A fresh axis for each case, so every target range is reached from 0..10.
        OrderedAxis axis;
        EXPECT_TRUE(axis.set(c.lo, c.hi)) << c.lo;
        // Zero refusals means each intermediate setter call kept lo <= hi.
        EXPECT_EQ(axis.refused, 0) << c.lo;
        EXPECT_DOUBLE_EQ(axis.lo, c.lo);
        EXPECT_DOUBLE_EQ(axis.hi, c.hi);
    }
}

TEST(ZoomWindow, CornersAreSortedAndAnEmptyWindowGivesNoRange)
{
    // The aggregate order is xMin, yMin, xMax, yMax, so the four values form two clicked corners
    // (x1, y1) and (x2, y2).
    const AxisRanges forward{10, 5, 100, 50};
    const AxisRanges backward{100, 50, 10, 5};
    // The third window has the larger x in its second corner but the larger y in its first, so
    // each axis is sorted separately.
    for (const AxisRanges& w : {forward, backward, AxisRanges{10, 50, 100, 5}}) {
        const std::optional<AxisRanges> r = zoomWindowRange(w);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->xMin, 10);
        EXPECT_EQ(r->xMax, 100);
        EXPECT_EQ(r->yMin, 5);
        EXPECT_EQ(r->yMax, 50);
    }
    // A zero extent on either axis gives no range, even when the other axis has one.
    EXPECT_FALSE(zoomWindowRange({10, 5, 10, 5}));  // two clicks on one point
    EXPECT_FALSE(zoomWindowRange({10, 5, 10, 50})); // no width
    EXPECT_FALSE(zoomWindowRange({10, 5, 100, 5})); // no height
}

TEST(ZoomHistory, StepsBackToTheOldestStateAndStaysThere)
{
    ZoomHistory h;
    for (int k = 0; k < ZoomHistory::Size; ++k)
        h[k] = {double(k), 0, double(k) + 1, 1}; // slot 19 is the oldest, xMin 19
    for (int zoom = 1; zoom <= 3; ++zoom) {
        // Each push moves every slot one place toward the old end, and slot 0 is overwritten
        // afterwards. After three pushes, slot 19 holds what slot 16 held.
        h.PushZoomHistory();
        h[0] = {100.0 * zoom, 0, 100.0 * zoom + 1, 1};
    }
    EXPECT_EQ(h[19].xMin, 16); // three pushes dropped 17, 18, 19
    // There are more pops than slots. The expectation is that every slot ends with the oldest
    // state, xMin 16, rather than an empty or stale value.
    for (int press = 0; press < 25; ++press)
        h.PopZoomHistory();
    for (int k = 0; k < ZoomHistory::Size; ++k)
        EXPECT_EQ(h[k].xMin, 16) << k;
}

TEST(ZoomHistory, MappingTheBottomAxisLeavesTheLeftAxis)
{
    ZoomHistory h;
    h.fill({1, 5, 1024, 500});
    // With x -> 2x + 1, xMin 1 becomes 3 and xMax 1024 becomes 2049 in every slot; yMin and yMax
    // must stay 5 and 500.
    mapBottomAxis(h, [](double x) { return 2 * x + 1; });
    for (int k = 0; k < ZoomHistory::Size; ++k) {
        EXPECT_EQ(h[k].xMin, 3);
        EXPECT_EQ(h[k].xMax, 2049);
        EXPECT_EQ(h[k].yMin, 5);
        EXPECT_EQ(h[k].yMax, 500);
    }
}
