// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Smoothing of a curve by a moving average: the widths offered and the average itself.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace quarvel {

class CurveStore;

// The window widths the averaging offers, in the order of its list.
inline constexpr std::array<int, 5> AveragePointChoices{3, 5, 9, 15, 25};
bool isAveragePointChoice(int n);

// Moving average over n points (n odd). Near both ends the missing neighbours
// are taken as the end point itself, so the window and the divisor stay n.
std::vector<double> movingAverage(std::span<const double> y, int n);

// Adds the moving average of curve `source` over n points as a new curve of
// kind A; the source stays the active curve. Returns the new index, or -1 when
// nothing was made: no such curve, a width the list does not offer, or a full
// table.
int CreateAverageCurve(CurveStore& store, int source, int n);

} // namespace quarvel
