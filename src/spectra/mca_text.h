// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>

// Number and text forms of the spectrum files. Numbers in these files never
// depend on the locale: "." is the only decimal separator.
namespace quarvel::mcatext {

// Room a caller must leave for one number written by the functions below.
inline constexpr std::size_t MaxNumberChars = 32;
// Room for one count: a sign and 15 digits at most.
inline constexpr std::size_t MaxCountChars = 16;

// Real23: sign position (blank or "-"), one digit, ".", 14 digits, "E", exponent
// sign and four exponent digits; exactly 23 characters. NaN is written as 0 and
// values beyond the largest 15-digit number below the double range are clamped
// to it, so that everything written reads back.
inline constexpr int Real23Width = 23;
char* writeReal23(char* out, double value);

// A count: whole numbers below 10^15 with all their digits, every other value
// with at most 6 significant digits in the shortest fixed or exponent form
// (at least four exponent digits). A fraction at or above 10^6 is written
// rounded to a whole number instead, so that what is read back is written
// again the same. NaN is written as 0, infinities as the largest 6-digit value.
char* writeCount(char* out, double value);

char* writeInt(char* out, long long value);

// Tokens are runs of characters with codes of 33 and above. A number token is
// an optional sign, digits with an optional "." and an optional exponent; no
// names of infinities, no hexadecimal. Values too small for a double read as
// zero, values too large are invalid.
std::optional<double> parseReal(const char* first, const char* last);
std::optional<int> parseInt(const char* first, const char* last);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);
// UTF-8 text of one field. A byte-order mark at its start stays U+FEFF, so
// that a text written back reads again the same.
QString decodeUtf8Field(QByteArrayView bytes);

// Windows-1253 (Greek). Bytes the code page leaves undefined become U+FFFD.
char16_t cp1253ToUnicode(unsigned char byte);
QString decodeCp1253(QByteArrayView bytes);

} // namespace quarvel::mcatext
