// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/spectrum_export.h"

#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/mca_text.h"
#include "spectra/spe_file.h"
#include "values/calibration.h"

#include <QFileInfo>
#include <QSaveFile>

namespace quarvel {

namespace {

// Returns the text unchanged unless it holds a comma, a double quote or a newline; otherwise inner
// quotes are doubled and the whole is wrapped in quotes, so a title a"b,c becomes "a""b,c".
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QStringList exportFilters()
{
    // The order must match the case indices of exportFormatOfFilter: entry 0 is SPE and entry 1 is
    // CSV, so a new entry needs a case there as well.
    return {QStringLiteral("IAEA SPE (*.spe)"), QStringLiteral("CSV (*.csv)")};
}

std::optional<ExportFormat> exportFormatOf(const QString& fileName)
{
    // QFileInfo::suffix is the text after the last dot, lowered so that "DATA.SPE" counts as SPE.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("spe"))
        return ExportFormat::Spe;
    if (suffix == QLatin1String("csv"))
        return ExportFormat::Csv;
    return std::nullopt;
}

std::optional<ExportFormat> exportFormatOfFilter(int index)
{
    switch (index) {
    case 0:
        return ExportFormat::Spe;
    case 1:
        return ExportFormat::Csv;
    default:
        return std::nullopt;
    }
}

QString spectrumFileName(const QString& chosen, ExportFormat format)
{
    const QString extension =
        format == ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".spe");
    QString name = chosen;
    // Both known extensions are four characters long, so chopping by the new extension's length
    // removes whichever one is there: "a.spe" with CSV becomes "a" and then "a.csv", while "a.txt"
    // keeps its text and becomes "a.txt.spe".
    if (exportFormatOf(name))
        name.chop(extension.size());
    return name + extension;
}

QString replaceFileQuestion(const QString& path)
{
    return QStringLiteral("%1 already exists.\rDo you want to replace it?")
        .arg(QFileInfo(path).fileName());
}

QByteArray spectrumCsv(const CurveStore& store, const EnergyCalibration& calibration)
{
    // A store without real curves gives no count columns: every row then holds only the channel
    // and its energy.
    const int curves = store.HasRealCurves() ? store.count() : 0;
    QString header = QStringLiteral("channel,energy_keV");
    for (int i = 0; i < curves; ++i)
        header += QLatin1Char(',') + csvField(store.title(i));
    QByteArray out = header.toUtf8() + '\n';
    char buf[mcatext::MaxNumberChars];
    // Rows number channels from 1 to chanNum, as the calibration does, while counts are read at
    // point index k - 1; the energy keeps 10 significant digits.
    for (int k = 1; k <= store.chanNum; ++k) {
        out += QByteArray::number(k) + ',' + QByteArray::number(calibration.energyOf(k), 'g', 10);
        for (int i = 0; i < curves; ++i)
            out += ',' + QByteArray(buf, mcatext::writeCount(buf, store.y(i, k - 1)) - buf);
        out += '\n';
    }
    return out;
}

QByteArray spectrumSpe(const CurveStore& store, const EnergyCalibration& calibration, int curve)
{
    return writeSpe(speSpectrumOf(store, calibration, curve));
}

int curveForExport(const CurveStore& store, const QString& title)
{
    if (!store.HasRealCurves())
        return -1;
    // An empty title picks the last curve.
    if (title.isEmpty())
        return store.count() - 1;
    // Searching from the end means the last of several curves with the same title is the one
    // exported.
    for (int i = store.count() - 1; i >= 0; --i)
        if (store.title(i) == title)
            return i;
    return -1;
}

QString writeWholeFile(const QString& path, const QByteArray& bytes)
{
    // The size is checked before the file is opened, so an oversized export leaves any existing
    // file as it was.
    if (bytes.size() > MaxFileBytes)
        return tooLargeToWriteMessage();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failing
    // step returns its error text and leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace quarvel
