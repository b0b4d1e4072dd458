// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/data_paths.h"

#include <QDir>

namespace quarvel {

QString InstalledDataDir(const QString& appDir)
{
    // cleanPath folds the ".." parts: with a relative part such as ../share, /opt/q/bin gives
    // /opt/q/share/quarvel.
    return QDir::cleanPath(appDir + QLatin1Char('/') + QStringLiteral(QUARVEL_DATADIR_FROM_BINDIR) +
                           QStringLiteral("/quarvel"));
}

QStringList DataFileCandidates(const QString& relativePath, const QString& appDir,
                               const QString& workingDir)
{
    // The paths come in search order and are not checked for existence; the caller takes the first
    // that exists.
    return {QDir(workingDir).absoluteFilePath(relativePath),
            QDir(appDir).absoluteFilePath(relativePath),
            QDir(InstalledDataDir(appDir)).absoluteFilePath(relativePath)};
}

} // namespace quarvel
