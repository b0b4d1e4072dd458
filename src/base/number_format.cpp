// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarvel {

namespace {

double roundToSignificant(double value, int significant)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, value);
    return std::strtod(buf, nullptr);
}

// The reduced value is a short decimal that the nearest double may miss by a
// hair (7.055 is stored as 7.05499...), so the rounding to the decimals is done
// on its decimal digits, half away from zero as a person rounds.
double roundDecimals(double reduced, int significant, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, reduced);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    }
    if (*p != 'e')
        return reduced;
    const int exponent = std::atoi(p + 1);
    const int keep = exponent + 1 + decimals;
    if (keep >= static_cast<int>(digits.size()))
        return reduced;
    long long kept = 0;
    for (int k = 0; k < keep; ++k)
        kept = kept * 10 + (digits[static_cast<std::size_t>(k)] - '0');
    if (keep >= 0 && digits[static_cast<std::size_t>(keep)] >= '5')
        ++kept;
    std::snprintf(buf, sizeof buf, "%s%llde%d", negative ? "-" : "", kept, -decimals);
    return std::strtod(buf, nullptr);
}

} // namespace

QString formatFixed(double value, int decimals, int significant, const QLocale& locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    significant = std::clamp(significant, 1, 18);
    decimals = std::clamp(decimals, 0, 18);

    QLocale loc = locale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);

    const double rounded = roundToSignificant(value, significant);
    if (rounded != 0.0 && std::fabs(rounded) >= std::pow(10.0, significant))
        return loc.toString(rounded, 'E', significant - 1);
    QString text = loc.toString(roundDecimals(rounded, significant, decimals), 'f', decimals);
    // "-0.00" reads as a sign error to a person; it is a zero.
    if (text.startsWith(loc.negativeSign())) {
        bool allZero = true;
        for (QChar c : text)
            if (c.isDigit() && c != QLatin1Char('0'))
                allZero = false;
        if (allZero)
            text.remove(0, loc.negativeSign().size());
    }
    return text;
}

QString formatWithUncertainty(double value, double error, const QLocale& locale)
{
    if (!(error > 0) || !std::isfinite(error) || !std::isfinite(value))
        return {};
    const double rounded = roundToSignificant(error, 2);
    const int exponent = static_cast<int>(std::floor(std::log10(rounded)));
    const int decimals = std::min(1 - exponent, 18);
    // Significant digits enough for the value's integer part and the decimals.
    const auto digitsFor = [](double v, int places) {
        const int whole = v == 0.0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1);
        return std::clamp(whole + places, 1, 18);
    };
    if (decimals >= 0)
        return formatFixed(value, decimals, digitsFor(value, decimals), locale) +
               QStringLiteral("±") + formatFixed(rounded, decimals, 2, locale);
    // An uncertainty of 100 or more: both end at its second digit.
    const double unit = std::pow(10.0, -decimals);
    const double v = std::round(value / unit) * unit;
    return formatFixed(v, 0, digitsFor(v, 0), locale) + QStringLiteral("±") +
           formatFixed(rounded, 0, digitsFor(rounded, 0), locale);
}

std::optional<double> parseDecimal(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString notANumberMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
}

std::optional<int> integerIn(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace quarvel
