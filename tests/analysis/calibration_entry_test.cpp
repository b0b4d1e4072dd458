// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/calibration.h"
#include "analysis/calibration_entry.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

const QLocale C(QLocale::C);

CalibrationEntry take(const char* n1, const char* e1, const char* n2, const char* e2)
{
    return calibrationFromFields(
        {QLatin1String(n1), QLatin1String(e1), QLatin1String(n2), QLatin1String(e2)}, C);
}

} // namespace

TEST(CalibrationEntry, EachChannelKeepsItsOwnEnergy)
{
    struct Case {
        const char* fields[4];
        CalibrationPoints expected;
    };
    const Case cases[] = {
        {{"100", "1.0", "800", "5.9"}, {100, 1.0, 800, 5.9}},
        {{"800", "5.9", "100", "1.0"}, {100, 1.0, 800, 5.9}}, // rows reversed
        {{"1", "0", "1024", "64"}, {1, 0, 1024, 64}},
        {{"10", "-2", "20", "3"}, {10, -2, 20, 3}},
    };
    for (const Case& c : cases) {
        const CalibrationEntry e = take(c.fields[0], c.fields[1], c.fields[2], c.fields[3]);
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
    EnergyCalibration cal; // (1, 0 keV) and (1024, 64 keV)
    EXPECT_NEAR(cal.energyOf(1), 0.0, 1e-12);
    EXPECT_NEAR(cal.energyOf(1024), 64.0, 1e-12);
    cal.n1 = 100;
    cal.E1 = 1.0;
    cal.n2 = 800;
    cal.E2 = 5.9;
    for (const double k : {-3.0, 1.0, 100.0, 457.5, 800.0, 4096.0})
        EXPECT_NEAR(cal.channelOf(cal.energyOf(k)), k, 1e-9) << k;
    EXPECT_NEAR(cal.channelOf(5.9), 800.0, 1e-9);
}
