// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

namespace quarvel {

class CurveStore;

// One notch of a mouse wheel, in the units wheel events report.
inline constexpr int WheelNotch = 120;
// How much one notch towards the screen narrows the range.
inline constexpr double WheelZoomFactor = 0.8;

// The range [lo, hi] zoomed around `anchor` by `delta` wheel units (positive:
// in), so that the value under the pointer stays under it. On a logarithmic
// axis the zoom works on the decades. Nullopt when the result would not be a
// usable range (not finite, empty, or a logarithmic range reaching 0).
std::optional<std::pair<double, double>> wheelZoomedRange(double lo, double hi, double anchor,
                                                           int delta, bool logarithmic);

// The counts axis while a measurement runs: it grows so that the highest
// count stays in sight, with a tenth as headroom, and never shrinks.
double grownCountsMaximum(double currentMaximum, double highestCount);

// The detector's response curve holds efficiencies of 0 to 1; it is drawn
// against an axis of its own.
bool drawnAgainstEfficiency(const QString& curveTitle);

// Status panel 0 outside a measurement: the active curve, for a measured one
// with its preset and measured seconds as the running line shows them; empty
// without an active curve.
QString activeCurveStatus(const CurveStore& store);

// Where a tool window opens: beside the main window on the side of the chart
// where the screen has room for it, else over the right part of the chart,
// below the button row; always on the screen.
QPoint placeBesideChart(const QSize& dialog, const QRect& window, const QRect& chart,
                        const QRect& screen);

} // namespace quarvel
