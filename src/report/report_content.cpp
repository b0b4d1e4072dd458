// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_content.h"

#include "base/number_format.h"
#include "spectra/curve_store.h"
#include "spectra/measurement_notes.h"
#include "values/calibration.h"
#include "values/settings.h"

namespace quarvel {

namespace {

// Mn Kα, where detectors of this kind are compared.
constexpr double ReferenceKeV = 5.895;

// Gives the linear formula only when the chart shows energies and the calibration rises; in every
// other case it reports the channel representation, so a falling or flat calibration is never
// printed as an energy scale. The two calibration points are shown too, channels as whole numbers
// and energies to three decimals.
QString calibrationText(const EnergyCalibration& c, const QLocale& locale)
{
    if (!c.calAsE || !c.isRisingLine())
        return QStringLiteral("none (channel representation)");
    return QStringLiteral("E = %1 keV + %2 keV × channel (channel %3 = %4 keV, channel %5 = %6 keV)")
        .arg(formatFixed(c.offset(), 4, 6, locale), formatFixed(c.slope(), 6, 6, locale),
             formatFixed(c.n1, 0, 10, locale), formatFixed(c.E1, 3, 6, locale),
             formatFixed(c.n2, 0, 10, locale), formatFixed(c.E2, 3, 6, locale));
}

// Joins two parts with "; ": where the line widths come from (the last fit's detector model, or
// the spectrum itself), then the FWHM the search used at Mn Kα, or at channel 1000 when the search
// ran in channels.
QString detectorText(const PeakSearchOptions& options, const PeakFindings& f,
                     const QLocale& locale)
{
    const SpectrumScale& scale = f.found.scale;
    QString text;
    if (options.detector) {
        const DetectorModel& m = *options.detector;
        // The product of the model's Sigma and Slope is what the text labels as keV.
        text = QStringLiteral("σ_el = %1 keV, Fano = %2 (from the last fit); ")
                   .arg(formatFixed(m.Sigma * m.Slope, 3, 4, locale),
                        formatFixed(m.Fano, 3, 4, locale));
    } else {
        text = QStringLiteral("not measured by a fit: line widths measured on this spectrum; ");
    }
    if (scale.calibrated) {
        // The width function takes a channel index, so 5.895 keV is first turned into an index;
        // its FWHM in channels times the keV slope gives keV, and ×1000 gives eV. With 3.0
        // channels and a slope of 0.05 keV this prints "FWHM 150 eV at 5.895 keV".
        const double fwhm = f.found.widths.fwhm(scale.indexOf(ReferenceKeV)) * scale.slope;
        text += QStringLiteral("FWHM %1 eV at %2 keV")
                    .arg(formatFixed(fwhm * 1000.0, 0, 6, locale),
                         formatFixed(ReferenceKeV, 3, 6, locale));
    } else {
        // Index 999 is labelled as channel 1000.
        text += QStringLiteral("FWHM %1 channels at channel 1000")
                    .arg(formatFixed(f.found.widths.fwhm(999.0), 2, 4, locale));
    }
    return text;
}

} // namespace

// Returns an empty content (no title, facts or table rows) for a curve index out of range. The
// findings are taken as given, not searched again, so the tables match the marks already on the
// chart.
ReportContent reportContent(const CurveStore& store, int curve,
                            const EnergyCalibration& calibration, const Settings& settings,
                            const PeakFindings& findings, const QLocale& locale)
{
    ReportContent r;
    if (curve < 0 || curve >= store.count())
        return r;
    const Curve& c = store.curve(curve);
    r.title = c.title;
    // The comment is the curve's first meta text, and the start time is read from that same text.
    r.comment = c.meta[0];
    const CurveTimes times = curveTimes(store, curve);
    const std::optional<QDateTime> start = startIn(c.meta[0]);
    r.facts = {
        {QStringLiteral("Start"), start ? locale.toString(*start, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        : QStringLiteral("not recorded")},
        {QStringLiteral("Real time"), formatFixed(times.realTime, 0, 10, locale) + QStringLiteral(" s")},
        {QStringLiteral("Live time"), formatFixed(times.liveTime, 1, 10, locale) + QStringLiteral(" s")},
        {QStringLiteral("Input rate"),
         formatFixed(times.inputRate(), 0, 10, locale) + QStringLiteral(" Counts/s")},
        {QStringLiteral("Channels"), QString::number(c.y.size())},
        {QStringLiteral("Calibration"), calibrationText(calibration, locale)},
        {QStringLiteral("Detector model"),
         detectorText(peakSearchOptions(calibration, settings), findings, locale)},
    };
    r.summary = findingsSummary(findings);
    r.peaks = peakTable(findings, locale);
    r.elements = elementTable(findings, locale);
    return r;
}

} // namespace quarvel
