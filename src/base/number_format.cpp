#include "base/number_format.h"

#include <cmath>
#include <cstdio>

namespace quarvel {

namespace {

double roundToSignificant(double value, int significant)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, value);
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
    QString text = loc.toString(rounded, 'f', decimals);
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

std::optional<double> parseDecimal(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString notANumberMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
}

} // namespace quarvel
