// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace quarvel {

using Rgb = std::uint32_t; // 0xRRGGBB

enum class LineStyle { Solid, Dash, Dot, None };
enum class SymbolShape { Square, Circle, Triangle, DownTriangle, Cross, DiagCross };

inline constexpr Rgb White = 0xFFFFFF;

// Metadata slots, numbered as the files and the properties dialog number them.
enum Slot : int {
    Comment = 1,
    TElapsed = 2,
    TFull = 3,
    ColorIdx = 4,
    LineIdx = 5,
    WidthIdx = 6,
    SymbolIdx = 7,
    SizeIdx = 8,
};

// The five picture lists of the properties dialog. The index chosen in a list
// is what its slot stores and what a spectrum file carries.
enum class PropList { Color, Line, Width, Symbol, Size };

inline constexpr std::array<Rgb, 6> DefaultColors = {0x000000, 0xFF0000, 0x00FF00,
                                                     0x0000FF, 0xFF00FF, 0x00FFFF};

inline constexpr std::array<LineStyle, 4> LineTable = {LineStyle::Solid, LineStyle::Dash,
                                                       LineStyle::Dot, LineStyle::None};

// Line width and symbol size in pixels are the index plus one.
inline constexpr int WidthEntries = 5;
inline constexpr int SizeEntries = 5;

struct SymbolEntry {
    bool visible;
    SymbolShape shape;
    enum Fill { Keep, Hollow, Filled } fill; // Hollow: white; Filled: the curve colour
};

// Entry 0 hides the symbol and keeps its shape; the crosses keep the fill they had.
inline constexpr std::array<SymbolEntry, 11> SymbolTable = {{
    {false, SymbolShape::Square, SymbolEntry::Keep},
    {true, SymbolShape::Square, SymbolEntry::Hollow},
    {true, SymbolShape::Circle, SymbolEntry::Hollow},
    {true, SymbolShape::Triangle, SymbolEntry::Hollow},
    {true, SymbolShape::DownTriangle, SymbolEntry::Hollow},
    {true, SymbolShape::Cross, SymbolEntry::Keep},
    {true, SymbolShape::DiagCross, SymbolEntry::Keep},
    {true, SymbolShape::Square, SymbolEntry::Filled},
    {true, SymbolShape::Circle, SymbolEntry::Filled},
    {true, SymbolShape::Triangle, SymbolEntry::Filled},
    {true, SymbolShape::DownTriangle, SymbolEntry::Filled},
}};

constexpr int listSize(PropList list)
{
    switch (list) {
    case PropList::Color:
        return static_cast<int>(DefaultColors.size());
    case PropList::Line:
        return static_cast<int>(LineTable.size());
    case PropList::Width:
        return WidthEntries;
    case PropList::Symbol:
        return static_cast<int>(SymbolTable.size());
    case PropList::Size:
        return SizeEntries;
    }
    return 0;
}

constexpr Slot slotOf(PropList list)
{
    switch (list) {
    case PropList::Color:
        return ColorIdx;
    case PropList::Line:
        return LineIdx;
    case PropList::Width:
        return WidthIdx;
    case PropList::Symbol:
        return SymbolIdx;
    case PropList::Size:
        return SizeIdx;
    }
    return ColorIdx;
}

inline constexpr std::array<PropList, 5> AllPropLists = {
    PropList::Color, PropList::Line, PropList::Width, PropList::Symbol, PropList::Size};

} // namespace quarvel
