// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// info and convert: a spectrum file read by the very reader File/Open uses,
// into an empty store with the default settings.
#include "cli/cli.h"
#include "cli/cli_prompts.h"
#include "cli/loaded_file.h"

#include "spectra/curve_store.h"
#include "spectra/mca_text.h"
#include "spectra/measurement_notes.h"
#include "spectra/spectrum_export.h"
#include "spectra/spectrum_open.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <optional>

namespace quarvel::cli {

namespace {

// Implements info and convert. Both share parse for their options and loadFile for reading the
// input into a LoadedFile. info prints a text summary, or with --json the compact JSON built by
// infoObject. convert chooses a writer by OUT's extension: saveSpectrumFile for .mca, spectrumCsv
// for .csv and spectrumSpe for .spe. It checks the extension before reading IN, so a wrong OUT
// fails without a read. AllowedChannels holds the only values --channels accepts.
constexpr std::array<int, 5> AllowedChannels = {256, 512, 1024, 2048, 4096};

QString infoUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli info FILE [--channels N] [--json]\n\n"
        "Reads a spectrum file (.mca in either layout, or two-column text) as\n"
        "File/Open does into an empty table and prints what it holds.\n\n"
        "  --channels N  channels of two-column text (256 to 4096, default 1024)\n"
        "  --json        one JSON object: layout, channels, calAsE, calibration,\n"
        "                axes and curves with their counts, realTime, liveTime\n"
        "                (seconds) and inputRate (counts per second of live time),\n"
        "                and warnings: what the reader changed to take the file.\n"
        "Warnings go to standard error as well.\n\n"
        "Exit status: 0 done, 1 the file cannot be read or is corrupted,\n"
        "2 the command line is wrong.\n");
}

QString convertUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli convert IN OUT [--channels N] [--curve TITLE]\n\n"
        "Reads IN as File/Open does and writes OUT, chosen by its extension:\n"
        "  .mca  the current spectrum file layout\n"
        "  .csv  channel,energy_keV and one column per curve\n"
        "  .spe  IAEA SPE: one curve with its times and energy calibration\n\n"
        "  --channels N   channels of two-column text (256 to 4096, default 1024)\n"
        "  --curve TITLE  the curve an .spe file holds (default: the last one)\n\n"
        "Exit status: 0 done, 1 IN cannot be read or is corrupted or OUT cannot be\n"
        "written, 2 the command line is wrong.\n");
}

// Ascii leaves the switch and reaches the final return, so it is named "ascii" there, as is any
// value the switch does not list.
QString layoutName(SpectrumLayout layout)
{
    switch (layout) {
    case SpectrumLayout::Mc2:
        return QStringLiteral("mc2");
    case SpectrumLayout::Mca:
        return QStringLiteral("mca");
    case SpectrumLayout::Spe:
        return QStringLiteral("spe");
    case SpectrumLayout::Ascii:
        break;
    }
    return QStringLiteral("ascii");
}

// Holds the parsed command line. channels stays 1024 unless --channels is given, curve stays empty
// for info, and json stays false for convert.
struct Parsed {
    QStringList files;
    QString curve;
    int channels = 1024;
    bool json = false;
};

