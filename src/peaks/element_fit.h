// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "peaks/peak_search.h"

#include <QString>

#include <vector>

namespace quarvel {

struct Identification;

// The formulas of the element table hold for K lines from sodium on and for L
// lines from zinc on; below about 1 keV a silicon detector sees next to nothing.
inline constexpr int FirstKLineZ = 11;
inline constexpr int FirstLLineZ = 30;
inline constexpr double LowestLineKeV = 0.9;

// The two lines of a series an element shows: its main line (Kα, Lα) and the
// second one (Kβ, Lβ), with the detected intensity of the second against the
// main one and how far that ratio may stray (relative).
struct LineSeries {
    QString main;
    double mainEnergy = 0.0;
    QString second;
    double secondEnergy = 0.0;
    double ratio = 0.0;
    double ratioTolerance = 0.0;
};

// The K series of element Z and, from zinc on, its L series.
std::vector<LineSeries> ElementSeries(int Z);

// Elements a sample can hold: no short-lived radioactive ones, whose lines
// would only compete with the lines of real constituents.
bool OccursInSamples(int Z);

// Completes an identification made peak by peak with the elements a joint fit
// of the spectrum asks for. Every element of the identification and every
// candidate whose lines fall on found peaks is a template: each series one
// amplitude for its main line, its second line tied to it by the ratio within
// its tolerance, all at the table's energies and the search's widths, fitted
// without negative amplitudes to the counts over the continuum. A candidate
// joins when the fit improves by much more than the noise could: so a main
// line that lies under another element's line still shows through its second
// line and the counts the other line's ratio leaves. Needs the counts of the
// search; without them the identification stays as it is.
void CompleteByJointFit(const PeakSearchResult& found, Identification& id);

} // namespace quarvel
