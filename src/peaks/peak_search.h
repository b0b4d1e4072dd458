// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/detector_model.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace quarvel {

// Line widths along a spectrum in point-index units: the variance of a line at
// index i is a + b·i. The detector model (noise plus Fano statistics) has this
// form in channels whether or not the spectrum is calibrated, so widths can be
// measured from a spectrum without knowing its energies.
struct PeakWidths {
    double a = 1.0; // variance at index 0, channels²
    double b = 0.0; // growth of the variance per index, channels
    // Relative standard uncertainty of the widths where they were measured
    // on the spectrum's lines; 0 for the widths of a detector model.
    double relativeError = 0.0;
    // Standard uncertainty of the growth b, and the index about which the
    // widths were measured: away from there the widths are the less certain.
    double growthError = 0.0;
    double centre = 0.0;

    static PeakWidths fromModel(const DetectorModel& model);
    double variance(double index) const;
    double sigma(double index) const;
    double fwhm(double index) const; // channels
    // Relative standard uncertainty of the width at `index`.
    double relativeErrorAt(double index) const;
};

// The x axis of a spectrum: the x value of point index i is offset + slope·i,
// keV when calibrated, channel numbers (offset 1, slope 1) otherwise.
struct SpectrumScale {
    bool calibrated = false;
    double offset = 1.0;
    double slope = 1.0;

    double xOf(double index) const { return offset + slope * index; }
    double indexOf(double x) const { return (x - offset) / slope; }
};

// Counts as the search sees them: finite and not negative, so a curve from the
// calculator cannot make a square root of a negative number.
std::vector<double> CleanCounts(std::span<const double> counts);

// The continuum under the peaks by SNIP (statistics-sensitive non-linear
// iterative peak clipping) on the log-log-square-root scale, with a clipping
// window of `windowFwhm` line widths at every index. Same length as `counts`.
std::vector<double> SnipBackground(std::span<const double> counts, const PeakWidths& widths,
                                   double windowFwhm = 2.0);

struct PeakSearchOptions {
    // A peak is kept when its net area is at least this many standard
    // deviations of the Poisson noise.
    double significance = 3.0;
    SpectrumScale scale;
    // The widths the lines have. Without them the search measures the widths on
    // the spectrum's own isolated peaks.
    std::optional<DetectorModel> detector;
};

// One candidate explanation of a peak: a line of an element, a sum (pile-up)
// peak of two lines, or the silicon escape peak of a line.
struct CandidateLine {
    enum class Kind { Element, Sum, Escape };
    Kind kind = Kind::Element;
    int Z = 0;           // the element; for a sum, the element of the first line
    int otherZ = 0;      // a sum's second element
    QString element;     // "Cu"; a sum of two elements "Cu+Zn"
    QString line;        // "Kα", "Kβ", "Lα", "Lβ"; "Kα+Kα"; "Kα escape"
    double energy = 0.0; // keV, where the peak appears

    QString label() const; // "Cu Kα", "Cu Kα + Zn Kα", "Cu Kα escape"
};

struct FoundPeak {
    // In the x unit of the spectrum (keV when calibrated, else channel numbers).
    double position = 0.0;
    double positionError = 0.0;
    double fwhm = 0.0;
    // Counts.
    double area = 0.0;
    double areaError = 0.0;
    double background = 0.0; // continuum counts within one FWHM either side
    // Net area over its uncertainty from the Poisson noise alone. areaError
    // is the fit's (the continuum level a free parameter of it), larger where
    // the fit's χ²/dof exceeds 1, and with widths measured on the spectrum it
    // also holds their uncertainty.
    double significance = 0.0;
    // Where the peak lies in point indices, for marking it on the chart.
    double index = 0.0;
    int first = 0; // the region ± one FWHM, clamped to the spectrum
    int last = 0;
    bool resolvedByFit = false; // shared its region with a neighbour closer than ~1 FWHM
    // Lines that fall within the peak's width, nearest first (calibrated only).
    std::vector<CandidateLine> lines;
};

struct PeakSearchResult {
    std::vector<FoundPeak> peaks;   // rising position
    std::vector<double> counts;     // as searched: finite, not negative
    std::vector<double> background; // per point index
    PeakWidths widths;              // used for the search, measured or from the detector
    SpectrumScale scale;

    // Continuum counts of the points within `half` points either side of
    // point index `centre` (0 without points).
    double continuumCounts(double centre, double half) const;
};

// Background, peak search and the fit of overlapping peaks. Counts are
// point-index ordered; 256 to 65,536 points are the expected sizes, but any
// size works (fewer than a few points give no peaks).
PeakSearchResult FindPeaks(std::span<const double> counts, const PeakSearchOptions& options);

} // namespace quarvel
