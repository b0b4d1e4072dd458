// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The status line of the main window, as the controllers write to it.
#pragma once

#include <QLabel>
#include <QString>

#include <array>
#include <cstddef>

namespace quarvel {

// The two panels of the status bar: 0 at the left (the measurement status and
// the results of the tools), 1 at the right (the coordinates under the mouse).
class StatusLine {
public:
    explicit StatusLine(const std::array<QLabel*, 2>& panels) : panels_(panels) {}

    QString text(int panel) const { return label(panel).text(); }
    void setText(int panel, const QString& text) { label(panel).setText(text); }
    // Draws the panel at once, before a long computation.
    void repaintNow(int panel) { label(panel).repaint(); }

private:
    QLabel& label(int panel) const { return *panels_.at(static_cast<std::size_t>(panel)); }

    const std::array<QLabel*, 2>& panels_;
};

} // namespace quarvel
