// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quarvel {

// The program's own data folder of an installed copy (<prefix>/share/quarvel),
// found from the folder of the executable, so that a relocated prefix works.
QString InstalledDataDir(const QString& appDir);

// Where a file that ships with the program is looked for, first match wins: the
// working directory, beside the executable (a build tree), then the installed
// data folder.
QStringList DataFileCandidates(const QString& relativePath, const QString& appDir,
                               const QString& workingDir);

} // namespace quarvel
