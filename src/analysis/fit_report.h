// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

namespace quarvel {

struct FitOutcome;
struct FittedPeak;
struct FittedValue;

// The texts a fit writes into its curves' comments. Values with an
// uncertainty are written "value±error", the uncertainty with two significant
// digits and the value to the same last digit.
QString FitComment(const QString& sourceTitle, const QString& fitTitle, const FitOutcome& outcome,
                   const QLocale& locale = QLocale());
QString GaussComment(int peakNumber, const FittedPeak& peak, const FittedValue& baseline,
                     const QLocale& locale = QLocale());

} // namespace quarvel
