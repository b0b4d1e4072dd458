// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/mca_text.h"

#include <QStringDecoder>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarvel::mcatext {

namespace {

// The largest value whose 15-digit form still reads back inside the double range.
constexpr double LargestReal23 = 1.79769313486231e308;
// Same for the 6 significant digits of a count.
constexpr double LargestCount = 1.79769e308;
// Whole values below this, 15 digits at most, are written as plain integers.
constexpr double WholeLimit = 1e15;
// Every power of ten a double holds exactly.
constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Only '0' to '9' pass: the unsigned wrap turns any character below '0' into a large value.
bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Writes the exponent digits of a to_chars scientific form, at least four of them.
char* writeExponentDigits(char* out, const char* digits, const char* end)
{
    // Left-pads the exponent with zeros to four digits: "03" becomes "0003" and "308" becomes
    // "0308". A longer exponent is copied whole.
    for (auto n = end - digits; n < 4; ++n)
        *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(end - digits));
    return out + (end - digits);
}

// Decimal order of magnitude of a number token, used only to tell an underflow
// from an overflow once the conversion has reported its range error.
long decimalOrder(const char* p, const char* last)
{
    // Counts the digits before the point, or the zeros after the point before the first non-zero
    // digit, then adds the exponent. "123.4e300" gives 2 + 300 = 302, and "0.00012e-310" gives -4
    // - 310 = -314. The exponent is capped at a million, so a long run of digits cannot overflow.
    long intDigits = 0;
    long zerosAfterPoint = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; p < last && (isDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenNonZero && *p == '0') {
            if (afterPoint)
                ++zerosAfterPoint;
        } else {
            seenNonZero = true;
            if (!afterPoint)
                ++intDigits;
        }
        if (seenNonZero && afterPoint)
            break;
    }
    while (p < last && *p != 'e' && *p != 'E')
        ++p;
    long exponent = 0;
    if (p < last) {
        ++p;
        bool negative = false;
        if (p < last && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        for (; p < last && isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000L);
        if (negative)
            exponent = -exponent;
    }
    return (intDigits > 0 ? intDigits - 1 : -(zerosAfterPoint + 1)) + exponent;
}

constexpr char16_t U = 0xFFFD; // byte left undefined by the code page

// Windows-1253, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> Cp1253High = {
    // 0x80
    0x20AC, U, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    U, 0x2030, U, 0x2039, U, U, U, U,                          //
    // 0x90
    U, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    U, 0x2122, U, 0x203A, U, U, U, U,                          //
    // 0xA0
    0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, //
    0x00A8, 0x00A9, U, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015,      //
    // 0xB0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7, //
    0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, //
    // 0xC0
    0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, //
    0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F, //
    // 0xD0
    0x03A0, 0x03A1, U, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,      //
    0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, //
    // 0xE0
    0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, //
    0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, //
    // 0xF0
    0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, //
    0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, U,      //
};

} // namespace

// Always writes 23 characters, unterminated: a sign slot (blank or '-'), 16 mantissa characters,
// 'E', the exponent sign and four exponent digits. Example: 1234.5 gives "
// 1.23450000000000E+0003". NaN is written as zero.
char* writeReal23(char* out, double value)
{
    if (std::isnan(value))
        value = 0.0;
    value = std::clamp(value, -LargestReal23, LargestReal23);
    *out++ = value < 0.0 ? '-' : ' ';
    char buf[MaxNumberChars];
    const auto end =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14)
            .ptr;
    // buf holds d.dddddddddddddde+XX (two or three exponent digits)
    std::memcpy(out, buf, 16);
    out += 16;
    *out++ = 'E';
    *out++ = buf[17];
    return writeExponentDigits(out, buf + 18, end);
}

namespace {

// Pairs "00" to "99" back to back: entry 2*i is the tens digit of i and entry 2*i+1 its units
// digit.
constexpr std::array<char, 200> TwoDigits = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The digits of a count or channel number, two at a time from the right.
char* writeUnsigned(char* out, std::uint64_t value)
{
    // The length is counted first so the digits can be written backwards from the last place.
    // Example 12345: length 5, then "45", "23" and "1". No terminator is written.
    int length = 1;
    for (std::uint64_t rest = value; rest >= 10; rest /= 10)
        ++length;
    char* p = out + length;
    while (value >= 100) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--p = TwoDigits[pair + 1];
        *--p = TwoDigits[pair];
    }
    if (value >= 10) {
        const auto pair = static_cast<std::size_t>(value) * 2;
        *--p = TwoDigits[pair + 1];
        *--p = TwoDigits[pair];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return out + length;
}

} // namespace

