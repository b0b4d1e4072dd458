// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using quarvel::formatFixed;

// One call of formatFixed: the value is reduced to `significant` digits, then written with
// `decimals` places.
struct FormatCase {
    double value;
    int decimals;
    int significant;
    const char* expected;
};

// Lets gtest print a failing parameter by its inputs instead of as raw bytes.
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

// 9.87654 to 2 digits is 9.9, written as 9.90. 1234567 needs 7 digits, more than 6, so it turns to
// E notation, while 999999.4 reduced to 999999 still fits. -0.001 rounds to 0.00 without a sign.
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

// 12345.678 to 7 digits is 12345.68, written with the German comma and no thousands separator.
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

using quarvel::formatWithUncertainty;
using quarvel::parseDecimal;

// The uncertainty with two significant digits, the value to its last digit.
TEST(NumberFormatUncertainty, ValueEndsWhereItsUncertaintyEnds)
{
    struct Case {
        double value;
        double error;
        const char* text;
    };
    // For 5.8993456 ± 0.0012345, the uncertainty to two digits is 0.0012, whose last digit sits at
    // 0.0001, so the value is 5.8993. 5.899 ± 0.00054 pads the value with zeros to 5.89900, and
    // 5678 ± 1234 rounds both numbers in the hundreds.
    const Case cases[] = {
        {5.899, 0.00054, "5.89900±0.00054"},
        {5.8993456, 0.0012345, "5.8993±0.0012"},
        {1520.3456, 12.34, "1520±12"},
        {1520.3456, 1.234, "1520.3±1.2"},
        {5678.0, 1234.0, "5700±1200"},
        {0.115, 0.0999, "0.12±0.10"}, // rounding carries the uncertainty into the next decade
        {-2.5, 0.25, "-2.50±0.25"},
        {0.0, 0.031, "0.000±0.031"},
        {3.0, 1e-12, "3.0000000000000±0.0000000000010"},
    };
    const QLocale c(QLocale::C);
    for (const Case& k : cases)
        EXPECT_EQ(formatWithUncertainty(k.value, k.error, c), QString::fromUtf8(k.text))
            << k.value << " ± " << k.error;
    EXPECT_EQ(formatWithUncertainty(5.899, 0.00054, QLocale(QLocale::German)),
              QStringLiteral("5,89900±0,00054"));
    // Zero, negative, NaN and infinite uncertainties, and a NaN value, all give an empty string
    // instead of a number.
    for (const double bad : {0.0, -0.1, std::nan(""), HUGE_VAL})
        EXPECT_TRUE(formatWithUncertainty(1.0, bad, c).isEmpty()) << bad;
    EXPECT_TRUE(formatWithUncertainty(std::nan(""), 0.1, c).isEmpty());
}

// NaN passes every comparison and none; a typed number must be finite.
TEST(NumberFormatParse, NonFiniteTextsAreNoNumbers)
{
    const QLocale c(QLocale::C);
    // 1e999 overflows a double to infinity and is refused like "inf", while 1e308 stays finite and
    // is accepted, with spaces around it too.
    for (const char* text : {"nan", "NaN", "inf", "-inf", "+inf", "infinity", "1e999", "-1e999"})
        EXPECT_FALSE(parseDecimal(QLatin1String(text), c)) << text;
    EXPECT_EQ(parseDecimal(QStringLiteral("1e308"), c), 1e308);
    EXPECT_EQ(parseDecimal(QStringLiteral(" -1e308 "), c), -1e308);
    EXPECT_EQ(parseDecimal(QStringLiteral("2,5"), QLocale(QLocale::German)), 2.5);
}
