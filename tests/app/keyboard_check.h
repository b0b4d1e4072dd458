// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace quarvel::keyboard {

// The place of `w` in the coordinates of `window`.
QRect placeIn(const QWidget* w, const QWidget* window);

// True when `b` comes after `a` for someone reading the form row by row, each
// row left to right. Two controls share a row when they overlap by at least
// half the height of the lower one.
bool readsAfter(const QRect& a, const QRect& b);

// The controls of `window` that Tab can reach as it is now shown: visible,
// taking Tab focus and not handing it to a proxy. Disabled ones included.
std::vector<QWidget*> tabStops(QWidget* window);

// Activates `window`, focuses its first control in reading order and presses
// Tab until the focus comes back there or stops moving. Returns the controls
// in the order the focus visited them, the first one first.
std::vector<QWidget*> tabWalk(QWidget* window);

// The name a screen reader announces for `w`: its accessible name, or for a
// drop-down list, whose accessible name on Linux is its current item, the
// label it is labelled by, else its description (the hint).
QString spokenName(QWidget* w);

// The texts the user sees that name `w`: its own caption, its hint, the
// nearest label on either side in its row and, when no label shares the row,
// the title of the group it sits in. Mnemonic marks removed.
QStringList visibleCaptions(QWidget* w, QWidget* window);

// gtest expectations: every control Tab can reach is named by one of its
// visible captions; Tab visits every enabled control in reading order and
// comes back to the first.
void expectNamedInReadingOrder(QWidget* window, const QString& what);

} // namespace quarvel::keyboard
