// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Spectra written for other programs: CSV for spreadsheets (every curve) and
// IAEA SPE (one curve). Numbers never depend on the locale.
namespace quarvel {

class CurveStore;
struct EnergyCalibration;

enum class ExportFormat { Spe, Csv };

inline const QString ExportSpectrumTitle = QStringLiteral("Export Spectrum");
inline const QString ChooseSpectrumText = QStringLiteral("Which spectrum goes into the file?");

// The formats in the order the export dialog lists them, with their filters.
QStringList exportFilters();
// The format of filter entry `index` (0-based); nullopt outside the list.
std::optional<ExportFormat> exportFormatOfFilter(int index);
// The format a file name asks for by its extension; nullopt for another one.
std::optional<ExportFormat> exportFormatOf(const QString& fileName);
// The name a file chosen in the export dialog is written under: the chosen
// filter decides the format, so a name ending in ".spe" or ".csv" takes the
// filter's extension instead, and any other name gets it added.
QString spectrumFileName(const QString& chosen, ExportFormat format);
// The question before an existing file is replaced.
QString replaceFileQuestion(const QString& path);

// "channel,energy_keV" and one column per curve; a line per channel.
QByteArray spectrumCsv(const CurveStore& store, const EnergyCalibration& calibration);
QByteArray spectrumSpe(const CurveStore& store, const EnergyCalibration& calibration, int curve);

// The curve an SPE file of the store holds by default: the last one.
// `title` names another; -1 when no curve has that title.
int curveForExport(const CurveStore& store, const QString& title = {});

// Writes the file whole or not at all; the platform's error text, or an empty
// text on success. Nothing above the readers' bound is written.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace quarvel
