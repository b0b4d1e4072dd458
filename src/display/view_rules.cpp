// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/view_rules.h"

#include "spectra/curve_store.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

std::optional<std::pair<double, double>> wheelZoomedRange(double lo, double hi, double anchor,
                                                           int delta, bool logarithmic)
{
    // hi <= lo rejects an empty or inverted range before any arithmetic.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(anchor) || hi <= lo)
        return std::nullopt;
    // Wheels report up to a few notches at once; a flick of many is cut so
    // that the range cannot collapse or explode in one event.
    const double notches = std::clamp(double(delta) / WheelNotch, -10.0, 10.0);
    const double scale = std::pow(WheelZoomFactor, notches);
    const auto map = [logarithmic](double v) { return logarithmic ? std::log10(v) : v; };
    const auto unmap = [logarithmic](double v) { return logarithmic ? std::pow(10.0, v) : v; };
    // log10 is undefined at or below 0, so such a range or anchor cannot be zoomed
    // logarithmically.
    if (logarithmic && (lo <= 0 || anchor <= 0))
        return std::nullopt;
    // An anchor outside the range is pulled to the nearer edge, which then stays fixed.
    const double a = std::clamp(map(anchor), map(lo), map(hi));
    const double newLo = unmap(a - (a - map(lo)) * scale);
    // Example: lo 0, hi 100, anchor 50, one notch in gives 10 to 90.
    const double newHi = unmap(a + (map(hi) - a) * scale);
    // The negated comparison also rejects NaN bounds.
    if (!std::isfinite(newLo) || !std::isfinite(newHi) || !(newHi > newLo))
        return std::nullopt;
    if (logarithmic && newLo <= 0)
        return std::nullopt;
    return std::pair{newLo, newHi};
}

double grownCountsMaximum(double currentMaximum, double highestCount)
{
    // A lower or non-finite count leaves the maximum as it is; for example 1000 and 1200 give
    // 1320.
    if (!std::isfinite(highestCount) || highestCount <= currentMaximum)
        return currentMaximum;
    return highestCount * 1.1;
}

bool drawnAgainstEfficiency(const QString& curveTitle)
{
    return curveTitle == QLatin1String("Detector");
}

QString activeCurveStatus(const CurveStore& store)
{
    const int active = store.activeCurve;
    if (active < 0 || active >= store.count() || !store.HasRealCurves())
        return {};
    const QString title = store.title(active);
    QString text = QStringLiteral("Spectrum: ") + title;
    // Only curves whose title begins with N get the duration part.
    if (title.startsWith(QLatin1Char('N')))
        text += QStringLiteral("; Duration: ") + store.slot(active, TFull) +
                QStringLiteral(" s; Measured: ") + store.slot(active, TElapsed) +
                QStringLiteral(" s");
    return text;
}

QPoint placeBesideChart(const QSize& dialog, const QRect& window, const QRect& chart,
                        const QRect& screen)
{
    QPoint at;
    // QRect::right() is left + width − 1, hence the +1 to reach the first column past the window.
    if (window.right() + 1 + dialog.width() <= screen.right() + 1)
        at = QPoint(window.right() + 1, chart.top());
    else if (window.left() - dialog.width() >= screen.left())
        at = QPoint(window.left() - dialog.width(), chart.top());
    else
        at = QPoint(chart.right() + 1 - dialog.width(), chart.top());
    // The std::max keeps the upper bound at least at the lower one, so a dialog wider than the
    // screen is pinned to the screen's left edge.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - dialog.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - dialog.height())));
    return at;
}

} // namespace quarvel
