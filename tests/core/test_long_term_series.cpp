// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/long_term_series.h"

#include "base/clock.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

QString pause(int seconds, int remaining)
{
    return QStringLiteral("Automatic long-term measurement: PAUSE. %1 s till next measurements. "
                          "%2 measurements remained.")
        .arg(seconds)
        .arg(remaining);
}

} // namespace

TEST(LongTermFields, PeriodAndCountAreCorrectedInTheirFields)
{
    struct Case {
        const char* period;
        const char* count;
        int periodSec, n;
        const char* periodShown; // nullptr: the field keeps its text
        const char* countShown;
    } cases[] = {
        {"600", "1", 600, 1, nullptr, nullptr}, {"30", "100", 30, 100, nullptr, nullptr},
        {"30", "150", 30, 100, nullptr, "100"}, {"ten", "3", 600, 3, "600", nullptr},
        {"", "3.5", 600, 1, "600", "1"},        {" 45 ", "2", 45, 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto f =
            LongTermSeries::ReadFields(QString::fromLatin1(c.period), QString::fromLatin1(c.count));
        EXPECT_EQ(f.periodSec, c.periodSec) << c.period;
        EXPECT_EQ(f.count, c.n) << c.count;
        EXPECT_EQ(f.periodShown.has_value(), c.periodShown != nullptr) << c.period;
        EXPECT_EQ(f.periodShown.value_or(QString()), QString::fromLatin1(c.periodShown));
        EXPECT_EQ(f.countShown.has_value(), c.countShown != nullptr) << c.count;
        EXPECT_EQ(f.countShown.value_or(QString()), QString::fromLatin1(c.countShown));
    }
}

struct SeriesFixture : ::testing::Test {
    // Near the wrap of the tick count, so that the series runs across it.
    ManualClock clock{0xFFFFFFFFu - 700000u};
    LongTermSeries series{clock};

    void at(std::uint32_t ms)
    {
        clock.advance(ms - since);
        since = ms;
    }
    std::uint32_t since = 0;
};

TEST_F(SeriesFixture, MeasurementsStartOnePeriodApart)
{
    series.start(600, 3);
    at(300000); // the first measurement has run 300 s
    ASSERT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Pause);
    auto t = series.tick();
    EXPECT_FALSE(t.startNext);
    EXPECT_EQ(t.status, pause(300, 2));
    at(599500);
    EXPECT_EQ(series.tick().status, pause(0, 2));
    at(600000);
    EXPECT_TRUE(series.tick().startNext);

    at(900000);
    ASSERT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Pause);
    t = series.tick();
    EXPECT_EQ(t.status, pause(300, 1));
    at(1200000);
    EXPECT_TRUE(series.tick().startNext);
    at(1500000);
    EXPECT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Finished);
    EXPECT_FALSE(series.running());
    EXPECT_EQ(series.done(), 3);
}

TEST_F(SeriesFixture, AMeasurementLongerThanThePeriodIsFollowedAtOnce)
{
    series.start(600, 2);
    at(700000);
    ASSERT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Pause);
    EXPECT_TRUE(series.tick().startNext);
}

TEST_F(SeriesFixture, OneMeasurementEndsTheSeriesWithoutPause)
{
    series.start(600, 1);
    at(10000);
    EXPECT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Finished);
    EXPECT_FALSE(series.running());
}

TEST_F(SeriesFixture, AStoppedSeriesCountsNothing)
{
    series.start(600, 3);
    series.stop();
    EXPECT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::NotRunning);
    EXPECT_EQ(series.done(), 0);
}