char* writeInt(char* out, long long value)
{
    // A negative value goes through to_chars, which writes the '-'.
    if (value >= 0)
        return writeUnsigned(out, static_cast<std::uint64_t>(value));
    return std::to_chars(out, out + MaxNumberChars, value).ptr;
}

namespace {

// Six significant digits of a value whose rounded form lies in 1E-0004 to
// 999999, found without a general conversion: one multiplication by an exact
// power of ten and one rounding. Values too close to a rounding tie for that
// to be certain are left to the general conversion.
bool sixDigitsFast(double magnitude, int& mantissa, int& e)
{
    // Outside this range the caller falls back to the general conversion.
    if (!(magnitude >= 9.9999e-5 && magnitude < 999999.5))
        return false;
    e = 5;
    // Estimates e so that the magnitude is at least 10^e. The three attempts below then move e by
    // one whenever rounding pushes the scaled value out of six digits.
    while (e > -4 && magnitude < Pow10[e + 4] * 1e-4)
        --e;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (e < -4 || e > 5)
            return false;
        // Example: 0.0123456 gives e = -2 and scaled = 0.0123456 * 1e7 = 123456, so the mantissa
        // is 123456.
        const double scaled = magnitude * Pow10[5 - e];
        const double whole = std::floor(scaled);
        // After an inexact multiplication, a value within 1e-6 of .5 could round either way, so it
        // goes to the general conversion.
        if (std::fabs(scaled - whole - 0.5) < 1e-6)
            return false;
        if (scaled >= 999999.5) {
            ++e;
            continue;
        }
        if (scaled < 99999.5) {
            --e;
            continue;
        }
        mantissa = static_cast<int>(whole) + (scaled - whole > 0.5 ? 1 : 0);
        return true;
    }
    return false;
}

// Lays out six significant digits with decimal exponent e in the count form.
char* layoutCount(char* out, const char* digits, int e)
{
    // Trailing zeros are dropped, keeping at least one digit.
    int count = 6;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    // Exponents -4 to 5 give plain decimals: digits "150000" give "150" for e = 2 and "0.015" for
    // e = -2. Other exponents give scientific form: "123000" with e = 7 gives "1.23E0007", with no
    // '+' and a '-' only for negative e.
    if (e >= -4 && e <= 5) {
        if (e >= 0) {
            for (int i = 0; i <= e; ++i)
                *out++ = i < count ? digits[i] : '0';
            if (count > e + 1) {
                *out++ = '.';
                for (int i = e + 1; i < count; ++i)
                    *out++ = digits[i];
            }
        } else {
            *out++ = '0';
            *out++ = '.';
            for (int i = -1; i > e; --i)
                *out++ = '0';
            for (int i = 0; i < count; ++i)
                *out++ = digits[i];
        }
        return out;
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = '.';
        for (int i = 1; i < count; ++i)
            *out++ = digits[i];
    }
    *out++ = 'E';
    if (e < 0)
        *out++ = '-';
    char exp[8];
    const char* expEnd = std::to_chars(exp, exp + sizeof exp, e < 0 ? -e : e).ptr;
    return writeExponentDigits(out, exp, expEnd);
}

} // namespace

