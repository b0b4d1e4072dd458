// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// peaks and identify: the peak search and the element identification of one
// curve of a spectrum file, read as File/Open reads it.
#include "cli/cli.h"
#include "cli/cli_prompts.h"
#include "cli/loaded_file.h"

#include "peaks/element_identification.h"
#include "peaks/peak_search.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_open.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>
#include <variant>

namespace quarvel::cli {

namespace {

// Bounds for --significance, checked in parse and named in its error message.
constexpr double MinSignificance = 0.5;
constexpr double MaxSignificance = 100.0;

// Printed to stdout for peaks --help.
QString peaksUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli peaks FILE [--curve TITLE] [--significance S] [--json]\n\n"
        "Finds the peaks of one curve of a spectrum file: position, FWHM, net area,\n"
        "the continuum under the peak (SNIP) and the significance, with the lines\n"
        "that fall within each peak's width. Lines closer than about one FWHM are\n"
        "resolved by a least-squares fit with the widths measured on the spectrum.\n"
        "Positions and widths are in keV when the file is in energy representation,\n"
        "else in channel numbers and channels; areas in counts.\n\n"
        "  --curve TITLE     the curve (default: the file's first)\n"
        "  --significance S  the least net area of a peak in standard deviations of\n"
        "                    its Poisson noise, 0.5 to 100 (default 3)\n"
        "  --json            one JSON object: peaks [position, positionError, fwhm,\n"
        "                    area, areaError, background, significance, lines\n"
        "                    [element, line, energy]], unexplained [position,\n"
        "                    positionError, area, areaError, significance]\n\n"
        "Exit status: 0 done, 1 the file cannot be read or there is no such curve,\n"
        "2 the command line is wrong.\n");
}

// Printed to stdout for identify --help.
QString identifyUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli identify FILE [--curve TITLE] [--json]\n\n"
        "Names the elements whose K and L lines explain the peaks of one curve of a\n"
        "spectrum file in energy representation. Sum peaks of two strong lines and\n"
        "silicon escape peaks (1.74 keV below a line) are considered before an\n"
        "element; each element has a score from 0 to 1 and the lines that support\n"
        "it. Peaks nothing explains are listed as unexplained.\n\n"
        "  --curve TITLE  the curve (default: the file's first)\n"
        "  --json         one JSON object: elements [symbol, Z, score, lines [line,\n"
        "                 energy, area, areaError]], unexplained [position,\n"
        "                 positionError, area, areaError, significance]\n\n"
        "Exit status: 0 done, 1 the file cannot be read, there is no such curve or\n"
        "the file is not in energy representation, 2 the command line is wrong.\n");
}

// A copy of the curve's counts with the scale that maps point indices to the printed units; the
// scale stays default-constructed unless the calibration qualifies.
struct LoadedCurve {
    std::vector<double> counts;
    SpectrumScale scale;
};

// The curve as the search needs it, or the exit status after a message.
std::variant<LoadedCurve, int> loadCurve(const QString& command, const QString& path,
                                         const std::optional<QString>& title, Streams& io)
{
    const QString prefix = QStringLiteral("quarvel-cli %1: ").arg(command);
    LoadedFile loaded(io.err);
    if (const auto failed = loadFile(command, path, 1024, loaded, io.err))
        return *failed;
    const CurveStore& store = loaded.store;
    const EnergyCalibration& calibration = loaded.calibration;
    const OpenOutcome& opened = loaded.outcome;
    int source = -1;
    // Without a title the first curve ends the search; with one, the first curve titled exactly
    // so.
    for (int i = 0; store.HasRealCurves() && i < store.count() && source < 0; ++i)
        if (!title || store.title(i) == *title)
            source = i;
    // The message differs for a missing title and for a file with no curve at all; both exit with
    // 1.
    if (source < 0) {
        if (title)
            io.err << prefix << QStringLiteral("%1 has no curve titled '%2'\n").arg(path, *title);
        else
            io.err << prefix << QStringLiteral("%1 holds no curve\n").arg(path);
        return ExitFailed;
    }
    LoadedCurve c;
    c.counts = store.curve(source).y;
    // Point index i is channel number i + 1.
    if (opened.calAsE && !opened.calibrationRefused && calibration.isRisingLine())
        c.scale = {true, calibration.energyOf(1.0), calibration.slope()};
    return c;
}

