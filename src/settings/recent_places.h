// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/ini_document.h"

#include <QString>
#include <QStringList>

namespace quarvel {

// What the file dialogs and File > Open Recent remember between runs: the
// last spectrum files, the folder of each kind of file and the picture format
// chosen last. Kept in a section of the session file of its own.
struct RecentPlaces {
    static constexpr int MaxFiles = 8;
    // Longer names are no file names; they are not stored.
    static constexpr qsizetype MaxPathLength = 4096;
    static inline const QString Section = QStringLiteral("Recent");

    QStringList files; // newest first, at most MaxFiles, no repeats
    QString spectraFolder;
    QString picturesFolder;
    QString pictureFilter;

    // Puts `path` first; a name already in the list moves up.
    void addFile(const QString& path);
    void removeFile(const QString& path);

    static RecentPlaces read(const IniDocument& ini);
    void write(IniDocument& ini) const;
};

} // namespace quarvel
