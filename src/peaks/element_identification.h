// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "peaks/peak_search.h"

#include <QString>

#include <span>
#include <vector>

namespace quarvel {

// Silicon Kα energy lost by a photon whose fluorescence leaves the detector.
inline constexpr double SiliconEscapeKeV = 1.74;

// Every line that can make a peak at `energyKeV` within ± `halfWidthKeV`:
// K and L lines of the elements, the escape peaks of element lines, and the
// sum and escape peaks of the found peaks (their most likely lines). Nearest
// first.
std::vector<CandidateLine> CandidateLines(double energyKeV, double halfWidthKeV,
                                          std::span<const FoundPeak> peaks = {});

struct SupportingLine {
    QString line;        // "Kα", "Kβ", "Lα", "Lβ"
    double energy = 0.0; // keV of the table
    int peak = -1;       // index into the found peaks
    double area = 0.0;   // counts of that peak given to this line
    double areaError = 0.0;
};

struct IdentifiedElement {
    int Z = 0;
    QString symbol;
    QString name;
    // 0..1: how well the found lines agree with the lines the element must
    // show (positions and intensity ratios), 1 for perfect agreement.
    double score = 0.0;
    std::vector<SupportingLine> lines; // strongest first
};

// What explains each found peak.
struct PeakExplanation {
    enum class Kind { Unexplained, Element, Sum, Escape };
    Kind kind = Kind::Unexplained;
    CandidateLine line; // the chosen line when explained
};

struct Identification {
    std::vector<IdentifiedElement> elements;   // best score first, see OrderElements
    std::vector<PeakExplanation> explanations; // one per found peak, same order
    std::vector<int> unexplained;              // indices of the found peaks nothing explains
};

// Best score first. Scores that agree to a hundredth tell the elements no
// better apart than their counts do: of those, the element with more counts
// in its lines comes first.
void OrderElements(std::vector<IdentifiedElement>& elements);

// Explains the peaks of a calibrated spectrum by element lines, sum and escape
// peaks. An uncalibrated spectrum identifies nothing.
Identification IdentifyElements(const PeakSearchResult& found);

} // namespace quarvel