// Parses the common options; returns an exit status when the command is done.
std::optional<int> parse(const QString& command, const QStringList& arguments, int fileCount,
                         bool allowJson, Streams& io, Parsed& parsed)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption channels(QStringLiteral("channels"), {}, QStringLiteral("n"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption curve(QStringLiteral("curve"), {}, QStringLiteral("title"));
    // Only one of --json and --curve is registered, so info rejects --curve and convert rejects
    // --json as unknown options.
    parser.addOptions({help, channels});
    parser.addOption(allowJson ? json : curve);
    auto fail = [&](const QString& why) {
        io.err << QStringLiteral("quarvel-cli ") << command << QStringLiteral(": ") << why << '\n'
               << QStringLiteral("Try 'quarvel-cli ") << command << QStringLiteral(" --help'.\n");
        return ExitUsage;
    };
    // The command name is put in front because the parser treats the first element as the program
    // name.
    if (!parser.parse(QStringList{command} + arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        io.out << (allowJson ? infoUsage() : convertUsage());
        return ExitOk;
    }
    parsed.files = parser.positionalArguments();
    // fileCount is 1 for info and 2 for convert; too few files gives the message for that command,
    // and too many names the first extra file.
    if (parsed.files.size() < fileCount)
        return fail(fileCount == 1 ? QStringLiteral("FILE is required")
                                   : QStringLiteral("IN and OUT are required"));
    if (parsed.files.size() > fileCount)
        return fail(QStringLiteral("unexpected argument '%1'").arg(parsed.files.at(fileCount)));
    if (parser.isSet(channels)) {
        bool ok = false;
        parsed.channels = parser.value(channels).toInt(&ok);
        // toInt must succeed and the value must appear in AllowedChannels. For example, "2000"
        // parses but is not listed, so it fails with the text quoted as typed.
        if (!ok || std::find(AllowedChannels.begin(), AllowedChannels.end(), parsed.channels) ==
                       AllowedChannels.end())
            return fail(QStringLiteral("--channels is 256, 512, 1024, 2048 or 4096, not '%1'")
                            .arg(parser.value(channels)));
    }
    parsed.json = allowJson && parser.isSet(json);
    if (!allowJson)
        parsed.curve = parser.value(curve);
    // nullopt tells the caller to go on; any other value is an exit status the caller returns at
    // once.
    return std::nullopt;
}

// writeCount returns a pointer just past the last character it wrote, so the length is that
// pointer minus buf. Totals are thus formatted by the same routine the mcatext code uses for
// counts.
QString countText(double value)
{
    char buf[mcatext::MaxNumberChars];
    return QString::fromLatin1(buf, mcatext::writeCount(buf, value) - buf);
}

// Reads slot n of a curve through toInt, for the JSON fields that hold whole numbers.
int slotInt(const CurveStore& store, int curve, int n)
{
    return store.slot(curve, n).toInt();
}

QJsonObject infoObject(const LoadedFile& l)
{
    const CurveStore& store = l.store;
    const EnergyCalibration& cal = l.calibration;
    const FileAxes& axes = l.outcome.axes;
    QJsonArray curves;
    // When HasRealCurves is false, the curves array stays empty whatever count() returns; info's
    // text output applies the same rule.
    if (store.HasRealCurves()) {
        for (int i = 0; i < store.count(); ++i) {
            QJsonArray counts;
            for (double y : store.curve(i).y)
                counts.append(y);
            // CurveTimes supplies the real and live time in seconds; inputRate is derived from
            // them by CurveTimes itself.
            const CurveTimes times = curveTimes(store, i);
            curves.append(QJsonObject{
                {QStringLiteral("title"), store.title(i)},
                {QStringLiteral("comment"), store.slot(i, Comment)},
                {QStringLiteral("tElapsed"), slotInt(store, i, TElapsed)},
                {QStringLiteral("tFull"), slotInt(store, i, TFull)},
                {QStringLiteral("color"), slotInt(store, i, ColorIdx)},
                {QStringLiteral("line"), slotInt(store, i, LineIdx)},
                {QStringLiteral("width"), slotInt(store, i, WidthIdx)},
                {QStringLiteral("symbol"), slotInt(store, i, SymbolIdx)},
                {QStringLiteral("size"), slotInt(store, i, SizeIdx)},
                {QStringLiteral("realTime"), times.realTime},
                {QStringLiteral("liveTime"), times.liveTime},
                {QStringLiteral("inputRate"), times.inputRate()},
                {QStringLiteral("counts"), counts},
            });
        }
    }
    // These top-level keys are the ones the usage text of --json promises.
    return {
        {QStringLiteral("layout"), layoutName(l.layout)},
        {QStringLiteral("channels"), store.chanNum},
        {QStringLiteral("calAsE"), l.outcome.calAsE},
        {QStringLiteral("calibration"), QJsonObject{{QStringLiteral("n1"), cal.n1},
                                                    {QStringLiteral("n2"), cal.n2},
                                                    {QStringLiteral("E1"), cal.E1},
                                                    {QStringLiteral("E2"), cal.E2}}},
        {QStringLiteral("axes"), QJsonObject{{QStringLiteral("xmin"), axes.xmin},
                                             {QStringLiteral("xmax"), axes.xmax},
                                             {QStringLiteral("ymin"), axes.ymin},
                                             {QStringLiteral("ymax"), axes.ymax},
                                             {QStringLiteral("log"), axes.log}}},
        {QStringLiteral("curves"), curves},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(l.warnings)},
    };
}

int info(const QStringList& arguments, Streams& io)
{
    Parsed p;
    if (const auto done = parse(QStringLiteral("info"), arguments, 1, true, io, p))
        return *done;
    // LoadedFile is given the error stream, which the usage text names as the place warnings also
    // go.
    LoadedFile loaded(io.err);
    // loadFile returns an exit status when IN cannot be read or is corrupted; info returns that
    // status unchanged.
    if (const auto failed =
            loadFile(QStringLiteral("info"), p.files[0], p.channels, loaded, io.err))
        return *failed;
    const QJsonObject object = infoObject(loaded);
    if (p.json) {
        io.out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
        return ExitOk;
    }
    const CurveStore& store = loaded.store;
    const EnergyCalibration& cal = loaded.calibration;
    // The calibration is printed as two points, channel n1 at E1 keV and channel n2 at E2 keV.
    io.out << QStringLiteral("layout: ") << layoutName(loaded.layout) << '\n'
           << QStringLiteral("channels: ") << store.chanNum << '\n'
           << QStringLiteral("representation: ")
           << (loaded.outcome.calAsE ? QStringLiteral("energy") : QStringLiteral("channels"))
           << '\n'
           << QStringLiteral("calibration: channel %1 = %2 keV, channel %3 = %4 keV\n")
                  .arg(cal.n1)
                  .arg(cal.E1)
                  .arg(cal.n2)
                  .arg(cal.E2);
    const int curves = store.HasRealCurves() ? store.count() : 0;
    io.out << QStringLiteral("curves: ") << curves << '\n';
    for (int i = 0; i < curves; ++i) {
        // The total adds the counts of every channel of the curve, so a curve with counts 3, 0 and
        // 5 shows "total 8" in countText's format.
        double sum = 0;
        for (double y : store.curve(i).y)
            sum += y;
        io.out << "  " << store.title(i) << '\t' << store.slot(i, Comment) << '\t'
               << QStringLiteral("total ") << countText(sum) << '\n';
    }
    return ExitOk;
}

int convert(const QStringList& arguments, Streams& io)
{
    Parsed p;
    if (const auto done = parse(QStringLiteral("convert"), arguments, 2, false, io, p))
        return *done;
    // The suffix is lowercased so that "OUT.MCA" counts as .mca. The .mca case is checked apart
    // from exportFormatOf, because only an empty format leads to the .mca branch below.
    const QString suffix = QFileInfo(p.files[1]).suffix().toLower();
    const std::optional<ExportFormat> format = exportFormatOf(p.files[1]);
    if (suffix != QStringLiteral("mca") && !format) {
        io.err << QStringLiteral("quarvel-cli convert: OUT ends in .mca, .csv or .spe, not '%1'\n")
                      .arg(p.files[1])
               << QStringLiteral("Try 'quarvel-cli convert --help'.\n");
        return ExitUsage;
    }
    LoadedFile loaded(io.err);
    if (const auto failed =
            loadFile(QStringLiteral("convert"), p.files[0], p.channels, loaded, io.err))
        return *failed;

    QString error;
    // After the extension check, an empty format can only mean .mca, which is written in the
    // current layout through documentFromStore.
    if (!format) {
        error = saveSpectrumFile(p.files[1], documentFromStore(loaded.store, loaded.calibration,
                                                               loaded.settings, loaded.outcome.axes,
                                                               StoreCounts::Lent));
    } else if (*format == ExportFormat::Csv) {
        error = writeWholeFile(p.files[1], spectrumCsv(loaded.store, loaded.calibration));
    } else {
        // A negative result means no matching curve. With an empty p.curve the choice is left to
        // curveForExport, which per the usage text takes the last curve.
        const int curve = curveForExport(loaded.store, p.curve);
        if (curve < 0) {
            io.err
                << (p.curve.isEmpty()
                        ? QStringLiteral("quarvel-cli convert: %1 holds no curve\n").arg(p.files[0])
                        : QStringLiteral("quarvel-cli convert: %1 holds no curve titled '%2'\n")
                              .arg(p.files[0], p.curve));
            return ExitFailed;
        }
        error = writeWholeFile(p.files[1], spectrumSpe(loaded.store, loaded.calibration, curve));
    }
    // Each of the three writers reports failure as a non-empty message, so one check covers them
    // all.
    if (!error.isEmpty()) {
        io.err
            << QStringLiteral("quarvel-cli convert: cannot write %1: %2\n").arg(p.files[1], error);
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

Command infoCommand()
{
    return {QStringLiteral("info"), QStringLiteral("read a spectrum file and show what it holds"),
            info};
}

Command convertCommand()
{
    return {QStringLiteral("convert"),
            QStringLiteral("read a spectrum file and write it as .mca, .csv or .spe"), convert};
}

} // namespace quarvel::cli
