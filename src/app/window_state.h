// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The small state the main window shares with its controllers: what the chart
// tools and views are doing, and which file the curves belong to.
#pragma once

#include <QString>

namespace quarvel {

// The flags of the chart tools and the views.
struct ToolFlags {
    bool toolsIdle = true;          // no chart tool waits for clicks
    bool awaitingFirstPoint = true; // a two-click tool waits for its first click
    bool spectrumView = true;       // the chart shows the spectra, not the pulse view
    bool autoRunning = false;       // a long-term series of measurements runs
};

// The window's caption before a file name, or alone for unsaved curves.
inline const QString WindowCaption = QStringLiteral("Quarvel     ");

// The file the curves belong to.
struct CurvesFile {
    QString saveFileName;    // the file Save writes to; empty until one is chosen
    bool mergedOpen = false; // files were opened into kept curves: Save asks for a name
};

} // namespace quarvel
