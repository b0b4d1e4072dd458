// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The texts a peak fit writes into the comments of its curves.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace quarvel {

struct FitOutcome;
struct FittedPeak;
struct FittedValue;

// The texts a fit writes into its curves' comments. Values with an
// uncertainty are written "value±error", the uncertainty with two significant
// digits and the value to the same last digit.
QString FitComment(const QString& sourceTitle, const QString& fitTitle, const FitOutcome& outcome,
                   const QLocale& locale = QLocale());
// The values of a fit one by one, each written as the comment writes it: the
// Results panel lists them, so that it and the comment never disagree.
struct FitResultItem {
    enum class Kind { Amplitude, Position, PeakWidth, Baseline, Noise, Fano, Chi2PerDof };
    Kind kind;
    int peak = 0; // 1-based for the values of a peak, else 0
    QString quantity; // "A1", "μ1", "σ1", "B", "σ_el", "Fano", "χ²/dof"
    double value = 0.0;
    std::optional<double> error;
    QString shown; // as in the comment, "value±error" when there is an error
};
std::vector<FitResultItem> FitResultItems(const FitOutcome& outcome,
                                          const QLocale& locale = QLocale());

QString GaussComment(int peakNumber, const FittedPeak& peak, const FittedValue& baseline,
                     const QLocale& locale = QLocale());

} // namespace quarvel
