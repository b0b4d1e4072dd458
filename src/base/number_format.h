#pragma once

#include <QLocale>
#include <QString>

namespace quarvel {

// Every number shown to a person goes through here: the value is first reduced
// to `significant` significant digits, then written in fixed-point notation with
// `decimals` digits after the locale's decimal separator. A value whose integer
// part needs more than `significant` digits is written in exponent form.
// No group separators are written.
QString formatFixed(double value, int decimals, int significant, const QLocale& locale = QLocale());

} // namespace quarvel
