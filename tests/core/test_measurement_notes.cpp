// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Real time, live time and input rate of a curve, from its measured-time slot
// and the dead-time notes of its comment.
#include "spectra/curve_store.h"
#include "spectra/measurement_notes.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using namespace quarvel;

TEST(MeasurementNotes, DeadTimeFromTheComment)
{
    struct Case {
        const char* comment;
        double dead;
    };
    // The Dead Time notes of a comment add up, so 10.0 s and 2.5 s give 12.5. Decimal commas and
    // exponents are read, while a note without a number, or not followed by " s;", counts as 0.
    const Case cases[] = {
        {"", 0.0},
        {"Measurement started at 9:5:7 on 3.2.2013;  Dead Time=12.5 s; (4.2 %)", 12.5},
        {"Dead Time=12,5 s; (4,2 %)", 12.5}, // written with a decimal comma
        {"Dead Time=1.235E+04 s; (41.2 %)", 12350.0},
        {"Dead Time=10.0 s; (5.0 %) measured on Dead Time=2.5 s; (1.0 %)", 12.5},
        {"Dead Time=abc s; (1 %)", 0.0},
        {"Dead Time=12.5 seconds", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(deadTimeIn(QString::fromLatin1(c.comment)), c.dead) << c.comment;

    // deadTimeNote writes in the default locale, so the default is switched to German around the
    // call and back to C at once, keeping later tests on C. 33.25 s of 600 s is 5.54 %, shown as
    // 33,3 s and 5,5 %, and reading the note back gives 33.3.
    QLocale::setDefault(QLocale(QLocale::German));
    const QString note = deadTimeNote(33.25, 600);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(note, QStringLiteral("Dead Time=33,3 s; (5,5 %)"));
    EXPECT_DOUBLE_EQ(deadTimeIn(note), 33.3);
}

TEST(MeasurementNotes, StartFromTheComment)
{
    const QDateTime when(QDate(2013, 2, 3), QTime(9, 5, 7));
    // A start note round-trips even after other text, while an hour of 25, or a comment with no
    // note, gives no time.
    EXPECT_EQ(startIn(QStringLiteral("x ") + startNote(when)), when);
    EXPECT_FALSE(startIn(QStringLiteral("Measurement started at 25:5:7 on 3.2.2013;")));
    EXPECT_FALSE(startIn(QStringLiteral("Fe sample")));
}

TEST(MeasurementNotes, LiveTimeAndInputRateOfACurve)
{
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    store.chanNum = 4;
    store.CreateNewSpectrum(QLatin1Char('N'));
    store.setY(0, 1, 600.0);
    store.setY(0, 2, 400.0);
    // Four channels holding 1000 counts in all, measured for 10 s.
    store.setSlot(0, TElapsed, QStringLiteral("10"));

    CurveTimes t = curveTimes(store, 0);
    EXPECT_EQ(t.realTime, 10.0);
    EXPECT_EQ(t.liveTime, 10.0) << "without a dead-time note live time is real time";
    EXPECT_DOUBLE_EQ(t.inputRate(), 100.0);

    // 1000 counts took 0.2 s of dead time; the rest is 500 rejected pulses.
    struct Case {
        const char* comment;
        double live;
        double rate;
        const char* shown;
    };
    // A dead time of 0.1 s is less than the 0.2 s the counts take, so no pulses are added and the
    // rate is 1000 / 9.9 ≈ 101. A dead time beyond the real time gives a live time and a rate of
    // 0.
    const Case cases[] = {
        {"Dead Time=0.1 s; (1.0 %)", 9.9, 1000 / 9.9,
         "Real Time: 10 s; Live Time: 9.9 s; Input Rate: 101 Counts/s"},
        {"Dead Time=0.3 s; (3.0 %)", 9.7, 1500 / 9.7,
         "Real Time: 10 s; Live Time: 9.7 s; Input Rate: 155 Counts/s"},
        {"Dead Time=99.0 s; (990.0 %)", 0.0, 0.0,
         "Real Time: 10 s; Live Time: 0.0 s; Input Rate: 0 Counts/s"},
    };
    for (const Case& c : cases) {
        store.setSlot(0, Comment, QString::fromLatin1(c.comment));
        t = curveTimes(store, 0);
        EXPECT_NEAR(t.liveTime, c.live, 1e-9) << c.comment;
        EXPECT_NEAR(t.inputRate(), c.rate, 1e-9) << c.comment;
        EXPECT_EQ(curveTimesText(t), QString::fromLatin1(c.shown));
    }

    // A measured time that is no number gives a live time of 0, and the rate is 0 rather than
    // infinite or NaN.
    store.setSlot(0, TElapsed, QStringLiteral("abc"));
    t = curveTimes(store, 0);
    EXPECT_EQ(t.liveTime, 0.0);
    EXPECT_EQ(t.inputRate(), 0.0) << "no live time, no rate";
}

} // namespace
