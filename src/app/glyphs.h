// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

#include <array>

namespace quarvel {

// Pictures of the main window's buttons, drawn rather than shipped so that
// they stay sharp at any scale.
enum class Glyph {
    Start,
    Reset,
    Spectrum,
    Pulses,
    Energy,
    Channel,
    ZoomPrevious,
    ZoomAll,
    ZoomWindow,
    Fit,
    Calculator,
    Integral,
    Baseline,
    Distance,
    Table,
    Freeze,
};

QIcon makeGlyph(Glyph g);

// The eight frames of the running start button: a dot circling the stop square.
std::array<QIcon, 8> makeStartGlyphs();

} // namespace quarvel
