// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Long-term series end to end: the pause timer and the update timer run as
// the window would run them, on the manual clock, against the simulated
// detector.
#include "acquisition/window_bench.h"

#include "values/settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <vector>

using namespace quarvel;

namespace {

// Runs the window's timers itself, on the bench's manual clock. It records the time of each start
// and each end of a measurement, in milliseconds since the series began. `pollFrom` is the tick of
// the last start or end, so that polls fall on whole seconds counted from it. `wasMeasuring` holds
// the state last seen, so that only changes are recorded.
struct LongTerm : ::testing::Test, WindowBench {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> ends;
    std::uint32_t pollFrom = 0;
    std::uint32_t seriesStart = 0;
    bool wasMeasuring = false;

    // Every test here begins with the detector connected, since `connect()` runs before each test
    // body.
    void SetUp() override { connect(); }

    // The fields get text as a person would type it, so the window's own reading of them is
    // tested. The clock is noted before the click, so the first start, made by the click itself,
    // is recorded at 0.
    void startSeries(const char* period, const char* count)
    {
        form.FormSet()->chbAuto->setChecked(true);
        form.FormSet()->ePeriod->setText(QString::fromLatin1(period));
        form.FormSet()->eNAuto->setText(QString::fromLatin1(count));
        seriesStart = clock.tickCount();
        form.mnStartAutoClick();
        noteTransitions();
    }
    void noteTransitions()
    {
        // A start goes into `starts` and an end into `ends`. In both cases `pollFrom` moves to
        // now, so the next poll comes one second after the change.
        if (form.measuring() != wasMeasuring) {
            // Times from "Start Long-Term".
            (form.measuring() ? starts : ends).push_back(clock.since(seriesStart));
            pollFrom = clock.tickCount();
            wasMeasuring = form.measuring();
        }
    }
    // Runs the window's timers in steps of 500 ms; `onStep` sees each step.
    template <class F> void run(std::uint32_t ms, F onStep)
    {
        // The loop makes ms / 500 steps, so `run(600000 - 500)` makes 1199 steps. The pause timer
        // is fired only while active, as a stopped QTimer would not fire.
        for (std::uint32_t t = 0; t < ms; t += 500) {
            clock.advance(500);
            if (form.tmAuto().isActive())
                form.tmAutoTimer();
            // Checked after each timer, because the pause timer can start a measurement and the
            // update timer can end one. Both must be seen on the step where they happen.
            noteTransitions();
            // With 500 ms steps this is true on every second step after a start: at +1000, +2000
            // and so on.
            if (form.measuring() && clock.since(pollFrom) % 1000 == 0)
                form.tmUpdateTimer();
            noteTransitions();
            onStep();
        }
    }
    void run(std::uint32_t ms)
    {
        run(ms, [] {});
    }
    bool seriesOver()
    {
        // A series counts as over only when all five hold: the running flag is cleared, the box is
        // unchecked, both fields are disabled and the pause timer is stopped.
        return !form.flags().autoRunning && !form.FormSet()->chbAuto->isChecked() &&
               !form.FormSet()->ePeriod->isEnabled() && !form.FormSet()->eNAuto->isEnabled() &&
               !form.tmAuto().isActive();
    }
};

} // namespace

