// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/mca_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <string>

namespace {

using namespace quarvel::mcatext;

// Formats into a stack buffer of MaxNumberChars and uses writeCount's return value as the string
// length, so the buffer needs no terminating zero.
std::string count(double v)
{
    char buf[MaxNumberChars];
    return {buf, writeCount(buf, v)};
}

std::string real23(double v)
{
    char buf[MaxNumberChars];
    return {buf, writeReal23(buf, v)};
}

// parseReal reads the half-open range [begin, end), so the token's whole length counts and nothing
// past it is read.
std::optional<double> real(const std::string& token)
{
    return parseReal(token.data(), token.data() + token.size());
}

std::optional<int> integer(const std::string& token)
{
    return parseInt(token.data(), token.data() + token.size());
}

// These two cover the inputs the writers must still turn into finite text.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Whole numbers below 10^15 keep every digit; other values get six significant digits, fixed for
// decimal exponents -4 through 5 and E-form with a four-digit exponent otherwise. The form is
// picked after rounding: 0.00009999999 rounds to 1.00000e-4, whose exponent -4 is in the fixed
// range, so it reads "0.0001". NaN writes "0", and the infinities write the largest double to six
// digits.
TEST(CountForm, ShortestFormWithSixSignificantDigits)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1024.0, "1024"},
        {2.5, "2.5"},
        {1.0 / 3.0, "0.333333"},
        {-0.5, "-0.5"},
        {0.00001234, "1.234E-0005"},
        {0.0001, "0.0001"},
        {0.00009999999, "0.0001"}, // the form follows the rounded value
        {123456.7, "123457"},
        {12.3456789, "12.3457"},
        {-7.25e-12, "-7.25E-0012"},
        {1.5e300, "1.5E0300"},
        {4.9e-324, "4.94066E-0324"},
        // whole numbers keep every digit below 10^15
        {1234567.0, "1234567"},
        {1e9, "1000000000"},
        {-987654321.0, "-987654321"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E0015"},
        {1.2345678e20, "1.23457E0020"},
        // a fraction that would come back whole is written whole at once
        {1234567.5, "1234568"},
        {999999.7, "1000000"},
        {999999.2, "999999"},
        {nan, "0"},
        {inf, "1.79769E0308"},
        {-inf, "-1.79769E0308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(count(c.value), c.expected) << c.value;
}

// Every result is 23 characters: a sign column (space when not negative), one digit, the point, 14
// decimals, "E", an exponent sign and four exponent digits, that is 1+1+1+14+1+1+4.
TEST(Real23Form, FixedWidthWithFourExponentDigits)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {1.0, " 1.00000000000000E+0000"},
        {-0.5, "-5.00000000000000E-0001"},
        {0.0, " 0.00000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"},
        {256.0, " 2.56000000000000E+0002"},
        {0.113, " 1.13000000000000E-0001"},
        {1.0 / 3.0, " 3.33333333333333E-0001"},
        {-1e-300, "-1.00000000000000E-0300"},
        {123456789012345678.0, " 1.23456789012346E+0017"},
        {std::numeric_limits<double>::max(), " 1.79769313486231E+0308"},
        {-inf, "-1.79769313486231E+0308"},
        {nan, " 0.00000000000000E+0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(real23(c.value), c.expected) << c.value;
        EXPECT_EQ(real23(c.value).size(), 23u);
    }
}

// Accepted tokens include the outputs of both writers and loose forms such as "+12", "-.5" and
// "7.", while text words, hex, doubled signs and a second point are refused.
TEST(NumberTokens, ReadWhatTheFormsWriteAndRefuseTheRest)
{
    EXPECT_EQ(real("1.23457E0006"), 1234570.0);
    EXPECT_EQ(real("1.234E-0005"), 0.00001234);
    EXPECT_EQ(real("-5.00000000000000E-0001"), -0.5);
    EXPECT_EQ(real("+12"), 12.0);
    EXPECT_EQ(real("-.5"), -0.5);
    EXPECT_EQ(real("7."), 7.0);
    EXPECT_EQ(real("123456789012345678"), 123456789012345678.0);
    // Underflow is read as zero, yet "1e400" in the list below is refused, so overflow is an error
    // rather than infinity.
    EXPECT_EQ(real("1e-400"), 0.0) << "too small for a double is zero";
    EXPECT_EQ(real("1.79769313486231E+0308"), 1.79769313486231e308);
    for (const char* bad : {"", "-", "+", ".", "12a", "1,5", "1e", "1e+", "inf", "nan", "-inf",
                            "0x10", "1e400", "--1", "+-1", "-+1", "1.2.3", "\xce\xbc"})
        EXPECT_FALSE(real(bad).has_value()) << bad;

    EXPECT_EQ(integer("300"), 300);
    EXPECT_EQ(integer("-4"), -4);
    EXPECT_EQ(integer("+4"), 4);
    for (const char* bad : {"", "-", "1.0", "1e3", "2147483648", "4x", "+-4", "$10"})
        EXPECT_FALSE(integer(bad).has_value()) << bad;
}

