// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

namespace quarvel {

struct EnergyCalibration;

// The two calibration points as the dialog takes them.
struct TypedCalibration {
    double n1 = 0;
    double E1 = 0;
    double n2 = 0;
    double E2 = 0;
};

// The four fields of the calibration dialog (channel 1, energy 1, channel 2,
// energy 2) as shown for `cal`.
std::array<QString, 4> calibrationFieldTexts(const EnergyCalibration& cal,
                                             const QLocale& locale = QLocale());

// The points typed into the dialog, or the message that says why they cannot
// be taken. Every field is read before any is taken. A field that still shows
// what calibrationFieldTexts wrote for `shown` keeps the stored value, which
// may have more decimals than the field. Each channel keeps its own energy:
// the pairs are ordered by channel, and a scale that is not a rising line of
// finite numbers (equal channels or energies included) is refused, as it
// would give a zero, infinite, negative or undefined slope.
struct CalibrationEntry {
    std::optional<TypedCalibration> points;
    QString message;
};
CalibrationEntry calibrationFromFields(const std::array<QString, 4>& fields,
                                       const EnergyCalibration& shown,
                                       const QLocale& locale = QLocale());

} // namespace quarvel
