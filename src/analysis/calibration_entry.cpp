// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/calibration_entry.h"

#include "analysis/calibration.h"
#include "base/number_format.h"

#include <utility>

namespace quarvel {

std::array<QString, 4> calibrationFieldTexts(const EnergyCalibration& cal, const QLocale& locale)
{
    return {formatFixed(cal.n1, 2, 5, locale), formatFixed(cal.E1, 2, 5, locale),
            formatFixed(cal.n2, 2, 5, locale), formatFixed(cal.E2, 2, 5, locale)};
}

CalibrationEntry calibrationFromFields(const std::array<QString, 4>& fields, const QLocale& locale)
{
    std::array<double, 4> v{};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::optional<double> value = parseDecimal(fields[k], locale);
        if (!value)
            return {std::nullopt, notANumberMessage(fields[k])};
        v[k] = *value;
    }
    CalibrationPoints p{v[0], v[1], v[2], v[3]};
    if (p.n1 > p.n2) {
        std::swap(p.n1, p.n2);
        std::swap(p.E1, p.E2);
    }
    if (p.n1 == p.n2)
        return {std::nullopt, QStringLiteral("The two channels must differ.")};
    if (p.E1 == p.E2)
        return {std::nullopt, QStringLiteral("The two energies must differ.")};
    if (p.E2 < p.E1)
        return {std::nullopt,
                QStringLiteral("The energy must rise with the channel: the higher channel needs "
                               "the higher energy.")};
    return {p, {}};
}

} // namespace quarvel
