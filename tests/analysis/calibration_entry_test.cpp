// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/calibration_entry.h"
#include "values/calibration.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

using namespace quarvel;

namespace {

// The C locale fixes '.' as the decimal point, so the texts below parse the same on any machine.
const QLocale C(QLocale::C);

// The dialog showed the default calibration; every case types over all four fields.
CalibrationEntry take(const char* n1, const char* e1, const char* n2, const char* e2)
{
    // Fields go in the order channel 1, energy 1, channel 2, energy 2.
    return calibrationFromFields(
        {QLatin1String(n1), QLatin1String(e1), QLatin1String(n2), QLatin1String(e2)},
        EnergyCalibration{}, C);
}

} // namespace

// The lower channel becomes point 1, and each energy stays with the channel typed beside it.
TEST(CalibrationEntry, EachChannelKeepsItsOwnEnergy)
{
    struct Case {
        const char* fields[4];
        TypedCalibration expected;
    };
    // Expected values use TypedCalibration's order: n1, E1, n2, E2.
    const Case cases[] = {
        {{"100", "1.0", "800", "5.9"}, {100, 1.0, 800, 5.9}},
        {{"800", "5.9", "100", "1.0"}, {100, 1.0, 800, 5.9}}, // rows reversed
        {{"1", "0", "1024", "64"}, {1, 0, 1024, 64}},
        {{"10", "-2", "20", "3"}, {10, -2, 20, 3}},
    };
    for (const Case& c : cases) {
        const CalibrationEntry e = take(c.fields[0], c.fields[1], c.fields[2], c.fields[3]);
        // ASSERT stops at the first refused case, and its first field names that case in the
        // message.
        ASSERT_TRUE(e.points) << c.fields[0];
        EXPECT_TRUE(e.message.isEmpty());
        EXPECT_DOUBLE_EQ(e.points->n1, c.expected.n1);
        EXPECT_DOUBLE_EQ(e.points->E1, c.expected.E1);
        EXPECT_DOUBLE_EQ(e.points->n2, c.expected.n2);
        EXPECT_DOUBLE_EQ(e.points->E2, c.expected.E2);
    }
}

TEST(CalibrationEntry, ScalesWithoutARisingEnergyAreRefused)
{
    struct Case {
        const char* fields[4];
        QString message;
    };
    const QString falling = QStringLiteral(
        "The energy must rise with the channel: the higher channel needs the higher energy.");
    // Each row is refused with no points and the message for its fault. Parse errors quote the
    // field as typed, so an empty field shows as ''.
    const Case cases[] = {
        // the pairs would give a rising line only if sorted separately
        {{"800", "1.0", "100", "5.9"}, falling},
        {{"100", "5.9", "800", "1.0"}, falling},
        {{"500", "1.0", "500", "5.9"}, QStringLiteral("The two channels must differ.")},
        {{"100", "3.0", "800", "3.0"}, QStringLiteral("The two energies must differ.")},
        {{"100", "1.0", "8x0", "5.9"},
         QStringLiteral("'8x0' is not a valid floating point value.")},
        {{"100", "1.0", "800", ""}, QStringLiteral("'' is not a valid floating point value.")},
    };
    for (const Case& c : cases) {
        const CalibrationEntry e = take(c.fields[0], c.fields[1], c.fields[2], c.fields[3]);
        EXPECT_FALSE(e.points) << c.fields[0];
        EXPECT_EQ(e.message, c.message) << c.fields[0];
    }
}

// What a person can type that is no number, or numbers too large for a scale.
TEST(CalibrationEntry, NonFiniteNumbersAndOverflowingScalesAreRefused)
{
    // Numbers that parse can still give no usable scale, and every such case gets this one
    // message.
    const QString infinite = QStringLiteral(
        "These points give no finite energy scale: the numbers are too large or too close "
        "together.");
    struct Case {
        const char* fields[4];
        QString message;
    };
    // NaN, infinity and 1e999 fail as text before any scale is computed. For the last row, 1e-320
    // is subnormal, and 1 divided by it is about 1e320, past the largest double.
    const Case cases[] = {
        {{"100", "1.0", "800", "nan"}, QStringLiteral("'nan' is not a valid floating point value.")},
        {{"100", "inf", "800", "5.9"}, QStringLiteral("'inf' is not a valid floating point value.")},
        {{"-inf", "1.0", "800", "5.9"},
         QStringLiteral("'-inf' is not a valid floating point value.")},
        {{"NaN", "1.0", "800", "5.9"}, QStringLiteral("'NaN' is not a valid floating point value.")},
        {{"1e999", "1.0", "800", "5.9"},
         QStringLiteral("'1e999' is not a valid floating point value.")},
        {{"100", "-1e308", "800", "1e308"}, infinite}, // slope infinite
        {{"-1e308", "1.0", "1e308", "5.9"}, infinite}, // slope 0
        {{"100", "1e308", "800", "1.7e308"}, infinite}, // offset overflows
        {{"1", "0", "2", "1e-320"}, infinite},          // inverse slope overflows
    };
    for (const Case& c : cases) {
        const CalibrationEntry e = take(c.fields[0], c.fields[1], c.fields[2], c.fields[3]);
        EXPECT_FALSE(e.points) << c.fields[0] << ' ' << c.fields[1] << ' ' << c.fields[3];
        EXPECT_EQ(e.message, c.message) << c.fields[0] << ' ' << c.fields[1];
    }
}

