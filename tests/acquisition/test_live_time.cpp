// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Live time and input rate of a measured curve, end to end: the simulated
// detector loses photons to its dead time, the notes in the comment give the
// time back.
#include "acquisition/window_bench.h"
#include "spectra/measurement_notes.h"
#include "values/settings.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <numeric>

namespace quarvel {
namespace {

constexpr double SetRate = 5000.0; // photons a second

struct LiveTime : ::testing::Test, WindowBench {
    QString shownTimes;

    LiveTime() : WindowBench(SimulatorConfig{SimSource::Fe55, SetRate, 3, 7})
    {
        form.FormProp()->setExecHook([this](TFormProp& dialog) {
            shownTimes = dialog.eLiveTime->text();
            return 0;
        });
    }
};

TEST_F(LiveTime, InputRateOfASimulatedMeasurementIsTheSetRate)
{
    form.settings().TFull_Default = 60;
    form.tmConnectTimer();
    ASSERT_TRUE(form.detectorConnected());
    form.FormKeyDown(Qt::Key_F9, Qt::NoModifier);
    ASSERT_TRUE(form.measuring());
    for (int s = 0; s < 60 && form.measuring(); ++s) {
        clock.advance(1000);
        form.tmUpdateTimer();
    }
    ASSERT_FALSE(form.measuring());

    const int curve = form.store().activeCurve;
    const CurveTimes times = curveTimes(form.store(), curve);
    EXPECT_EQ(times.realTime, 60.0);
    // Half the time is dead at this rate: 200 us for each of ~2500 photons taken.
    EXPECT_LT(times.liveTime, 0.7 * times.realTime);
    EXPECT_NEAR(times.inputRate(), SetRate, 0.03 * SetRate);
    RecordProperty("inputRate", QString::number(times.inputRate()).toStdString());
    RecordProperty("liveTime", QString::number(times.liveTime).toStdString());
    const auto& y = form.store().curve(curve).y;
    EXPECT_LT(std::accumulate(y.begin(), y.end(), 0.0) / times.realTime, 0.7 * SetRate)
        << "counted less than arrived";

    form.mnParameterDerDarstellungClick();
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral(
                "^Real Time: 60 s; Live Time: ([0-9.]+) s; Input Rate: (\\d+) Counts/s$"))
            .match(shownTimes);
    ASSERT_TRUE(m.hasMatch()) << shownTimes.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), times.liveTime, 0.05);
    EXPECT_NEAR(m.captured(2).toDouble(), SetRate, 0.03 * SetRate);
}

// Spectrum Settings open on the running curve follows it poll by poll, with
// the dead time of the part still running.
TEST_F(LiveTime, TheOpenDialogFollowsTheRunningMeasurement)
{
    form.settings().TFull_Default = 300;
    form.tmConnectTimer();
    ASSERT_TRUE(form.detectorConnected());
    form.FormKeyDown(Qt::Key_F9, Qt::NoModifier);
    ASSERT_TRUE(form.measuring());
    QStringList shown;
    form.FormProp()->setExecHook([&](TFormProp& dialog) {
        for (int s = 0; s < 30; ++s) {
            clock.advance(1000);
            form.tmUpdateTimer();
            shown << dialog.eLiveTime->text();
        }
        return 0;
    });
    form.mnParameterDerDarstellungClick();
    ASSERT_TRUE(form.measuring());
    ASSERT_EQ(shown.size(), 30);

    const QRegularExpression line(QStringLiteral(
        "^Real Time: (\\d+) s; Live Time: ([0-9.]+) s; Input Rate: (\\d+) Counts/s$"));
    const QRegularExpressionMatch m = line.match(shown.last());
    ASSERT_TRUE(m.hasMatch()) << shown.last().toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 30);
    // About half of the time is dead at this rate.
    EXPECT_NEAR(m.captured(2).toDouble(), 15.0, 3.0);
    // The link carries the events about a second late, which a running count
    // over 30 s still shows.
    EXPECT_NEAR(m.captured(3).toDouble(), SetRate, 0.1 * SetRate);
    EXPECT_NE(shown.first(), shown.last());
}

} // namespace
} // namespace quarvel
