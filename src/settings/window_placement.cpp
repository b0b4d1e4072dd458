// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_placement.h"

#include <algorithm>

namespace quarvel {

namespace {

// How much of the top edge must be visible to grab the window with the mouse.
constexpr int GripWidth = 40;
constexpr int GripHeight = 10;

bool reachable(const QRect& window, const QRect& screen)
{
    const QRect band(window.left(), window.top(), window.width(),
                     std::min(window.height(), GripHeight));
    const QRect seen = band & screen;
    return !seen.isEmpty() && seen.width() >= std::min(window.width(), GripWidth);
}

} // namespace

QRect PlaceOnScreens(const QRect& window, const std::vector<QRect>& screens, const QRect& primary)
{
    if (window.isValid() && std::any_of(screens.begin(), screens.end(),
                                        [&](const QRect& s) { return reachable(window, s); }))
        return window;
    if (!primary.isValid())
        return window;
    const QSize size(std::clamp(window.width(), 1, primary.width()),
                     std::clamp(window.height(), 1, primary.height()));
    return {primary.left() + (primary.width() - size.width()) / 2,
            primary.top() + (primary.height() - size.height()) / 2, size.width(), size.height()};
}

} // namespace quarvel
