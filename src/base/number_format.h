// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace quarvel {

// Every number shown to a person goes through here: the value is first reduced
// to `significant` significant digits, then written in fixed-point notation with
// `decimals` digits after the locale's decimal separator. A value whose integer
// part needs more than `significant` digits is written in exponent form.
// No group separators are written.
QString formatFixed(double value, int decimals, int significant, const QLocale& locale = QLocale());

// A value and its standard uncertainty as "value±error": the uncertainty with
// two significant digits and the value to the same last digit, so that the
// text neither hides the uncertainty nor claims digits it does not have
// (5.89900±0.00054, 5700±1200). Empty when the uncertainty is not a positive
// finite number or the value is not finite.
QString formatWithUncertainty(double value, double error, const QLocale& locale = QLocale());

// A decimal number typed by the user, in the locale's notation; nullopt when
// the text is not one. NaN and the infinities are no numbers a person means:
// they pass every comparison or none, so they are refused here.
std::optional<double> parseDecimal(const QString& text, const QLocale& locale = QLocale());
// The integer a text typed by a person holds, surrounding blanks aside;
// nullopt for any other text. Fields, slots and settings read whole numbers
// through this one rule.
std::optional<int> integerIn(const QString& text);
// The message of a text that is not a number.
QString notANumberMessage(const QString& text);

} // namespace quarvel
