// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/long_term_series.h"

#include "base/clock.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// Builds the whole status text that tick() is expected to report during a pause, so each check
// compares the full line, including the seconds and the remaining count.
QString pause(int seconds, int remaining)
{
    return QStringLiteral("Automatic long-term measurement: PAUSE. %1 s till next measurements. "
                          "%2 measurements remained.")
        .arg(seconds)
        .arg(remaining);
}

} // namespace

// Each case gives the typed period and count and what ReadFields must return. Text that is not a
// whole number falls back to 600 s or to a count of 1, and a count of 150 is cut to 100. A shown
// value is set only when the field's text has to be replaced, so " 45 " is accepted as it stands.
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

    // Moves the clock to ms milliseconds after the fixture began, by advancing it by the
    // difference from the last call, so calls must come in rising order; a smaller ms would wrap
    // the unsigned difference into a step of nearly 2^32 ms.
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
    // The first measurement ends 300 s into the 600 s period, so the next one is due at 600 s: the
    // status shows 300 s to wait and 2 of the 3 measurements left.
    ASSERT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Pause);
    auto t = series.tick();
    EXPECT_FALSE(t.startNext);
    EXPECT_EQ(t.status, pause(300, 2));
    // With 500 ms still left, the status already shows 0 s.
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
    // The third completion is the last of 3, so the series reports Finished with no pause, stops
    // running and counts 3 done.
    EXPECT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Finished);
    EXPECT_FALSE(series.running());
    EXPECT_EQ(series.done(), 3);
}

// The first of 2 measurements ran 700 s, past its 600 s period, so it still pauses, but the very
// first tick already starts the next one.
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

// A stopped series answers a completion with NotRunning and leaves done() at 0.
TEST_F(SeriesFixture, AStoppedSeriesCountsNothing)
{
    series.start(600, 3);
    series.stop();
    EXPECT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::NotRunning);
    EXPECT_EQ(series.done(), 0);
}

// The 32-bit tick wraps after 49.7 days, well inside a series of daily
// measurements; the series must keep counting from its own start.
TEST(SeriesAcrossTheTickWrap, EachMeasurementStartsOnTime)
{
    constexpr std::int64_t Day = 86400;
    // Each case runs measurements of lengthSec back to back from startTick and checks when the
    // measurement with the given index starts. 49 days are 4,233,600,000 ms, under 2^32 =
    // 4,294,967,296, while 50 days are 4,320,000,000 ms, past it, so only a count wider than 32
    // bits gets the later starts right.
    struct Case {
        const char* name;
        std::uint32_t startTick;
        int periodSec;
        std::int64_t lengthSec; // of every measurement
        int measurement;        // counted from 0
        std::int64_t expectedStartSec;
    } cases[] = {
        {"daily, before 2^32 ms", 0, 86400, 300, 49, 49 * Day},
        {"daily, after 2^32 ms", 0, 86400, 300, 50, 50 * Day},
        {"daily, tick wraps early", 0xFFFFFFFFu - 700000u, 86400, 300, 51, 51 * Day},
        {"every 12.5 h, the 87th", 12345, 45000, 600, 96, 96 * 45000},
        {"a first measurement longer than 2^32 ms", 0, 43200, 4300000, 1, 4300000},
        {"a short series across the wrap of the tick", 0xFFFFFFFFu - 700000u, 600, 300, 2, 1200},
    };
    for (const Case& c : cases) {
        ManualClock clock{c.startTick};
        std::int64_t now = 0; // ms since the series started
        // Advances the clock to ms after the series start in steps of at most 2^30 ms, since
        // advance takes a 32-bit amount and a jump such as 4,300,000 s does not fit one; now keeps
        // the 64-bit total.
        const auto to = [&](std::int64_t ms) {
            for (; now < ms; now += std::min<std::int64_t>(ms - now, 1 << 30))
                clock.advance(
                    static_cast<std::uint32_t>(std::min<std::int64_t>(ms - now, 1 << 30)));
        };
        LongTermSeries series{clock};
        series.start(c.periodSec, LongTermSeries::MaxMeasurements);
        for (int k = 1; k <= c.measurement; ++k) {
            to(now + c.lengthSec * 1000);
            ASSERT_EQ(series.measurementCompleted(), LongTermSeries::AfterMeasurement::Pause)
                << c.name;
            // Measurement k starts k periods after the series, or at once when
            // the one before it ran longer.
            const std::int64_t due =
                k == c.measurement
                    ? c.expectedStartSec * 1000
                    : std::max<std::int64_t>(k * std::int64_t(c.periodSec) * 1000, now);
            // Half a second before due, the series must still be waiting. The check is skipped
            // when due is less than that away, as when the previous measurement overran and due is
            // now.
            if (due - 500 > now) {
                to(due - 500);
                ASSERT_FALSE(series.tick().startNext) << c.name << ", measurement " << k;
            }
            to(due);
            ASSERT_TRUE(series.tick().startNext) << c.name << ", measurement " << k;
        }
    }
}

// A clock that gives only its 32-bit tick still yields a count that does not
// wrap, as long as it is asked at least once per wrap.
TEST(SeriesAcrossTheTickWrap, AClockWithOnlyATickIsExtended)
{
    // Starts 4096 ms below the wrap and moves its tick only through wait(), with unsigned
    // wraparound, leaving monotonicMs to the base Clock.
    struct TickOnly final : Clock {
        std::uint32_t tick = 0xFFFFF000u;
        std::uint32_t tickCount() const override { return tick; }
        QDateTime now() const override { return {}; }
        void wait(std::uint32_t ms) override { tick += ms; }
    } clock;
    const std::int64_t start = clock.monotonicMs();
    std::int64_t expected = 0;
    for (int step = 0; step < 5; ++step) {
        // Each wait of 3,000,000,000 ms is less than one wrap of 4,294,967,296 ms, so asking
        // monotonicMs after each step still sees every wrap; the five steps cross four of them.
        clock.wait(3'000'000'000u);
        expected += 3'000'000'000;
        EXPECT_EQ(clock.monotonicMs() - start, expected) << step;
    }
}
