// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/axis_limits.h"

#include "base/number_format.h"

#include <algorithm>

namespace quarvel {

AxisLimitsEntry axisLimitsFromFields(const QString& minText, const QString& maxText,
                                     bool logarithmic, const QLocale& locale)
{
    const std::optional<double> a = parseDecimal(minText, locale);
    // The minimum is checked first, so when both fields are bad the message quotes the minimum's
    // text.
    if (!a)
        return {std::nullopt, notANumberMessage(minText)};
    const std::optional<double> b = parseDecimal(maxText, locale);
    if (!b)
        return {std::nullopt, notANumberMessage(maxText)};
    // Equal limits are refused as well.
    if (*a >= *b)
        return {std::nullopt, QStringLiteral("The minimum must be smaller than the maximum.")};
    // Checked only after the order, so 0 to 10 on a logarithmic axis gets this message.
    if (logarithmic && *a <= 0)
        return {std::nullopt, QStringLiteral("A logarithmic axis needs a minimum greater than 0.")};
    return {AxisLimits{*a, *b, logarithmic}, {}};
}

bool setAxisInThreeSteps(double newMinimum, double newMaximum, double currentMaximum,
                         const std::function<bool(double)>& setMinimum,
                         const std::function<bool(double)>& setMaximum)
{
    // Raising, current maximum 10, new 20 to 30: the maximum goes to 20, the minimum to 20, then
    // the maximum to 30. Lowering to 1 to 5: the maximum stays 10, the minimum becomes 1, then the
    // maximum becomes 5. No step is refused.
    bool ok = setMaximum(std::max(newMinimum, currentMaximum));
    // Each step runs even after a refusal; ok only collects failures.
    ok = setMinimum(newMinimum) && ok;
    ok = setMaximum(newMaximum) && ok;
    return ok;
}

std::optional<AxisRanges> zoomWindowRange(const AxisRanges& c)
{
    // Sorting makes a window dragged in any direction give the same range.
    const AxisRanges r{std::min(c.xMin, c.xMax), std::min(c.yMin, c.yMax), std::max(c.xMin, c.xMax),
                       std::max(c.yMin, c.yMax)};
    if (r.xMin == r.xMax || r.yMin == r.yMax)
        return std::nullopt;
    return r;
}

void mapBottomAxis(ZoomHistory& history, const std::function<double(double)>& map)
{
    // All slots are mapped, including ones that were never filled.
    for (int k = 0; k < ZoomHistory::Size; ++k) {
        history[k].xMin = map(history[k].xMin);
        history[k].xMax = map(history[k].xMax);
    }
}

} // namespace quarvel
