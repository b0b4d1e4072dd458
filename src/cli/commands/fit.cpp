// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// fit: the Gauss fit of one curve of a spectrum file, read as File/Open reads it.
#include "cli/cli.h"
#include "cli/cli_prompts.h"
#include "cli/loaded_file.h"

#include "analysis/mca_fit.h"
#include "base/clock.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_open.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quarvel::cli {

namespace {

QString fitUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli fit FILE --curve TITLE --from X1 --to X2 --peaks P1[,P2...]\n"
        "                       [--method step|lsq] [--max-time S] [--json]\n\n"
        "Fits Gaussian peaks on a flat baseline to the interval X1..X2 of one curve\n"
        "of a spectrum file. X1, X2 and the peak positions are in the file's\n"
        "representation: keV in energy representation, else channel numbers.\n\n"
        "  --curve TITLE  the curve to fit\n"
        "  --from X1, --to X2  ends of the interval\n"
        "  --peaks LIST   start positions, comma-separated, at most 20 (may be empty)\n"
        "  --method M     step (the step search, default) or lsq (least squares,\n"
        "                 with uncertainties)\n"
        "  --max-time S   time limit in whole seconds (default: the file's, else 5)\n"
        "  --json         one JSON object instead of the result text\n\n"
        "The interval lies within the spectrum and the peaks within the interval.\n"
        "A failed fit's JSON holds method, succeeded (false) and message only.\n\n"
        "Exit status: 0 done, 1 the file cannot be read, there is no such curve,\n"
        "the interval or a peak lies outside, or the fit gave no result,\n"
        "2 the command line is wrong.\n");
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// JSON has no NaN or infinity, so such values are written as null.
QJsonValue jsonNumber(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

// Writes the value under key and, only when an uncertainty exists, that uncertainty under key +
// "Error", e.g. "position" and "positionError".
void putValue(QJsonObject& o, const QString& key, const FittedValue& v)
{
    o.insert(key, jsonNumber(v.value));
    if (v.error)
        o.insert(key + QStringLiteral("Error"), jsonNumber(*v.error));
}

// Holds method, succeeded and message on failure; on success, the peaks, fit statistics and the
// noise, fano and baseline values with their errors when present.
QJsonObject outcomeObject(const FitOutcome& r)
{
    const QString method =
        r.method == FitAlgorithm::LeastSquares ? QStringLiteral("lsq") : QStringLiteral("step");
    // A failed fit has no values: a noise or baseline of 0 would read as a result.
    if (!r.succeeded)
        return {{QStringLiteral("method"), method},
                {QStringLiteral("succeeded"), false},
                {QStringLiteral("message"), r.text}};
    QJsonArray peaks;
    for (const FittedPeak& p : r.peaks) {
        QJsonObject peak;
        putValue(peak, QStringLiteral("position"), p.position);
        putValue(peak, QStringLiteral("amplitude"), p.amplitude);
        peak.insert(QStringLiteral("sigma"), jsonNumber(p.sigma));
        peaks.append(peak);
    }
    QJsonObject o{
        {QStringLiteral("method"), method},
        {QStringLiteral("succeeded"), true},
        {QStringLiteral("peaks"), peaks},
        {QStringLiteral("chi2PerDof"), r.chi2PerDof ? jsonNumber(*r.chi2PerDof) : QJsonValue()},
        {QStringLiteral("passes"), r.passes},
        {QStringLiteral("seconds"), r.seconds},
        {QStringLiteral("comment"), r.text},
    };
    putValue(o, QStringLiteral("noise"), r.noise);
    putValue(o, QStringLiteral("fano"), r.fano);
    putValue(o, QStringLiteral("baseline"), r.baseline);
    return o;
}

// Parses and checks the options, loads the file, finds the curve, turns the interval and peak
// positions into point indices, refuses anything outside the spectrum, then runs the Gauss fit
// with the file's settings.
int fit(const QStringList& arguments, Streams& io)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption curve(QStringLiteral("curve"), {}, QStringLiteral("title"));
    const QCommandLineOption from(QStringLiteral("from"), {}, QStringLiteral("x1"));
    const QCommandLineOption to(QStringLiteral("to"), {}, QStringLiteral("x2"));
    const QCommandLineOption peaks(QStringLiteral("peaks"), {}, QStringLiteral("list"));
    const QCommandLineOption method(QStringLiteral("method"), {}, QStringLiteral("m"));
    const QCommandLineOption maxTime(QStringLiteral("max-time"), {}, QStringLiteral("s"));
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({help, curve, from, to, peaks, method, maxTime, json});
    const auto fail = [&](const QString& why) {
        io.err << QStringLiteral("quarvel-cli fit: ") << why << '\n'
               << QStringLiteral("Try 'quarvel-cli fit --help'.\n");
        return ExitUsage;
    };
    // The command name stands in for the program name, which QCommandLineParser drops from the
    // front of the list.
    if (!parser.parse(QStringList{QStringLiteral("fit")} + arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        io.out << fitUsage();
        return ExitOk;
    }
    const QStringList files = parser.positionalArguments();
    // files.at(1) is read only when there are two or more positionals; for none, the ternary picks
    // the other message.
    if (files.size() != 1)
        return fail(files.isEmpty() ? QStringLiteral("FILE is required")
                                    : QStringLiteral("unexpected argument '%1'").arg(files.at(1)));
    // names().first() gives the option's name, so a missing --from reports "--from is required".
    for (const QCommandLineOption* o : {&curve, &from, &to, &peaks})
        if (!parser.isSet(*o))
            return fail(QStringLiteral("--%1 is required").arg(o->names().first()));
    const std::optional<double> x1 = number(parser.value(from));
    const std::optional<double> x2 = number(parser.value(to));
    if (!x1 || !x2)
        return fail(QStringLiteral("--from and --to are numbers"));
    std::vector<double> positions;
    // SkipEmptyParts lets an empty --peaks give no start positions and turns "1,,2" into two
    // positions, 1 and 2.
    for (const QString& p : parser.value(peaks).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<double> v = number(p);
        if (!v)
            return fail(QStringLiteral("peak position '%1' is not a number").arg(p));
        positions.push_back(*v);
    }
    // The limit is checked after parsing, so a list holding a non-number reports that number
    // before its length.
    if (positions.size() > std::size_t(MaxFitPeaks))
        return fail(QStringLiteral("at most %1 peaks").arg(MaxFitPeaks));
    FitAlgorithm algorithm = FitAlgorithm::StepSearch;
    if (parser.isSet(method)) {
        const QString m = parser.value(method);
        if (m == QStringLiteral("lsq"))
            algorithm = FitAlgorithm::LeastSquares;
        else if (m != QStringLiteral("step"))
            return fail(QStringLiteral("--method is step or lsq, not '%1'").arg(m));
    }
    // Stays empty unless --max-time is given; 0 passes the check, negative or non-integer text
    // fails.
    std::optional<int> seconds;
    if (parser.isSet(maxTime)) {
        bool ok = false;
        seconds = parser.value(maxTime).toInt(&ok);
        if (!ok || *seconds < 0)
            return fail(
                QStringLiteral("--max-time is whole seconds, not '%1'").arg(parser.value(maxTime)));
    }

    const QString path = files.first();
    LoadedFile loaded(io.err);
    // loadFile returns an exit status only on failure, after it has written its own message to
    // stderr.
    if (const auto failed = loadFile(QStringLiteral("fit"), path, 1024, loaded, io.err))
        return *failed;
    Settings& settings = loaded.settings;
    EnergyCalibration& calibration = loaded.calibration;
    CurveStore& store = loaded.store;
    const OpenOutcome& opened = loaded.outcome;
    int source = -1;
    // Picks the first curve whose title matches exactly; a store with no real curves yields no
    // match.
    for (int i = 0; store.HasRealCurves() && i < store.count() && source < 0; ++i)
        if (store.title(i) == parser.value(curve))
            source = i;
    if (source < 0) {
        io.err << QStringLiteral("quarvel-cli fit: %1 has no curve titled '%2'\n")
                      .arg(path, parser.value(curve));
        return ExitFailed;
    }
    // The fit works on the active curve with the file's representation, so both are set before the
    // engine is built.
    store.activeCurve = source;
    calibration.calAsE = opened.calAsE;

    // Nobody is there to close preview messages.
    settings.ShowPreview = false;
    settings.FitMethod = algorithm;
    if (seconds)
        settings.MaxFitT = *seconds;
    // x values of the file's representation to point indices.
    const auto index = [&](double x) {
        // In energy representation, keV go through channelOf; otherwise x already is a channel
        // number. Subtracting 1 turns channel number 1 into point index 0.
        return (opened.calAsE ? calibration.channelOf(x) : x) - 1.0;
    };
    const int lastIndex = static_cast<int>(store.curve(source).y.size()) - 1;
    const auto xText = [](double x) { return QString::number(x, 'g', 10); };
    const auto refuse = [&](const QString& why) {
        io.err << QStringLiteral("quarvel-cli fit: ") << why << '\n';
        return ExitFailed;
    };
    // Typed ends rarely hit a channel's x exactly; a millionth of a channel is the same channel.
    constexpr double Slack = 1e-6;
    const double i1 = index(*x1);
    const double i2 = index(*x2);
    const double lo = std::min(i1, i2);
    const double hi = std::max(i1, i2);
    // With 1024 points lastIndex is 1023: --to 1024 gives index 1023 and passes, while 1025 gives
    // 1024 and is refused.
    if (lo < -Slack || hi > lastIndex + Slack) {
        // The spectrum's ends in the user's units, channel 1 and channel lastIndex + 1, named in
        // the message.
        const double xFirst = opened.calAsE ? calibration.energyOf(1) : 1.0;
        const double xLast = opened.calAsE ? calibration.energyOf(lastIndex + 1) : lastIndex + 1.0;
        const QString unit = opened.calAsE ? QStringLiteral(" keV") : QString();
        // Tells an interval wholly below or wholly above the spectrum apart from one that only
        // overhangs an end.
        const QString where = hi < -Slack ? QStringLiteral("lies below the spectrum")
                              : lo > lastIndex + Slack
                                  ? QStringLiteral("lies above the spectrum")
                                  : QStringLiteral("reaches beyond the spectrum");
        return refuse(QStringLiteral("the interval %1 to %2%3 %4, which spans %5 to %6%3")
                          .arg(xText(*x1), xText(*x2), unit, where, xText(xFirst), xText(xLast)));
    }
    FitRequest request;
    // Rounds outward except within Slack: lo = 9.9999995 floors to 10, not 9, and hi = 20.3 ceils
    // to 21; the clamp keeps both ends inside 0..lastIndex.
    request.first = static_cast<int>(std::clamp(std::floor(lo + Slack), 0.0, double(lastIndex)));
    request.last = static_cast<int>(std::clamp(std::ceil(hi - Slack), 0.0, double(lastIndex)));
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const double i = index(positions[k]);
        // A peak counts as inside when it lies within Slack of the interval; it is then clamped so
        // the start position never falls outside lo..hi.
        if (i < lo - Slack || i > hi + Slack)
            return refuse(QStringLiteral("the peak at %1 lies outside the interval %2 to %3")
                              .arg(xText(positions[k]), xText(std::min(*x1, *x2)),
                                   xText(std::max(*x1, *x2))));
        request.startPositions.push_back(std::clamp(i, lo, hi));
    }

    DetectorModel model;
    SystemClock clock;
    // The engine uses the prompts that LoadedFile built over stderr, so its messages reach stderr.
    FitEngine engine(store, calibration, settings, model, clock, loaded.prompts);
    const FitOutcome outcome = engine.GaussFit(request);
    // JSON is printed for failed fits too, but the text output writes nothing to stdout when the
    // fit failed.
    if (parser.isSet(json))
        io.out << QString::fromUtf8(
                      QJsonDocument(outcomeObject(outcome)).toJson(QJsonDocument::Compact))
               << '\n';
    else if (outcome.succeeded)
        io.out << outcome.text << '\n';
    // A failed fit exits 1 in both output modes.
    return outcome.succeeded ? ExitOk : ExitFailed;
}

} // namespace

Command fitCommand()
{
    return {QStringLiteral("fit"),
            QStringLiteral("fit Gaussian peaks to a curve of a spectrum file"), fit};
}

} // namespace quarvel::cli
