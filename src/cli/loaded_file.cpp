// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/loaded_file.h"

#include "cli/cli.h"

#include <QFileInfo>

namespace quarvel::cli {

// Returns nullopt when `loaded` now holds the file. Returns ExitFailed after a message on `err`
// when the path is a directory or the read fails.
std::optional<int> loadFile(const QString& command, const QString& path, int asciiChannels,
                            LoadedFile& loaded, QTextStream& err)
{
    const QString prefix = QStringLiteral("quarvel-cli ") + command + QStringLiteral(": ");
    // A directory gets its own message here, before any read is tried.
    if (QFileInfo(path).isDir()) {
        err << prefix << QStringLiteral("cannot read %1: it is a directory\n").arg(path);
        return ExitFailed;
    }
    loaded.store.chanNum = asciiChannels;
    ReadOptions options;
    options.asciiChannels = asciiChannels;
    SpectrumReadResult result = loadSpectrumFile(path, options);
    if (!result.ok()) {
        // Only CannotOpen gets the command prefix and the path. Any other read error prints
        // CorruptedFileMessage and then the reader's detail.
        if (result.error.kind == ReadError::Kind::CannotOpen)
            err << prefix << QStringLiteral("cannot read %1: %2\n").arg(path, result.error.detail);
        else
            err << CorruptedFileMessage << '\n' << result.error.detail << '\n';
        return ExitFailed;
    }
    const Settings& s = loaded.settings;
    // Layout and warnings are copied out before the document is moved into applySpectrumDocument
    // below.
    loaded.layout = result.document->layout;
    loaded.warnings = result.document->warnings;
    for (const QString& warning : loaded.warnings)
        err << prefix << QStringLiteral("warning: ") << warning << '\n';
    loaded.outcome =
        applySpectrumDocument(std::move(*result.document), loaded.store, loaded.calibration,
                              loaded.settings, FileAxes{s.Xmin, s.Xmax, s.Ymin, s.Ymax, s.log});
    return std::nullopt;
}

} // namespace quarvel::cli
