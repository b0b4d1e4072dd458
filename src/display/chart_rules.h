// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Rules of the chart that need no widget: axis labels and titles, margins, the cursor
// readout, the legend's rows and the mapping of points to pixels.
#pragma once

#include <QLocale>
#include <QPoint>
#include <QSize>
#include <QString>

namespace quarvel {

class CurveStore;

enum class ChartAxis { Bottom, Left, Top, Right };
enum class ChartViewKind { Spectrum, Pulse };

// Axis labels as people read them: at most three decimals, trailing zeros and
// a bare separator dropped ("0.###"), with the locale's separator.
QString formatAxisLabel(double value, const QLocale& locale = QLocale());

// A logarithmic left axis shows only the decades 0.1 to 10000; every other
// label there, higher decades included, is blanked. Other axes keep theirs.
bool axisLabelKept(ChartAxis axis, bool leftLogarithmic, const QString& text,
                   const QLocale& locale = QLocale());

struct AxisTitles {
    QString bottom;
    QString left;
};
AxisTitles axisTitles(ChartViewKind view, bool calAsE);
// Caption of the axis dialog opened for `axis`: the left axis names its
// quantity, every other axis is treated as the bottom one.
QString axisDialogCaption(ChartAxis axis, ChartViewKind view, bool calAsE);
// The pulse view always shows the grid; the spectrum view follows the setting.
bool gridVisible(ChartViewKind view, bool gridSetting);
bool legendVisible(ChartViewKind view);

// Pixel rows above the plot and above the legend's first row, for a chart
// `height` pixels high.
struct ChartMargins {
    int top = 0;
    int legendTop = 0;
};
ChartMargins chartMargins(int height);

// The cursor readout never reads outside the control: left of or above it
// counts as its top-left corner, right of or below it as its bottom-right.
QPoint clampCursor(QPoint pos, QSize size);
QString cursorReadout(double x, double y, const QLocale& locale = QLocale());

// The legend-text hook compares the legend row with the curve index (not the
// curve the row shows): that row gets the active curve's title and "*".
QString legendRowText(const CurveStore& store, int row, const QString& text);
// Item 0 gives the legend's top, item 1 the pitch of its rows; later items
// change nothing.
void captureLegendPos(int index, int top, int& legendTop, int& legendItemHeight);

// Linear mapping from point index to pixel x used by the overlay drawing.
int pointIndexPixel(double p, int channelZeroPixel, double pixelsPerChannel);
// The mapping through the pixel x of a curve's first and last of `points`
// points; false, and nothing changed, for fewer than two points.
bool channelPixelMapping(double firstPixel, double lastPixel, int points, int& channelZeroPixel,
                         double& pixelsPerChannel);
// The point a fractional point index `p` falls on, kept inside `points` points.
int nearestPointIndex(double p, int points);

} // namespace quarvel