TEST_F(LongTerm, ThreeMeasurementsStartOnePeriodApart)
{
    // Measurements last the default 300 s preset, so each is followed by a 300 s pause before the
    // next one is due.
    startSeries("600", "3");
    ASSERT_TRUE(form.measuring());
    EXPECT_TRUE(form.flags().autoRunning);

    std::vector<QString> firstPause;
    // Stopping half a step before 600 s means every status text seen belongs to the first pause.
    // The countdown runs from 299 s to 0 s.
    run(600000 - 500, [&] {
        if (form.statusText(0).startsWith(QStringLiteral("Automatic")))
            firstPause.push_back(form.statusText(0));
    });
    ASSERT_FALSE(firstPause.empty());
    EXPECT_EQ(firstPause.front(), QStringLiteral("Automatic long-term measurement: PAUSE. 299 s "
                                                 "till next measurements. 2 measurements "
                                                 "remained."));
    EXPECT_EQ(firstPause.back(), QStringLiteral("Automatic long-term measurement: PAUSE. 0 s till "
                                                "next measurements. 2 measurements remained."));

    // A zoom window left open in the pause is ended when the next one starts.
    form.sbZoom()->setChecked(true);
    form.sbZoomClick();
    ASSERT_FALSE(form.flags().toolsIdle);
    // A long run that covers the two remaining measurements and lets the series end.
    run(1000000);

    // Each measurement starts on a multiple of 600 s and ends 300 s after its start.
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 600000, 1200000}));
    EXPECT_EQ(ends, (std::vector<std::uint32_t>{300000, 900000, 1500000}));
    EXPECT_EQ(store().count(), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(store().title(c), QStringLiteral("N%1").arg(c + 1));
        EXPECT_EQ(store().slot(c, TElapsed), QStringLiteral("300"));
    }
    EXPECT_FALSE(form.sbZoom()->isChecked());
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_TRUE(seriesOver());
    EXPECT_TRUE(prompts.shown().empty()) << "a finished curve is not offered to continue";
}

TEST_F(LongTerm, AHundredAndFiftyBecomeAHundred)
{
    form.settings().TFull_Default = 1;
    startSeries("1", "150");
    // The count is clamped to 100 in the field itself when the series starts. Four hundred seconds
    // leave room for all hundred one-second measurements.
    EXPECT_EQ(form.FormSet()->eNAuto->text(), QStringLiteral("100"));
    run(400000, [] {});
    EXPECT_TRUE(seriesOver());
    EXPECT_EQ(starts.size(), 100u);
    EXPECT_EQ(store().count(), 100);
    EXPECT_EQ(store().title(99), QStringLiteral("N100"));
}

TEST_F(LongTerm, AMeasurementLongerThanThePeriodIsFollowedWithinHalfASecond)
{
    // With a 100 s preset and a 60 s period, the next measurement is already due when one ends. It
    // must start on the very next 500 ms step.
    form.settings().TFull_Default = 100;
    startSeries("60", "2");
    run(300000);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], 100000u);
    EXPECT_GT(starts[1], ends[0]);
    EXPECT_LE(starts[1] - ends[0], 500u);
    EXPECT_TRUE(seriesOver());
}

