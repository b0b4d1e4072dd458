// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/fit_report.h"

#include "analysis/mca_fit.h"
#include "base/number_format.h"

namespace quarvel {

namespace {

const QString Sum = QStringLiteral("Σ");
const QString Mu = QStringLiteral("μ");
const QString SigmaLetter = QStringLiteral("σ");
const QString Epsilon = QStringLiteral("ε");
const QString Squared = QStringLiteral("²");

struct Format {
    int decimals;
    int significant;
};
constexpr Format BaselineFormat{2, 6};
constexpr Format AmplitudeFormat{1, 6};
constexpr Format PositionFormat{2, 6};
constexpr Format WidthFormat{2, 4};
constexpr Format FanoFormat{3, 4};

QString number(double value, Format f, const QLocale& locale)
{
    return formatFixed(value, f.decimals, f.significant, locale);
}

QString number(const FittedValue& v, Format f, const QLocale& locale)
{
    if (!v.error)
        return number(v.value, f, locale);
    const QString measured = formatWithUncertainty(v.value, *v.error, locale);
    if (!measured.isEmpty())
        return measured;
    return number(v.value, f, locale) + QStringLiteral("±") + number(*v.error, f, locale);
}

} // namespace

QString FitComment(const QString& sourceTitle, const QString& fitTitle, const FitOutcome& o,
                   const QLocale& locale)
{
    QString text = QStringLiteral("Fit for ") + sourceTitle + QStringLiteral(": ") + fitTitle +
                   QStringLiteral("=") + Sum + QStringLiteral("A_i*exp(-(x-") + Mu +
                   QStringLiteral("_i)") + Squared + QStringLiteral("/2") + SigmaLetter +
                   QStringLiteral("_i") + Squared + QStringLiteral(")+B; ");
    text +=
        QStringLiteral("B=") + number(o.baseline, BaselineFormat, locale) + QStringLiteral("; ");
    for (std::size_t i = 0; i < o.peaks.size(); ++i) {
        const QString k = QString::number(i + 1);
        text += QStringLiteral("A") + k + QStringLiteral("=") +
                number(o.peaks[i].amplitude, AmplitudeFormat, locale) + QStringLiteral("; ") + Mu +
                k + QStringLiteral("=") + number(o.peaks[i].position, PositionFormat, locale) +
                QStringLiteral("; ");
    }
    if (o.peaks.size() != 1) {
        text += SigmaLetter + QStringLiteral("_i") + Squared + QStringLiteral("=") + SigmaLetter +
                QStringLiteral("_el") + Squared + QStringLiteral("+") + Epsilon +
                QStringLiteral("*Fano*") + Mu + QStringLiteral("_i; ") + Epsilon +
                QStringLiteral("=3.85eV; ") + SigmaLetter + QStringLiteral("_el=") +
                number(o.noise, WidthFormat, locale) + QStringLiteral("; Fano=") +
                number(o.fano, FanoFormat, locale) + QStringLiteral("; ");
    } else {
        text += SigmaLetter + QStringLiteral("1=") + number(o.noise, WidthFormat, locale) +
                QStringLiteral("; ");
    }
    if (o.method == FitAlgorithm::LeastSquares && o.chi2PerDof)
        text += QStringLiteral("χ²/dof=") + number(*o.chi2PerDof, WidthFormat, locale) +
                QStringLiteral("; ");
    return text;
}

QString GaussComment(int peakNumber, const FittedPeak& peak, const FittedValue& baseline,
                     const QLocale& locale)
{
    return QStringLiteral("Gauss") + QString::number(peakNumber) + QStringLiteral("=") + Sum +
           QStringLiteral("A*exp(-(x-") + Mu + QStringLiteral(")") + Squared +
           QStringLiteral("/2") + SigmaLetter + Squared + QStringLiteral(")+B; ") +
           QStringLiteral("A=") + number(peak.amplitude, AmplitudeFormat, locale) +
           QStringLiteral("; ") + Mu + QStringLiteral("=") +
           number(peak.position, PositionFormat, locale) + QStringLiteral("; ") + SigmaLetter +
           QStringLiteral("=") + number(peak.sigma, WidthFormat, locale) + QStringLiteral("; ") +
           QStringLiteral("B=") + number(baseline, BaselineFormat, locale) + QStringLiteral("; ");
}

} // namespace quarvel