// Non-finite numbers become null, because JSON cannot carry NaN or infinity.
QJsonValue jsonNumber(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

// id.unexplained holds indices into found.peaks, so each entry reads its values from the peak
// found at that index.
QJsonArray unexplainedJson(const PeakSearchResult& found, const Identification& id)
{
    QJsonArray out;
    for (const int i : id.unexplained) {
        const FoundPeak& p = found.peaks[static_cast<std::size_t>(i)];
        out.append(QJsonObject{{QStringLiteral("position"), jsonNumber(p.position)},
                               {QStringLiteral("positionError"), jsonNumber(p.positionError)},
                               {QStringLiteral("area"), jsonNumber(p.area)},
                               {QStringLiteral("areaError"), jsonNumber(p.areaError)},
                               {QStringLiteral("significance"), jsonNumber(p.significance)}});
    }
    return out;
}

// Fixed-point text with the given number of decimals, e.g. number(1234.5, 0) gives "1234" or
// "1235" as QString::number rounds it.
QString number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// Decimals for positions: keV to the eV, channel numbers to a hundredth.
int positionDecimals(const SpectrumScale& s)
{
    return s.calibrated ? 3 : 2;
}

// Each entry ends in ';' and the last is chopped, giving e.g. "Unexplained: 6.400 keV (120
// counts); 7.060 keV (30 counts)"; no unexplained peaks give an empty string.
QString unexplainedText(const PeakSearchResult& found, const Identification& id)
{
    if (id.unexplained.empty())
        return {};
    const QString unit = found.scale.calibrated ? QStringLiteral(" keV") : QString();
    QString text = QStringLiteral("Unexplained:");
    for (const int i : id.unexplained) {
        const FoundPeak& p = found.peaks[static_cast<std::size_t>(i)];
        text +=
            QStringLiteral(" %1%2 (%3 counts);")
                .arg(number(p.position, positionDecimals(found.scale)), unit, number(p.area, 0));
    }
    text.chop(1);
    return text + QLatin1Char('\n');
}

// significance starts at 3.0, the default the peaks usage names; curve stays empty to mean the
// file's first curve.
struct Parsed {
    QString file;
    std::optional<QString> curve;
    double significance = 3.0;
    bool json = false;
};

// The command line of both commands, or the exit status.
std::variant<Parsed, int> parse(const QString& command, const QStringList& arguments,
                                bool withSignificance, const QString& usage, Streams& io)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption curve(QStringLiteral("curve"), {}, QStringLiteral("title"));
    const QCommandLineOption significance(QStringLiteral("significance"), {}, QStringLiteral("s"));
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({help, curve, json});
    if (withSignificance)
        parser.addOption(significance);
    const auto fail = [&](const QString& why) {
        io.err << QStringLiteral("quarvel-cli %1: ").arg(command) << why << '\n'
               << QStringLiteral("Try 'quarvel-cli %1 --help'.\n").arg(command);
        return ExitUsage;
    };
    // The command name takes the place of the program name, which QCommandLineParser drops from
    // the front.
    if (!parser.parse(QStringList{command} + arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        io.out << usage;
        return ExitOk;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return fail(files.isEmpty() ? QStringLiteral("FILE is required")
                                    : QStringLiteral("unexpected argument '%1'").arg(files.at(1)));
    Parsed p;
    p.file = files.first();
    if (parser.isSet(curve))
        p.curve = parser.value(curve);
    p.json = parser.isSet(json);
    if (withSignificance && parser.isSet(significance)) {
        bool ok = false;
        const double s = parser.value(significance).trimmed().toDouble(&ok);
        // "0.4", "101" and "nan" are refused, while "3" and " 0.5 " pass, since the text is
        // trimmed first.
        if (!ok || !std::isfinite(s) || s < MinSignificance || s > MaxSignificance)
            return fail(QStringLiteral("--significance is a number from %1 to %2, not '%3'")
                            .arg(MinSignificance)
                            .arg(MaxSignificance)
                            .arg(parser.value(significance)));
        p.significance = s;
    }
    return p;
}

// Parses, loads the curve, runs the peak search with the chosen significance, and prints every
// peak plus the peaks the identification cannot explain.
int peaks(const QStringList& arguments, Streams& io)
{
    const auto parsed = parse(QStringLiteral("peaks"), arguments, true, peaksUsage(), io);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const Parsed& p = std::get<Parsed>(parsed);
    const auto loaded = loadCurve(QStringLiteral("peaks"), p.file, p.curve, io);
    if (const int* status = std::get_if<int>(&loaded))
        return *status;
    const LoadedCurve& curve = std::get<LoadedCurve>(loaded);
    PeakSearchOptions options;
    options.significance = p.significance;
    options.scale = curve.scale;
    const PeakSearchResult found = FindPeaks(curve.counts, options);
    // The identification is run only to list the unexplained peaks after the peak table.
    const Identification id = IdentifyElements(found);
    if (p.json) {
        QJsonArray list;
        for (const FoundPeak& f : found.peaks) {
            QJsonArray lines;
            for (const CandidateLine& l : f.lines)
                lines.append(QJsonObject{{QStringLiteral("element"), l.element},
                                         {QStringLiteral("line"), l.line},
                                         {QStringLiteral("energy"), jsonNumber(l.energy)}});
            list.append(QJsonObject{{QStringLiteral("position"), jsonNumber(f.position)},
                                    {QStringLiteral("positionError"), jsonNumber(f.positionError)},
                                    {QStringLiteral("fwhm"), jsonNumber(f.fwhm)},
                                    {QStringLiteral("area"), jsonNumber(f.area)},
                                    {QStringLiteral("areaError"), jsonNumber(f.areaError)},
                                    {QStringLiteral("background"), jsonNumber(f.background)},
                                    {QStringLiteral("significance"), jsonNumber(f.significance)},
                                    {QStringLiteral("lines"), lines}});
        }
        const QJsonObject o{{QStringLiteral("peaks"), list},
                            {QStringLiteral("unexplained"), unexplainedJson(found, id)}};
        io.out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
        return ExitOk;
    }
    // Three decimals for keV and two for channels apply to positions, errors and FWHM alike.
    const int d = positionDecimals(found.scale);
    io.out << (found.scale.calibrated ? QStringLiteral("Position/keV") : QStringLiteral("Channel"))
           << QStringLiteral("\tFWHM\tArea\tBackground\tSignificance\tLines\n");
    for (const FoundPeak& f : found.peaks) {
        QStringList lines;
        for (const CandidateLine& l : f.lines)
            lines << l.label();
        // Areas and background are printed without decimals and significance with one; the
        // candidate lines are joined with commas.
        io.out << number(f.position, d) << QStringLiteral(" ± ") << number(f.positionError, d)
               << '\t' << number(f.fwhm, d) << '\t' << number(f.area, 0) << QStringLiteral(" ± ")
               << number(f.areaError, 0) << '\t' << number(f.background, 0) << '\t'
               << number(f.significance, 1) << '\t' << lines.join(QStringLiteral(", ")) << '\n';
    }
    io.out << unexplainedText(found, id);
    return ExitOk;
}

// Needs a calibrated scale, since elements are matched by energy; it then searches with the
// default significance and prints each element with its supporting lines.
int identify(const QStringList& arguments, Streams& io)
{
    const auto parsed = parse(QStringLiteral("identify"), arguments, false, identifyUsage(), io);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const Parsed& p = std::get<Parsed>(parsed);
    const auto loaded = loadCurve(QStringLiteral("identify"), p.file, p.curve, io);
    if (const int* status = std::get_if<int>(&loaded))
        return *status;
    const LoadedCurve& curve = std::get<LoadedCurve>(loaded);
    // Also refuses files whose energy calibration was refused or does not rise, since loadCurve
    // leaves those uncalibrated too.
    if (!curve.scale.calibrated) {
        io.err << QStringLiteral("quarvel-cli identify: %1 is not in energy representation; "
                                 "elements are known by their energies\n")
                      .arg(p.file);
        return ExitFailed;
    }
    // No --significance exists here, so the search runs with the options' own default
    // significance.
    PeakSearchOptions options;
    options.scale = curve.scale;
    const PeakSearchResult found = FindPeaks(curve.counts, options);
    const Identification id = IdentifyElements(found);
    if (p.json) {
        QJsonArray elements;
        for (const IdentifiedElement& e : id.elements) {
            QJsonArray lines;
            for (const SupportingLine& l : e.lines)
                lines.append(QJsonObject{{QStringLiteral("line"), l.line},
                                         {QStringLiteral("energy"), jsonNumber(l.energy)},
                                         {QStringLiteral("area"), jsonNumber(l.area)},
                                         {QStringLiteral("areaError"), jsonNumber(l.areaError)}});
            elements.append(QJsonObject{{QStringLiteral("symbol"), e.symbol},
                                        {QStringLiteral("Z"), e.Z},
                                        {QStringLiteral("score"), jsonNumber(e.score)},
                                        {QStringLiteral("lines"), lines}});
        }
        const QJsonObject o{{QStringLiteral("elements"), elements},
                            {QStringLiteral("unexplained"), unexplainedJson(found, id)}};
        io.out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
        return ExitOk;
    }
    // The unexplained peaks are still listed after this line.
    if (id.elements.empty())
        io.out << QStringLiteral("No element found.\n");
    for (const IdentifiedElement& e : id.elements) {
        // The symbol and name are filled in by one arg call, then Z, then the score with two
        // decimals.
        io.out << QStringLiteral("%1 (%2, Z %3), score %4:")
                      .arg(e.symbol, e.name)
                      .arg(e.Z)
                      .arg(number(e.score, 2));
        QStringList lines;
        for (const SupportingLine& l : e.lines)
            lines << QStringLiteral(" %1 %2 keV %3 ± %4 counts")
                         .arg(l.line, number(l.energy, 3), number(l.area, 0),
                              number(l.areaError, 0));
        // Each supporting line starts with a space, so joining with ';' reads "score 0.95: Kα
        // 6.404 keV 120 ± 11 counts; Kβ ...".
        io.out << lines.join(QLatin1Char(';')) << '\n';
    }
    io.out << unexplainedText(found, id);
    return ExitOk;
}

} // namespace

// Both peak commands live in this file and are listed separately in the command table.
Command peaksCommand()
{
    return {QStringLiteral("peaks"), QStringLiteral("find the peaks of a curve of a spectrum file"),
            peaks};
}

Command identifyCommand()
{
    return {QStringLiteral("identify"),
            QStringLiteral("name the elements behind the peaks of a spectrum file"), identify};
}

} // namespace quarvel::cli
