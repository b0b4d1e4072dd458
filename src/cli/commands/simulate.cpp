// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "detector/sim_sources.h"
#include "detector/stream_recorder.h"

#include <QCommandLineParser>
#include <QSaveFile>

#include <cmath>

namespace quarvel::cli {

namespace {

// Turns the options of the simulate command into a SimulatorConfig, a duration in milliseconds and
// a StreamMode. recordSimulatedStream then writes the detector's bytes into a QSaveFile, which is
// committed only when recording succeeds. Every option except --out has a default, and each value,
// including a default, passes the same range check. Command-line errors return ExitUsage before
// the output file is opened; open, record or commit failures return ExitFailed. simulateUsage is
// the text printed for --help.
QString simulateUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli simulate --out FILE [--source fe55|brass|am241] [--rate CPS]\n"
        "                            [--seconds S] [--seed N] [--mode spectrum|pulse]\n"
        "                            [--firmware N]\n\n"
        "Writes the bytes the simulated detector streams during S seconds of its own\n"
        "clock after the start command, computed as fast as the machine allows.\n"
        "CPS is the rate of photons reaching the detector; dead time lets fewer through.\n"
        "Defaults: fe55, 1500 photons/s, 10 s, seed 1, spectrum, firmware 3.\n");
}

int simulate(const QStringList& arguments, Streams& io)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    // Because the options are given default values, parser.value returns the default when an
    // option is absent.
    const QCommandLineOption source(QStringLiteral("source"), {}, QStringLiteral("name"),
                                    QStringLiteral("fe55"));
    const QCommandLineOption rate(QStringLiteral("rate"), {}, QStringLiteral("cps"),
                                  QStringLiteral("1500"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), {}, QStringLiteral("s"),
                                     QStringLiteral("10"));
    const QCommandLineOption seed(QStringLiteral("seed"), {}, QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption mode(QStringLiteral("mode"), {}, QStringLiteral("mode"),
                                  QStringLiteral("spectrum"));
    const QCommandLineOption firmware(QStringLiteral("firmware"), {}, QStringLiteral("n"),
                                      QStringLiteral("3"));
    const QCommandLineOption outFile(QStringLiteral("out"), {}, QStringLiteral("file"));
    parser.addOptions({help, source, rate, seconds, seed, mode, firmware, outFile});

    auto fail = [&io](const QString& why) {
        io.err << QStringLiteral("quarvel-cli simulate: ") << why << '\n'
               << QStringLiteral("Try 'quarvel-cli simulate --help'.\n");
        return ExitUsage;
    };
    // "simulate" is put in front because the parser takes the first element as the program name.
    if (!parser.parse(QStringList{QStringLiteral("simulate")} + arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        io.out << simulateUsage();
        return ExitOk;
    }
    // simulate takes no positional arguments; only the first stray one is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    SimulatorConfig config;
    // An unknown name yields an empty result, and the message lists the accepted names from
    // simSourceNames.
    const auto src = simSourceFromName(parser.value(source));
    if (!src)
        return fail(QStringLiteral("unknown source '%1' (use %2)")
                        .arg(parser.value(source), simSourceNames()));
    config.source = *src;
    bool ok = false;
    config.rate = parser.value(rate).toDouble(&ok);
    // The rate must be finite, greater than zero and at most SimulatedDetector::MaxRate. For
    // example, "0", "-5" and "abc" all fail here.
    if (!ok || !std::isfinite(config.rate) || config.rate <= 0.0 ||
        config.rate > SimulatedDetector::MaxRate)
        return fail(QStringLiteral("--rate needs counts per second above 0 and at most 10000000"));
    // toULongLong rejects a minus sign, so "-1" fails, while any value that fits in 64 bits is
    // accepted.
    config.seed = parser.value(seed).toULongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed needs a whole number of 0 or more"));
    config.firmwareVersion = parser.value(firmware).toInt(&ok);
    // The accepted range is 0 to 0xFFFFFF, which is 16777215 as the message states.
    if (!ok || config.firmwareVersion < 0 || config.firmwareVersion > 0xFFFFFF)
        return fail(QStringLiteral("--firmware needs a whole number from 0 to 16777215"));
    // parseSeconds stores the duration in ms and returns false for text it cannot take; the
    // message asks for a value above zero.
    std::uint64_t ms = 0;
    if (!parseSeconds(parser.value(seconds), ms))
        return fail(QStringLiteral("--seconds needs a duration above 0"));
    StreamMode streamMode = StreamMode::Spectrum;
    // Comparison is exact and case-sensitive, so "Pulse" is rejected while "pulse" selects the
    // pulse stream.
    if (parser.value(mode) == QLatin1String("pulse"))
        streamMode = StreamMode::Pulse;
    else if (parser.value(mode) != QLatin1String("spectrum"))
        return fail(QStringLiteral("--mode is spectrum or pulse"));
    // An --out given with an empty value is refused the same way as a missing --out.
    if (!parser.isSet(outFile) || parser.value(outFile).isEmpty())
        return fail(QStringLiteral("--out FILE is required"));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed run
    // leaves any existing OUT as it was.
    QSaveFile file(parser.value(outFile));
    if (!file.open(QIODevice::WriteOnly)) {
        io.err << QStringLiteral("quarvel-cli simulate: cannot write %1: %2\n")
                      .arg(parser.value(outFile), file.errorString());
        return ExitFailed;
    }
    // Because of short-circuit evaluation, commit is attempted only after recordSimulatedStream
    // succeeds. An uncommitted QSaveFile discards its temporary file.
    if (!recordSimulatedStream(config, ms, streamMode, file) || !file.commit()) {
        io.err << QStringLiteral("quarvel-cli simulate: writing %1 failed: %2\n")
                      .arg(parser.value(outFile), file.errorString());
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

Command simulateCommand()
{
    return {QStringLiteral("simulate"),
            QStringLiteral("write the byte stream of the simulated detector to a file"), simulate};
}

} // namespace quarvel::cli