char* writeCount(char* out, double value)
{
    // Measured counts: whole, not negative, far below the limit.
    if (value >= 0.0 && value < WholeLimit) {
        const auto whole = static_cast<std::uint64_t>(value);
        if (static_cast<double>(whole) == value)
            return writeUnsigned(out, whole);
    }
    if (std::isnan(value))
        value = 0.0;
    value = std::clamp(value, -LargestCount, LargestCount);
    const double magnitude = std::fabs(value);
    if (magnitude < WholeLimit) {
        // A whole value of either sign below 1e15 is written as an integer.
        if (value == std::trunc(value))
            return writeInt(out, static_cast<long long>(value));
        // A non-whole value from 999999.5 up to 1e15 is rounded to the nearest integer rather than
        // cut to six digits: 1234567.8 gives 1234568.
        if (magnitude >= 999999.5) {
            const long long whole = std::llround(value);
            if (whole < WholeLimit && whole > -WholeLimit)
                return writeInt(out, whole);
        }
    }
    // The sign is written here; both digit paths below work on the magnitude.
    if (value < 0.0)
        *out++ = '-';
    char digits[6];
    int mantissa = 0;
    int e = 0;
    if (sixDigitsFast(magnitude, mantissa, e)) {
        for (int i = 5; i >= 0; --i, mantissa /= 10)
            digits[i] = static_cast<char>('0' + mantissa % 10);
        return layoutCount(out, digits, e);
    }
    char buf[MaxNumberChars];
    const char* end =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 5).ptr;
    // buf holds d.ddddde+XX
    e = 0;
    // With precision 5, buf holds one digit, the point and five digits, with 'e' at 7 and the
    // exponent sign at 8. The six digits are copied without the point, and the exponent is parsed
    // from buf + 9.
    std::memcpy(digits, buf, 1);
    std::memcpy(digits + 1, buf + 2, 5);
    for (const char* q = buf + 9; q < end; ++q)
        e = e * 10 + (*q - '0');
    if (buf[8] == '-')
        e = -e;
    return layoutCount(out, digits, e);
}

std::optional<double> parseReal(const char* first, const char* last)
{
    const char* p = first;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // A lone sign or an empty token fails.
    if (p == last)
        return std::nullopt;
    // Counts are whole numbers or short decimals: up to 15 digits make an exact
    // integer, and one division by an exact power of ten rounds correctly.
    {
        // Handles at most 15 digits and one point covering the whole token. "12.50" gives acc 1250
        // and decimals 2, so 1250 / 100 = 12.5; "5." gives 5. Any other character, a second point
        // or a 16th digit leaves it to from_chars.
        std::uint64_t acc = 0;
        int digits = 0;
        int decimals = -1;
        const char* q = p;
        for (; q < last; ++q) {
            if (isDigit(*q)) {
                if (++digits > 15)
                    break;
                acc = acc * 10 + static_cast<std::uint64_t>(*q - '0');
                if (decimals >= 0)
                    ++decimals;
            } else if (*q == '.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        if (q == last && digits > 0) {
            double v = static_cast<double>(acc);
            if (decimals > 0)
                v /= Pow10[decimals];
            return negative ? -v : v;
        }
    }
    // Tokens starting with letters, such as inf or nan, are rejected here before from_chars sees
    // them.
    if (!isDigit(*p) && *p != '.')
        return std::nullopt;
    double value = 0.0;
    // from_chars takes a '-' but not a '+', so the start steps back onto a '-' and stays past a
    // '+'. The whole token must be consumed.
    const auto [ptr, ec] = std::from_chars(negative ? p - 1 : p, last, value);
    if (ptr != last)
        return std::nullopt;
    // A tiny value such as 1e-400 reads as zero with the token's sign; an overflowing one such as
    // 1e400 fails.
    if (ec == std::errc::result_out_of_range) {
        if (decimalOrder(p, last) < 0)
            return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (ec != std::errc{})
        return std::nullopt;
    return value;
}

std::optional<int> parseInt(const char* first, const char* last)
{
    const char* p = first;
    if (p < last && *p == '+')
        ++p;
    // Stops a '-' after a '+', so "+-5" fails although from_chars would take "-5". Values outside
    // int fail below.
    if (p == last || (*p == '-' && p != first))
        return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(p, last, value);
    if (ec != std::errc{} || ptr != last)
        return std::nullopt;
    return value;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Skips eight bytes at a time while none has its high bit set, since such bytes are all
        // ASCII.
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        char32_t code = 0;
        char32_t least = 0;
        // Lead bytes C0, C1 and F5 to FF, and any stray continuation byte, fail at once.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes fails.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and
        // UTF-16 surrogate values.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

char16_t cp1253ToUnicode(unsigned char byte)
{
    // Bytes below 0x80 keep their code; higher bytes come from the table, where undefined ones
    // give U+FFFD.
    return byte < 0x80 ? char16_t(byte) : Cp1253High[byte - 0x80];
}

QString decodeCp1253(QByteArrayView bytes)
{
    // One QChar per byte, so the text has exactly as many characters as there are bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(cp1253ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

QString decodeUtf8Field(QByteArrayView bytes)
{
    // A new decoder per field, so no state carries from one field to the next. ConvertInitialBom
    // keeps a mark at the field's start in the text instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace quarvel::mcatext
