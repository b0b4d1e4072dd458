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

// Decimal places and significant digits, passed together to formatFixed.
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

// With an uncertainty present, formatWithUncertainty decides the text; only when it returns an
// empty string are value and error each written in the field's fixed format and joined with "±".
// Without an uncertainty only the value is written.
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

// Builds one line: the model formula, B, then A and μ for each peak numbered from 1, then the
// width terms, and χ²/dof last when it applies. Every item ends with "; ", including the last.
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
    // Any peak count other than one, zero included, prints the width law with σ_el and Fano. A
    // single peak gets only σ1, written from o.noise.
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
    // Both conditions are needed: χ²/dof is printed only for the least-squares method, and only
    // when chi2PerDof holds a value.
    if (o.method == FitAlgorithm::LeastSquares && o.chi2PerDof)
        text += QStringLiteral("χ²/dof=") + number(*o.chi2PerDof, WidthFormat, locale) +
                QStringLiteral("; ");
    return text;
}

// Items come in a fixed order: A, μ and σ for each peak, then B, σ_el, Fano and χ²/dof. Peak items
// carry their 1-based peak number; the items shared by the whole fit carry 0.
std::vector<FitResultItem> FitResultItems(const FitOutcome& o, const QLocale& locale)
{
    using Kind = FitResultItem::Kind;
    std::vector<FitResultItem> items;
    const auto add = [&](Kind kind, int peak, const QString& quantity, const FittedValue& v,
                         Format f) {
        // Each item keeps the raw value and error next to the formatted text, so callers can use
        // the numbers without parsing the text.
        items.push_back({kind, peak, quantity, v.value, v.error, number(v, f, locale)});
    };
    for (std::size_t i = 0; i < o.peaks.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        const QString n = QString::number(k);
        const FittedPeak& p = o.peaks[i];
        add(Kind::Amplitude, k, QStringLiteral("A") + n, p.amplitude, AmplitudeFormat);
        add(Kind::Position, k, Mu + n, p.position, PositionFormat);
        // The peak width is listed without an uncertainty, so its text is only the value in
        // WidthFormat.
        add(Kind::PeakWidth, k, SigmaLetter + n, FittedValue{p.sigma, std::nullopt}, WidthFormat);
    }
    add(Kind::Baseline, 0, QStringLiteral("B"), o.baseline, BaselineFormat);
    add(Kind::Noise, 0, SigmaLetter + QStringLiteral("_el"), o.noise, WidthFormat);
    // The Fano item follows the same rule as FitComment: it is left out when there is exactly one
    // peak.
    if (o.peaks.size() != 1)
        add(Kind::Fano, 0, QStringLiteral("Fano"), o.fano, FanoFormat);
    if (o.method == FitAlgorithm::LeastSquares && o.chi2PerDof)
        add(Kind::Chi2PerDof, 0, QStringLiteral("χ²/dof"), FittedValue{*o.chi2PerDof, std::nullopt},
            WidthFormat);
    return items;
}

// Describes a single peak with its own A, μ and σ and the baseline it shares with the fit; numbers
// use the same formats as FitComment.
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
