// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/curve_props.h"

namespace quarvel {

QString joinCommentLines(const QStringList& lines)
{
    // No lines give an empty string, since value(0) returns a default QString when the list is
    // empty.
    if (lines.size() <= 1)
        return lines.value(0);
    QString joined;
    // For example {"a", "", "b "} gives "a b ": "a" gets a blank, the empty line is skipped and "b
    // " already ends with one.
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        joined += line;
        if (!line.endsWith(QLatin1Char(' ')))
            joined += QLatin1Char(' ');
    }
    return joined;
}

std::array<int, 5> displayedEntries(const Curve& curve)
{
    std::array<int, 5> entries{-1, -1, -1, -1, -1};
    auto& [color, line, width, symbol, size] = entries;
    // The colour entry is the index of the matching default colour, so a colour outside the six,
    // such as a hidden curve's white, leaves -1.
    for (std::size_t i = 0; i < DefaultColors.size(); ++i)
        if (DefaultColors[i] == curve.color)
            color = static_cast<int>(i);
    for (std::size_t i = 0; i < LineTable.size(); ++i)
        if (LineTable[i] == curve.lineStyle)
            line = static_cast<int>(i);
    // Width and size entries are the pixel value minus one: a line width of 3 shows entry 2.
    if (curve.lineWidth >= 1 && curve.lineWidth <= WidthEntries)
        width = curve.lineWidth - 1;
    symbol = 0;
    if (curve.symbolVisible) {
        // The entries follow SymbolTable: the two crosses are fixed entries, and other shapes are
        // 1 + shape when hollow and 7 + shape when filled, so a filled circle shows entry 8.
        if (curve.symbol == SymbolShape::Cross)
            symbol = 5;
        else if (curve.symbol == SymbolShape::DiagCross)
            symbol = 6;
        else
            symbol = (curve.symbolFill == White ? 1 : 7) + static_cast<int>(curve.symbol);
    }
    if (curve.symbolSize >= 1 && curve.symbolSize <= SizeEntries)
        size = curve.symbolSize - 1;
    return entries;
}

int legendRow(const CurveStore& store, LegendLayout layout, int y)
{
    // The click height is turned into a row from the top of entry 0; with top 10 and item height
    // 20, y = 35 gives (35 - 1 - 10) / 20 = 1.
    const int row = layout.itemHeight > 0 ? (y - 1 - layout.top) / layout.itemHeight : 0;
    // The legend lists the curves in table order; fit components kept out of
    // it are the last ones, so the rows end before them.
    int rows = 0;
    for (int i = 0; i < store.count(); ++i)
        rows += store.curve(i).inLegend ? 1 : 0;
    return row >= 0 && row < rows ? row : -1;
}

int dispatchLegendClick(CurveStore& store, const LegendClick& click, LegendLayout layout,
                        bool toolsIdle)
{
    // Clicks are ignored when only the placeholder is present or while a chart tool is waiting for
    // clicks.
    if (!store.HasRealCurves() || !toolsIdle)
        return -1;
    const int row = legendRow(store, layout, click.y);
    if (row < 0)
        return -1;

    const bool rowPitch = layout.itemHeight > 0;
    // A right click only needs a row, so it works even without a row pitch; a left click needs
    // one.
    if (click.button == Qt::RightButton) {
        store.propCurve = row;
        return row;
    }
    if (click.button != Qt::LeftButton || !rowPitch)
        return -1;
    // `propCurve` is set only for the length of the call and then cleared, so after a double click
    // or a Ctrl+click it names no curve.
    if (click.doubleClick && click.modifiers == Qt::NoModifier) {
        store.propCurve = row;
        store.setActive(store.propCurve);
        store.propCurve = -1;
    } else if (!click.doubleClick && click.modifiers == Qt::ControlModifier) {
        store.propCurve = row;
        store.setShown(store.propCurve, !store.curve(row).shown);
        store.propCurve = -1;
    }
    return -1;
}

} // namespace quarvel
