// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "peaks/element_identification.h"
#include "peaks/peak_search.h"
#include "report/results_table.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace quarvel {

class CurveStore;
struct EnergyCalibration;
struct Settings;

// The search of one curve and what explains its peaks, as Find Peaks and the
// report show it.
struct PeakFindings {
    PeakSearchResult found;
    Identification identified;
};

// The options the program searches a curve with: keV when the chart shows
// energies through a usable calibration, else channel numbers; the line widths
// of the detector model once a fit has measured them in keV, else the widths
// the search measures on the spectrum itself.
PeakSearchOptions peakSearchOptions(const EnergyCalibration& calibration, const Settings& settings,
                                    double significance = 3.0);
PeakFindings findPeaks(const CurveStore& store, int curve, const PeakSearchOptions& options);

// What the chart writes at a peak: its line ("Cu Kα", "Cu Kα escape"), or
// nothing when no line explains it.
QString peakLabel(const PeakFindings& findings, int peak);

// One row a peak: "Peak", "Position", "Position Error", "FWHM", "Area",
// "Area Error", "Background", "Significance", "Line"; positions and widths in
// keV or channels as the search ran.
ResultTable peakTable(const PeakFindings& findings, const QLocale& locale = QLocale());
// One row a supporting line of each element, best element first, then one row
// a peak nothing explains: "Element", "Z", "Score", "Line", "Energy", "Area",
// "Area Error".
ResultTable elementTable(const PeakFindings& findings, const QLocale& locale = QLocale());
// The lines within the width of peak `peak`, element lines, sum and escape
// peaks alike, nearest first: "Line", "Kind", "Energy, keV", "Distance, keV".
// Empty (no rows) for an uncalibrated search.
ResultTable candidateTable(const PeakFindings& findings, int peak,
                           const QLocale& locale = QLocale());
// "Lines within the width of the peak at 8.04 keV:", or why there are none.
QString candidateCaption(const PeakFindings& findings, int peak,
                         const QLocale& locale = QLocale());
// "7 peaks; elements: Cu, Zn" for the status bar.
QString findingsSummary(const PeakFindings& findings);

} // namespace quarvel
