// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/chart_rules.h"

#include "base/number_format.h"
#include "spectra/curve_store.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

QString formatAxisLabel(double value, const QLocale& locale)
{
    QString text = formatFixed(value, 3, 15, locale);
    const QString sep = locale.decimalPoint();
    // Zeros are trimmed only when a separator is present and no exponent is, so integers such as
    // "100" and exponent digits keep their zeros. Example: "2.500" becomes "2.5", and "3.000"
    // becomes "3." and then "3".
    if (text.contains(sep) && !text.contains(QLatin1Char('E'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(sep))
            text.chop(sep.size());
    }
    // A small negative value can round to "-0.000", which trims to "-0"; it is shown as plain "0".
    if (text == locale.negativeSign() + QLatin1Char('0'))
        text = QStringLiteral("0");
    return text;
}

bool axisLabelKept(ChartAxis axis, bool leftLogarithmic, const QString& text, const QLocale& locale)
{
    if (axis != ChartAxis::Left || !leftLogarithmic)
        return true;
    // Each decade goes through the same formatter and locale as the tick label, so the strings
    // match exactly.
    for (double decade : {0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        if (text == formatAxisLabel(decade, locale))
            return true;
    }
    return false;
}

AxisTitles axisTitles(ChartViewKind view, bool calAsE)
{
    if (view == ChartViewKind::Pulse)
        return {QStringLiteral("Time, microsecond"), QStringLiteral("Voltage, mV")};
    return {calAsE ? QStringLiteral("Energy E, keV") : QStringLiteral("MCA Channel"),
            QStringLiteral("Counts")};
}

QString axisDialogCaption(ChartAxis axis, ChartViewKind view, bool calAsE)
{
    const bool pulse = view == ChartViewKind::Pulse;
    if (axis == ChartAxis::Left)
        return pulse ? QStringLiteral("Y-Axis: Voltage") : QStringLiteral("Y-Axis: Counts");
    if (pulse)
        return QStringLiteral("X-Axis: Time");
    return calAsE ? QStringLiteral("X-Axis: Energy") : QStringLiteral("X-Axis: Channel");
}

bool gridVisible(ChartViewKind view, bool gridSetting)
{
    return view == ChartViewKind::Pulse || gridSetting;
}

bool legendVisible(ChartViewKind view)
{
    return view == ChartViewKind::Spectrum;
}

ChartMargins chartMargins(int height)
{
    // Example: height 500 gives top 10 and legendTop 15.
    return {static_cast<int>(std::lround(0.02 * height)),
            static_cast<int>(std::lround(0.03 * height))};
}

QPoint clampCursor(QPoint pos, QSize size)
{
    // One negative coordinate is enough to move the whole point to the corner, so (-1, 50) gives
    // (0, 0).
    if (pos.x() < 0 || pos.y() < 0)
        return {0, 0};
    if (pos.x() > size.width() || pos.y() > size.height())
        return {size.width(), size.height()};
    return pos;
}

QString cursorReadout(double x, double y, const QLocale& locale)
{
    return QStringLiteral("X=") + formatFixed(x, 2, 6, locale) + QStringLiteral("  Y=") +
           formatFixed(y, 2, 6, locale);
}

QString legendRowText(const CurveStore& store, int row, const QString& text)
{
    // The range check comes before `store.title`, so a stale active index never reads past the
    // store.
    if (row == store.activeCurve && row >= 0 && row < store.count())
        return store.title(row) + QLatin1Char('*');
    return text;
}

void captureLegendPos(int index, int top, int& legendTop, int& legendItemHeight)
{
    // Example: tops 20 and 34 give a row pitch of 14.
    if (index == 0)
        legendTop = top;
    else if (index == 1)
        legendItemHeight = top - legendTop;
}

int pointIndexPixel(double p, int channelZeroPixel, double pixelsPerChannel)
{
    // Example: zero pixel 40, 2.5 pixels per channel and p = 3 give 47.5, which rounds to 48.
    return static_cast<int>(std::lround(p * pixelsPerChannel + channelZeroPixel));
}

bool channelPixelMapping(double firstPixel, double lastPixel, int points, int& channelZeroPixel,
                         double& pixelsPerChannel)
{
    if (points < 2)
        return false;
    channelZeroPixel = static_cast<int>(std::lround(firstPixel));
    // The slope uses the unrounded ends. Example: pixels 40 and 540 over 201 points give 500 / 200
    // = 2.5.
    pixelsPerChannel = (lastPixel - firstPixel) / (points - 1);
    return true;
}

int nearestPointIndex(double p, int points)
{
    // The `std::max` keeps the upper bound at or above zero, so clamp stays valid when `points` is
    // 0. Example: p = -0.6 rounds to -1 and becomes 0.
    return std::clamp(static_cast<int>(std::lround(p)), 0, std::max(0, points - 1));
}

} // namespace quarvel
