// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/calibration_entry.h"

#include "base/number_format.h"
#include "values/calibration.h"

#include <utility>

namespace quarvel {

// Two decimals and a width argument of 5 for every field; calibrationFromFields calls this same
// function to recognise fields the user left untouched.
std::array<QString, 4> calibrationFieldTexts(const EnergyCalibration& cal, const QLocale& locale)
{
    return {formatFixed(cal.n1, 2, 5, locale), formatFixed(cal.E1, 2, 5, locale),
            formatFixed(cal.n2, 2, 5, locale), formatFixed(cal.E2, 2, 5, locale)};
}

CalibrationEntry calibrationFromFields(const std::array<QString, 4>& fields,
                                       const EnergyCalibration& shown, const QLocale& locale)
{
    const std::array<QString, 4> shownTexts = calibrationFieldTexts(shown, locale);
    const std::array<double, 4> stored = {shown.n1, shown.E1, shown.n2, shown.E2};
    std::array<double, 4> v{};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // An untouched field takes the stored value, so a calibration stored with more decimals
        // than the two shown is not rounded by merely confirming the dialog.
        if (fields[k] == shownTexts[k]) {
            v[k] = stored[k];
            continue;
        }
        const std::optional<double> value = parseDecimal(fields[k], locale);
        // The first unreadable field ends the whole entry with its message; no partial points are
        // returned.
        if (!value)
            return {std::nullopt, notANumberMessage(fields[k])};
        v[k] = *value;
    }
    TypedCalibration p{v[0], v[1], v[2], v[3]};
    // Each energy moves with its channel: (500, 1332, 100, 122) becomes (100, 122, 500, 1332).
    if (p.n1 > p.n2) {
        std::swap(p.n1, p.n2);
        std::swap(p.E1, p.E2);
    }
    const EnergyCalibration candidate{p.n1, p.n2, p.E1, p.E2, true};
    // isRisingLine alone decides acceptance; the checks below only choose the refusal message,
    // most specific first, and the last one covers finite inputs that still give no finite scale.
    if (candidate.isRisingLine())
        return {p, {}};
    if (p.n1 == p.n2)
        return {std::nullopt, QStringLiteral("The two channels must differ.")};
    if (p.E1 == p.E2)
        return {std::nullopt, QStringLiteral("The two energies must differ.")};
    if (p.E2 < p.E1)
        return {std::nullopt,
                QStringLiteral("The energy must rise with the channel: the higher channel needs "
                               "the higher energy.")};
    return {std::nullopt, QStringLiteral("These points give no finite energy scale: the numbers "
                                         "are too large or too close together.")};
}

} // namespace quarvel