TEST(NumberTokens, EveryWrittenCountReadsBackToTheSameText)
{
    // A fixed-seed 64-bit linear congruential generator keeps every run of the test on the same
    // values; shifting out 11 bits leaves 53, so the division below yields a mantissa in [0, 1).
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        const double mantissa = double(next()) / double(1ULL << 53);
        // Decimal exponents run from -40 to 39, which crosses both edges of the fixed-form range.
        const int exponent = int(next() % 80) - 40;
        const double v = (next() % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
        const std::string first = count(v);
        const auto back = real(first);
        ASSERT_TRUE(back.has_value()) << first;
        // Writing what was read must give the same text again, so the form is stable after one
        // round trip.
        EXPECT_EQ(count(*back), first) << v;
        // Six significant digits lose at most half a unit in the sixth, within 5e-6 of |v|; the
        // 1e-300 keeps the bound above zero when v is 0.
        EXPECT_NEAR(*back, v, std::fabs(v) * 5e-6 + 1e-300) << first;

        const std::string r = real23(v);
        // The leading space of a non-negative Real23 value is the sign column, not part of the
        // number, so it is cut before parsing.
        const auto backReal = real(r.substr(r[0] == ' ' ? 1 : 0));
        ASSERT_TRUE(backReal.has_value()) << r;
        EXPECT_EQ(real23(*backReal), r);
    }
}

// The count form as described, built on the C library's correctly rounded
// "%.5e", for values that keep it (not whole, below 999999.5).
std::string describedCountForm(double v)
{
    char buf[64];
    // "%.5e" gives six significant digits after correct rounding: 0.00009999999 becomes
    // "1.00000e-04", so e is -4.
    std::snprintf(buf, sizeof buf, "%.5e", v);
    std::string s(buf);
    const std::size_t epos = s.find('e');
    const int e = std::stoi(s.substr(epos + 1));
    // Only the six digits are kept; the sign, point and exponent are dropped here and rebuilt
    // below.
    std::string digits;
    for (std::size_t i = 0; i < epos; ++i)
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digits += s[i];
    const std::string sign = v < 0 ? "-" : "";
    // For e = 2 and digits "123457" the fixed form is "123.457"; for e = -3 two zeros go before
    // the digits, giving "0.00123457".
    if (e >= -4 && e <= 5) {
        std::string fixed =
            e >= 0 ? digits.substr(0, std::size_t(e) + 1) + "." + digits.substr(std::size_t(e) + 1)
                   : "0." + std::string(std::size_t(-e - 1), '0') + digits;
        // Trailing zeros go first, then a point left bare, so "2.50000" becomes "2.5" and
        // "1.00000" becomes "1".
        while (fixed.back() == '0')
            fixed.pop_back();
        if (fixed.back() == '.')
            fixed.pop_back();
        return sign + fixed;
    }
    std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
    while (mantissa.back() == '0')
        mantissa.pop_back();
    if (mantissa.back() == '.')
        mantissa.pop_back();
    // The exponent is padded to four digits and signed only when negative, so 1.5e300 ends
    // "E0300".
    std::snprintf(buf, sizeof buf, "%04d", std::abs(e));
    return sign + mantissa + "E" + (e < 0 ? "-" : "") + buf;
}

// Whole values and those at or above 999999.5 are skipped, since the count form writes those
// whole, a rule the described form does not model.
TEST(CountForm, AgreesWithTheDescribedFormOnFractions)
{
    std::uint64_t state = 99;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 200000; ++i) {
        // Mantissas lie in [1, 10) and the scale runs from 10^-9 to 10^6, so both fixed and E-form
        // cases come up.
        const double mantissa = 1.0 + double(next()) / double(1ULL << 53) * 9.0;
        const double v = (next() % 2 ? -1 : 1) * mantissa * std::pow(10.0, int(next() % 16) - 9);
        if (v == std::trunc(v) || std::fabs(v) >= 999999.5)
            continue;
        ASSERT_EQ(count(v), describedCountForm(v)) << v;
    }
    // values on and next to rounding ties of the sixth digit
    for (const double v : {0.1234565, 1.000005, 12.50005, 0.000123455, 99999.95, 0.00999995})
        for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e9)})
            EXPECT_EQ(count(w), describedCountForm(w)) << w;
}

TEST(Utf8, StrictValidation)
{
    // The text is long enough to go through the word-wise path, as it says.
    EXPECT_TRUE(isValidUtf8("plain ASCII, long enough for the word-wise path"));
    EXPECT_TRUE(isValidUtf8("\xce\xa3 \xce\xbc \xcf\x83 \xce\xb5 \xc2\xb2 \xce\xb1 \xce\xb2"));
    EXPECT_TRUE(isValidUtf8("\xf0\x9f\x98\x80"));
    // "abcdefgh\x80" puts the bad byte after a full run of eight ASCII bytes, so an error past the
    // first word must still be found.
    for (const char* bad : {"\xd3", "Fe K\xe1", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xf4\x90\x80\x80", "\xce", "\xff", "abcdefgh\x80"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

TEST(Cp1253, GreekLettersComeOutRight)
{
    EXPECT_EQ(decodeCp1253("\xd3 \xec \xf3 \xe5 \xb2 \xe1 \xe2"),
              QString::fromUtf8(u8"Σ μ σ ε ² α β"));
}

// The whole upper half against the C library's own table of the code page.
TEST(Cp1253, AgreesWithTheSystemConverter)
{
    // The system converter serves as the reference; where it has no CP1253 table the test is
    // skipped, and GTEST_SKIP returns before any iconv_close is needed.
    const iconv_t cd = iconv_open("UTF-16LE", "CP1253");
    if (cd == iconv_t(-1))
        GTEST_SKIP() << "no CP1253 converter in this C library";
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in[1] = {char(b)};
        char16_t out[2] = {};
        char* inp = in;
        auto* outp = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // Resetting the conversion state before each byte keeps a byte the converter refused from
        // affecting the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // Bytes the converter refuses are expected to map to U+FFFD.
        const char16_t expected = rc == std::size_t(-1) ? char16_t(0xFFFD) : out[0];
        EXPECT_EQ(int(cp1253ToUnicode(static_cast<unsigned char>(b))), int(expected))
            << "byte 0x" << std::hex << b;
    }
    iconv_close(cd);
}

} // namespace
