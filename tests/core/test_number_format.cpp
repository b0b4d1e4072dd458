// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <limits>

using quarvel::formatFixed;

struct FormatCase {
    double value;
    int decimals;
    int significant;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.value << " (" << c.decimals << " decimals, " << c.significant << " digits)";
}

class NumberFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, ReducesToSignificantDigitsThenFixes)
{
    const FormatCase c = GetParam();
    EXPECT_EQ(formatFixed(c.value, c.decimals, c.significant, QLocale::c()).toStdString(),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(FormatCase{123.456789, 2, 6, "123.46"},
                      // rounding to the significant digits happens before the decimals are laid out
                      FormatCase{1.23456, 3, 4, "1.235"}, FormatCase{9.87654, 2, 2, "9.90"},
                      FormatCase{0.0, 2, 6, "0.00"}, FormatCase{-0.001, 2, 6, "0.00"},
                      FormatCase{-12.5, 1, 6, "-12.5"}, FormatCase{1234567.0, 2, 6, "1.23457E+06"},
                      FormatCase{999999.4, 2, 6, "999999.00"},
                      // 7.0553 reduces to 7.055, which no double holds exactly; it still
                      // rounds up, as it does on paper
                      FormatCase{7.0553, 2, 4, "7.06"}, FormatCase{-7.0553, 2, 4, "-7.06"},
                      FormatCase{0.004, 2, 4, "0.00"}, FormatCase{0.0051, 2, 1, "0.01"},
                      // no group separators, ever
                      FormatCase{12345.0, 0, 6, "12345"}));

TEST(NumberFormatLocale, UsesTheLocaleDecimalSeparatorWithoutGrouping)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(formatFixed(12345.678, 2, 7, german), QStringLiteral("12345,68"));
}

TEST(NumberFormatLocale, NonFiniteValuesAreNamed)
{
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 2, 6, QLocale::c()),
              QStringLiteral("NAN"));
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 2, 6, QLocale::c()),
              QStringLiteral("-INF"));
}