// The fields show two decimals; OK on fields left as shown must not round
// a calibration that came with more.
TEST(CalibrationEntry, FieldsLeftAsShownKeepTheStoredValues)
{
    // EnergyCalibration's brace order is n1, n2, E1, E2, then a flag, so E1 is 0.0045 and E2 is
    // 20.4567.
    const EnergyCalibration stored{1.0, 4096.0, 0.0045, 20.4567, false};
    std::array<QString, 4> fields = calibrationFieldTexts(stored, C);
    EXPECT_EQ(fields[1], QStringLiteral("0.00"));
    EXPECT_EQ(fields[3], QStringLiteral("20.46"));
    // Each field is compared with the text its stored value shows. Where they match, the stored
    // value is kept, so 0.0045 does not become 0.
    CalibrationEntry e = calibrationFromFields(fields, stored, C);
    ASSERT_TRUE(e.points);
    // EXPECT_EQ with no tolerance, because the stored doubles must come back exactly.
    EXPECT_EQ(e.points->E1, 0.0045);
    EXPECT_EQ(e.points->E2, 20.4567);
    EXPECT_EQ(e.points->n2, 4096.0);

    // a field the user changed is read as typed; the others keep theirs
    fields[2] = QStringLiteral("2048");
    e = calibrationFromFields(fields, stored, C);
    ASSERT_TRUE(e.points);
    EXPECT_EQ(e.points->n2, 2048.0);
    EXPECT_EQ(e.points->E1, 0.0045);
    EXPECT_EQ(e.points->E2, 20.4567);
    // typing the shown text again is leaving it unchanged
    fields[3] = QStringLiteral("20.46");
    EXPECT_EQ(calibrationFromFields(fields, stored, C).points->E2, 20.4567);
}

// isRisingLine keeps each channel with its energy, so swapping both pairs together still rises.
TEST(Calibration, OnlyRisingLinesOfFiniteNumbersAreScales)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct Case {
        EnergyCalibration cal;
        bool rising;
    };
    const Case cases[] = {
        {{1, 1024, 0, 64, true}, true},
        {{800, 100, 5.9, 1.0, true}, true}, // both pairs reversed: still rising
        {{100, 800, 5.9, 1.0, true}, false},
        {{500, 500, 1.0, 5.9, true}, false},
        {{100, 800, 3.0, 3.0, true}, false},
        {{100, 800, 1.0, nan, true}, false},
        {{nan, 800, 1.0, 5.9, true}, false},
        {{100, 800, -inf, 5.9, true}, false},
        {{100, 800, -1e308, 1e308, true}, false},
        {{-1e308, 1e308, 1.0, 5.9, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cal.isRisingLine(), c.rising)
            << c.cal.n1 << ' ' << c.cal.n2 << ' ' << c.cal.E1 << ' ' << c.cal.E2;
}

// Every field shows exactly two decimals, and whole numbers are padded, as in 1000.00.
TEST(CalibrationEntry, FieldsShowTwoDecimals)
{
    EnergyCalibration cal;
    cal.n1 = 12.345;
    cal.E1 = 1.5;
    cal.n2 = 1000;
    cal.E2 = 64;
    const std::array<QString, 4> texts = calibrationFieldTexts(cal, C);
    EXPECT_EQ(texts[0], QStringLiteral("12.35"));
    EXPECT_EQ(texts[1], QStringLiteral("1.50"));
    EXPECT_EQ(texts[2], QStringLiteral("1000.00"));
    EXPECT_EQ(texts[3], QStringLiteral("64.00"));
}

TEST(Calibration, DefaultScaleAndItsInverse)
{
    // The default scale spreads 64 keV over the 1023 channels from channel 1 to channel 1024.
    EnergyCalibration cal; // (1, 0 keV) and (1024, 64 keV)
    EXPECT_NEAR(cal.energyOf(1), 0.0, 1e-12);
    EXPECT_NEAR(cal.energyOf(1024), 64.0, 1e-12);
    cal.n1 = 100;
    cal.E1 = 1.0;
    cal.n2 = 800;
    cal.E2 = 5.9;
    // channelOf inverts energyOf for channels below 1 and beyond 1024 as well, so the line extends
    // past both points.
    for (const double k : {-3.0, 1.0, 100.0, 457.5, 800.0, 4096.0})
        EXPECT_NEAR(cal.channelOf(cal.energyOf(k)), k, 1e-9) << k;
    EXPECT_NEAR(cal.channelOf(5.9), 800.0, 1e-9);
}
