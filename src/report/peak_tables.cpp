// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/peak_tables.h"

#include "base/number_format.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <cmath>

namespace quarvel {

namespace {

// A value and its uncertainty in two cells, each written as "value±error"
// writes it, so that the value claims no digits the uncertainty denies.
std::pair<ResultTable::Cell, ResultTable::Cell> measured(double value, double error,
                                                         int decimals, const QLocale& locale)
{
    // The combined text is split at "±": for a text such as "12.34±0.05" the cells read "12.34"
    // and "0.05", each also holding the raw number; without "±" both are formatted plainly with
    // the given decimals.
    const QString both = formatWithUncertainty(value, error, locale);
    const qsizetype pm = both.indexOf(QStringLiteral("±"));
    if (pm < 0)
        return {numberCell(value, decimals, 6, locale), numberCell(error, decimals, 6, locale)};
    return {{both.left(pm), value}, {both.mid(pm + 1), error}};
}

QString xUnit(const PeakFindings& f)
{
    // Follows the scale the search was run with, which may differ from the representation shown
    // now.
    return f.found.scale.calibrated ? QStringLiteral("keV") : QStringLiteral("Channel");
}

int xDecimals(const PeakFindings& f)
{
    // Three decimals of keV or one of a channel.
    return f.found.scale.calibrated ? 3 : 1;
}

QString kindText(CandidateLine::Kind kind)
{
    switch (kind) {
    case CandidateLine::Kind::Sum:
        return QStringLiteral("sum peak");
    case CandidateLine::Kind::Escape:
        return QStringLiteral("escape peak");
    case CandidateLine::Kind::Element:
        break;
    }
    // Element breaks out of the switch to this return, as does any value the switch does not name.
    return QStringLiteral("element line");
}

bool validPeak(const PeakFindings& f, int peak)
{
    // Checks against the found peaks, not against the explanations that peakLabel indexes.
    return peak >= 0 && peak < static_cast<int>(f.found.peaks.size());
}

} // namespace

PeakSearchOptions peakSearchOptions(const EnergyCalibration& calibration, const Settings& settings,
                                    double significance)
{
    PeakSearchOptions o;
    o.significance = significance;
    // Only a calibration shown as energy with a rising line gives a calibrated scale; otherwise
    // the defaults, offset 1 and slope 1, make x the channel number.
    if (calibration.calAsE && calibration.isRisingLine()) {
        // Point index i is channel i + 1.
        o.scale.calibrated = true;
        o.scale.offset = calibration.energyOf(1.0);
        o.scale.slope = calibration.slope();
    }
    // The noise and Fano factor of a fit hold in keV only; in channels the
    // model knows no energy to scale the Fano term with.
    if (settings.NoiseCalibrated && o.scale.calibrated && std::isfinite(settings.Sigma) &&
        settings.Sigma > 0.0 && std::isfinite(settings.Fano) && settings.Fano >= 0.0) {
        // B is zero and Offset and Slope are copied from the scale, so PeakWidths::fromModel
        // yields variances in the search's point-index units.
        DetectorModel model;
        model.Sigma = settings.Sigma;
        model.B = 0.0;
        model.Fano = settings.Fano;
        model.Offset = o.scale.offset;
        model.Slope = o.scale.slope;
        o.detector = model;
    }
    return o;
}

PeakFindings findPeaks(const CurveStore& store, int curve, const PeakSearchOptions& options)
{
    PeakFindings f;
    // An invalid curve index gives default, empty findings without running the search.
    if (curve < 0 || curve >= store.count())
        return f;
    f.found = FindPeaks(store.curve(curve).y, options);
    // Identification works on the search result only, so it sees the same scale and peaks the
    // tables show.
    f.identified = IdentifyElements(f.found);
    return f;
}

QString peakLabel(const PeakFindings& f, int peak)
{
    // Explanations are indexed by peak; an out-of-range index or an unexplained peak gives an
    // empty label, which the chart marks read as no text.
    const auto& explanations = f.identified.explanations;
    if (peak < 0 || peak >= static_cast<int>(explanations.size()))
        return {};
    const PeakExplanation& e = explanations[static_cast<std::size_t>(peak)];
    return e.kind == PeakExplanation::Kind::Unexplained ? QString() : e.line.label();
}

ResultTable peakTable(const PeakFindings& f, const QLocale& locale)
{
    const QString unit = xUnit(f);
    ResultTable t({QStringLiteral("Peak"), QStringLiteral("Position, ") + unit,
                   QStringLiteral("Position Error, ") + unit, QStringLiteral("FWHM, ") + unit,
                   QStringLiteral("Area, Counts"), QStringLiteral("Area Error, Counts"),
                   QStringLiteral("Background, Counts"), QStringLiteral("Significance, σ"),
                   QStringLiteral("Line")});
    const int decimals = xDecimals(f);
    for (std::size_t i = 0; i < f.found.peaks.size(); ++i) {
        const FoundPeak& p = f.found.peaks[i];
        const auto [position, positionError] =
            measured(p.position, p.positionError, decimals, locale);
        const auto [area, areaError] = measured(p.area, p.areaError, 0, locale);
        // Peaks are numbered from 1 in the first column; positions and FWHM take the unit's
        // decimals, areas and background none.
        t.addRow({numberCell(double(i + 1), 0, 6, locale), position, positionError,
                  numberCell(p.fwhm, decimals, 4, locale), area, areaError,
                  numberCell(p.background, 0, 6, locale), numberCell(p.significance, 1, 4, locale),
                  textCell(peakLabel(f, static_cast<int>(i)))});
    }
    return t;
}

ResultTable elementTable(const PeakFindings& f, const QLocale& locale)
{
    const QString unit = xUnit(f);
    ResultTable t({QStringLiteral("Element"), QStringLiteral("Z"), QStringLiteral("Score"),
                   QStringLiteral("Line"), QStringLiteral("Energy, ") + unit,
                   QStringLiteral("Area, Counts"), QStringLiteral("Area Error, Counts")});
    // One row per supporting line of each element; unexplained peaks follow with empty Z and Score
    // cells.
    for (const IdentifiedElement& e : f.identified.elements) {
        for (const SupportingLine& l : e.lines) {
            const auto [area, areaError] = measured(l.area, l.areaError, 0, locale);
            t.addRow({textCell(e.symbol), numberCell(e.Z, 0, 6, locale),
                      numberCell(e.score, 2, 3, locale), textCell(l.line),
                      numberCell(l.energy, 3, 6, locale), area, areaError});
        }
    }
    for (int peak : f.identified.unexplained) {
        // Indices that no longer name a found peak are skipped instead of read out of range.
        if (!validPeak(f, peak))
            continue;
        const FoundPeak& p = f.found.peaks[static_cast<std::size_t>(peak)];
        const auto [area, areaError] = measured(p.area, p.areaError, 0, locale);
        t.addRow({textCell(QStringLiteral("unexplained")), {}, {},
                  textCell(QStringLiteral("peak %1").arg(peak + 1)),
                  numberCell(p.position, xDecimals(f), 6, locale), area, areaError});
    }
    return t;
}

ResultTable candidateTable(const PeakFindings& f, int peak, const QLocale& locale)
{
    ResultTable t({QStringLiteral("Line"), QStringLiteral("Kind"), QStringLiteral("Energy, keV"),
                   QStringLiteral("Distance, keV")});
    // Without an energy scale, or for an invalid peak, only the header row is returned.
    if (!validPeak(f, peak) || !f.found.scale.calibrated)
        return t;
    const FoundPeak& p = f.found.peaks[static_cast<std::size_t>(peak)];
    // Lines are sought within half the FWHM either side of the position; the distance column is
    // signed, positive for a line above the peak.
    for (const CandidateLine& c : CandidateLines(p.position, p.fwhm / 2.0, f.found.peaks))
        t.addRow({textCell(c.label()), textCell(kindText(c.kind)),
                  numberCell(c.energy, 3, 6, locale),
                  numberCell(c.energy - p.position, 3, 6, locale)});
    return t;
}

QString candidateCaption(const PeakFindings& f, int peak, const QLocale& locale)
{
    if (!validPeak(f, peak))
        return {};
    const FoundPeak& p = f.found.peaks[static_cast<std::size_t>(peak)];
    // In channels no line can be offered, so the caption says the energy representation is needed.
    if (!f.found.scale.calibrated)
        return QStringLiteral("Peak %1 at channel %2: lines need the energy representation.")
            .arg(peak + 1)
            .arg(formatFixed(p.position, 1, 6, locale));
    return QStringLiteral("Lines within the width of peak %1 at %2 keV (FWHM %3 keV):")
        .arg(peak + 1)
        .arg(formatFixed(p.position, 3, 6, locale), formatFixed(p.fwhm, 3, 4, locale));
}

QString findingsSummary(const PeakFindings& f)
{
    const std::size_t n = f.found.peaks.size();
    // Singular for exactly one peak, plural otherwise, including zero.
    QString text = n == 1 ? QStringLiteral("1 peak") : QStringLiteral("%1 peaks").arg(n);
    // Uncalibrated findings stop after the peak count, since elements need energies.
    if (!f.found.scale.calibrated)
        return text + QStringLiteral("; elements need the energy representation");
    QStringList symbols;
    for (const IdentifiedElement& e : f.identified.elements)
        symbols << e.symbol;
    text += symbols.isEmpty() ? QStringLiteral("; no element found")
                              : QStringLiteral("; elements: ") + symbols.join(QStringLiteral(", "));
    // The unexplained count is added only when there are any.
    if (!f.identified.unexplained.empty())
        text += QStringLiteral("; %1 unexplained").arg(f.identified.unexplained.size());
    return text;
}

} // namespace quarvel
