// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A spectrum file read into an empty program state, as File/Open reads it: what
// the commands that take a spectrum file work on.
#pragma once

#include "cli/cli_prompts.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/spectrum_open.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

namespace quarvel::cli {

// The default settings and calibration with an empty store, then the file.
struct LoadedFile {
    explicit LoadedFile(QTextStream& err) : prompts(err) {}
    StreamPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    SpectrumLayout layout = SpectrumLayout::Mc2;
    OpenOutcome outcome;
    QStringList warnings;
};

// Reads `path` into `loaded` and tells the file's warnings on `err`.
// `asciiChannels`: the channels two-column text fills. Returns the exit status
// after a message when the file cannot be read, nullopt when `loaded` holds it.
std::optional<int> loadFile(const QString& command, const QString& path, int asciiChannels,
                            LoadedFile& loaded, QTextStream& err);

} // namespace quarvel::cli
