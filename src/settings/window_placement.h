// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <vector>

namespace quarvel {

// A remembered window placement is kept when the user can still reach its
// title bar: a band of its top edge lies on one of the screens now attached.
// Otherwise (a monitor was removed or rearranged) the window moves onto the
// primary screen, centred, and shrinks to fit it where it is larger.
QRect PlaceOnScreens(const QRect& window, const std::vector<QRect>& screens, const QRect& primary);

} // namespace quarvel