TEST_F(LongTerm, OneMeasurementEndsTheSeriesWithoutAPause)
{
    startSeries("600", "1");
    run(301000);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_TRUE(seriesOver());
    EXPECT_TRUE(form.statusText(0).startsWith(QStringLiteral("Spectrum: N1;")))
        << form.statusText(0).toStdString();
    // The extra run shows that nothing starts again once the single measurement is done.
    run(1000000);
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(LongTerm, FieldsThatAreNoNumbersGetTheirDefaults)
{
    // Text that is not a number falls back to a period of 600 and a count of 1, and the series
    // still starts.
    startSeries("soon", "many");
    EXPECT_EQ(form.FormSet()->ePeriod->text(), QStringLiteral("600"));
    EXPECT_EQ(form.FormSet()->eNAuto->text(), QStringLiteral("1"));
    EXPECT_TRUE(form.measuring());
}

TEST_F(LongTerm, NothingStartsWhileTheBoxIsUnchecked)
{
    form.FormSet()->chbAuto->setChecked(false);
    form.mnStartAutoClick();
    EXPECT_FALSE(form.measuring());
    EXPECT_FALSE(form.flags().autoRunning);
}

TEST_F(LongTerm, StopLongTermEndsTheSeriesInAMeasurementOrInAPause)
{
    startSeries("600", "3");
    run(10000);
    form.mnStopAutoClick();
    EXPECT_FALSE(form.measuring());
    EXPECT_TRUE(seriesOver());
    EXPECT_EQ(form.statusText(0), QString());
    run(1000000);
    // The vectors are kept across both halves of this test. Each series adds one start, so the
    // total is 1 here and 2 below.
    EXPECT_EQ(starts.size(), 1u);

    startSeries("600", "3");
    // At 400 s the first measurement (0–300 s) is over and the second is not yet due, so the
    // series is in its pause.
    run(400000);
    ASSERT_TRUE(form.tmAuto().isActive()) << "in the pause";
    form.mnStopAutoClick();
    EXPECT_TRUE(seriesOver());
    EXPECT_EQ(form.statusText(0), QString());
    run(1000000);
    EXPECT_EQ(starts.size(), 2u);
}

TEST_F(LongTerm, AMeasurementStoppedByTheUserIsNotCountedAndNothingFollows)
{
    startSeries("600", "3");
    run(10000);
    // Plain Stop ends only the measurement. The pause timer never starts, so nothing follows,
    // while the series flag stays set.
    form.mnStopClick();
    run(1000000);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_FALSE(form.tmAuto().isActive());
    EXPECT_TRUE(form.flags().autoRunning) << "the series still counts as running";
}

// A lost link ends the series with one message; the curve it leaves is an
// unfinished measurement whose times agree with what the status line said.
TEST(LongTermLinkLoss, ALostLinkEndsTheSeriesWithOneMessage)
{
    const QString seriesStopped = QStringLiteral("\rAutomatic long-term measurement stopped.");
    struct Case {
        const char* name;
        std::uint32_t unplugAtMs; // from "Start Long-Term"
        QString message;
        int measuredSec; // of the curve the link was lost in
    } cases[] = {
        {"in the middle of a measurement", 100000,
         QStringLiteral("Connection to the detector is lost! Measurement stopped."), 100},
        {"at the poll that would have ended it", 299000,
         QStringLiteral("Connection to the detector is lost! Measurement stopped."), 299},
        {"in the pause", 400000,
         QStringLiteral("Error 13:\rConnection to detector failed at start!"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowBench b;
        b.connect();
        b.form.FormSet()->chbAuto->setChecked(true);
        b.form.FormSet()->ePeriod->setText(QStringLiteral("600"));
        b.form.FormSet()->eNAuto->setText(QStringLiteral("3"));
        b.form.mnStartAutoClick();
        ASSERT_TRUE(b.form.measuring());
        std::uint32_t sincePoll = 0;
        // The loop drives the timers by itself, since the bench here is not the fixture.
        // `sincePoll` counts 500 ms steps while measuring and is reset otherwise, so a poll fires
        // after each second of measuring. The unplug comes before the clock moves, so the next
        // timer to fire finds no link.
        for (std::uint32_t t = 0; t < 1000000; t += 500) {
            if (t == c.unplugAtMs)
                b.detector.unplug();
            b.clock.advance(500);
            if (b.form.tmAuto().isActive())
                b.form.tmAutoTimer();
            sincePoll = b.form.measuring() ? sincePoll + 500 : 0;
            if (sincePoll == 1000) {
                b.form.tmUpdateTimer();
                sincePoll = 0;
            }
        }
        // Exactly one prompt appears: the cause, then the line saying the series stopped.
        EXPECT_EQ(b.prompts.texts(), QStringList{c.message + seriesStopped});
        EXPECT_FALSE(b.form.measuring());
        EXPECT_FALSE(b.form.flags().autoRunning);
        EXPECT_FALSE(b.form.FormSet()->chbAuto->isChecked());
        EXPECT_FALSE(b.form.tmAuto().isActive());

        const CurveStore& store = b.store();
        // The last curve is the one the link was lost in. In the pause case it was made for the
        // start that failed, so it has measured 0 s.
        const int lost = store.count() - 1;
        EXPECT_EQ(store.slot(lost, TElapsed), QString::number(c.measuredSec));
        EXPECT_EQ(store.slot(lost, TFull), QStringLiteral("300")) << "still the preset";
        // Only a measurement that reached its end gets the dead-time note.
        EXPECT_FALSE(store.slot(lost, Comment).contains(QStringLiteral("Dead Time=")));
        if (c.measuredSec > 0) {
            EXPECT_EQ(store.count(), 1);
            EXPECT_TRUE(
                b.form.statusText(0).contains(QStringLiteral("Measured: %1 s;").arg(c.measuredSec)))
                << b.form.statusText(0).toStdString();
        }
    }
}
