// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/curve_store.h"

#include <QStringList>
#include <Qt>

#include <array>

namespace quarvel {

// Comment lines joined into the one-line comment slot: a single line stays as
// it is; several lines are each followed by one blank unless they end with one.
// Empty lines add nothing.
QString joinCommentLines(const QStringList& lines);

// The entry each properties list shows for a curve, read from the curve as it
// is drawn now rather than from its slots. -1 leaves a list where it was: a
// colour outside the six (the white of a hidden curve), a width or size
// outside the list.
std::array<int, 5> displayedEntries(const Curve& curve);
inline int displayedEntry(const Curve& curve, PropList list)
{
    return displayedEntries(curve)[static_cast<std::size_t>(list)];
}

// Where the chart laid out its legend: the top of entry 0 and the distance
// between two entries (0 or less with a single entry).
struct LegendLayout {
    int top = 0;
    int itemHeight = 0;
};

struct LegendClick {
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    bool doubleClick = false;
    int y = 0;
};

// The legend row a click at height y falls on, or -1 for none.
int legendRow(const CurveStore& store, LegendLayout layout, int y);

// What a click on the legend does. A double click makes the curve of its row
// active, a Ctrl+click shows or hides it; neither leaves `propCurve` naming a
// curve, since no dialog is shown for them. A right click binds `propCurve`
// to its row and returns that row: the caller shows the properties dialog.
// Returns -1 when no dialog is to be shown. Nothing happens while the table
// holds only the placeholder or while a chart tool waits for clicks.
int dispatchLegendClick(CurveStore& store, const LegendClick& click, LegendLayout layout,
                        bool toolsIdle);

} // namespace quarvel
