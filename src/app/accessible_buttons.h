// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractButton;

namespace quarvel {

// A toggle button whose click handler does the work: a screen reader's or a
// test tool's "toggle" action must run the same handler as a mouse click, not
// merely flip the check mark. Call before the button is first seen by the
// accessibility layer.
void pressOnEveryAccessibleAction(QAbstractButton* button);

} // namespace quarvel
