// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/sim_options.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>

namespace quarvel {

// Every option is declared with a value name, so the parser demands a value even for --simulate;
// the bare form only works after normalizeSimulatorArguments rewrites it. The source list in the
// help text comes from simSourceNames(), so the help names the same sources that simSourceFromName
// accepts.
void addSimulatorOptions(QCommandLineParser& parser)
{
    parser.addOption(QCommandLineOption(
        QStringLiteral("simulate"),
        QStringLiteral("Add the built-in simulated detector to the device list, with a source: ") +
            simSourceNames() + QStringLiteral(" (default fe55)."),
        QStringLiteral("source")));
    parser.addOption(QCommandLineOption(QStringLiteral("sim-rate"),
                                        QStringLiteral("Photons per second the simulated "
                                                       "detector stops, before its dead time "
                                                       "(default 1500)."),
                                        QStringLiteral("cps")));
    parser.addOption(QCommandLineOption(QStringLiteral("sim-firmware"),
                                        QStringLiteral("Firmware version the simulated "
                                                       "detector reports (default 3)."),
                                        QStringLiteral("n")));
    parser.addOption(QCommandLineOption(QStringLiteral("sim-seed"),
                                        QStringLiteral("Seed of the simulated detector's "
                                                       "random numbers (default 1)."),
                                        QStringLiteral("n")));
    parser.addOption(QCommandLineOption(QStringLiteral("sim-speed"),
                                        QStringLiteral("Run the clock and the simulated "
                                                       "detector N times faster than real time, "
                                                       "with no other detector listed "
                                                       "(default 1)."),
                                        QStringLiteral("n")));
}

// The required form is 19 characters and the optional form is 21, so the optional form needs 2
// more columns. If the help never mentions the required form, the text is returned unchanged.
QString helpWithOptionalSource(QString help)
{
    const QString required = QStringLiteral("--simulate <source>");
    const QString optional = QStringLiteral("--simulate[=<source>]");
    const qsizetype at = help.indexOf(required);
    if (at < 0)
        return help;
    const qsizetype end = at + required.size();
    qsizetype blanks = 0;
    while (end + blanks < help.size() && help[end + blanks] == QLatin1Char(' '))
        ++blanks;
    const qsizetype grow = optional.size() - required.size();
    // At least one blank must stay between the option and its description. For example, with 4
    // blanks the first 21 characters (the option plus 2 blanks) are replaced by the 21-character
    // optional form, and 2 blanks remain, so no column moves.
    if (blanks > grow) {
        help.replace(at, required.size() + grow, optional);
        return help;
    }
    // No room: the description column moves right on every line of the
    // option and argument lists, so that the descriptions stay aligned.
    const qsizetype lineStart = help.lastIndexOf(QLatin1Char('\n'), at) + 1;
    const qsizetype column = end + blanks - lineStart;
    // This adds just enough blanks so that one blank is left after the replacement. For example,
    // with 2 blanks, 1 space is added, and the 3 blanks then absorb the 2 extra characters,
    // leaving 1.
    const QString extra(grow - blanks + 1, QLatin1Char(' '));
    QStringList lines = help.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // A line is shifted only if it is indented by two spaces and its text resumes exactly at
        // the description column after a blank. This catches option lines and their wrapped
        // description lines, but not text that merely runs past that column.
        if (line.size() > column && line.startsWith(QLatin1String("  ")) &&
            line[column - 1] == QLatin1Char(' ') && line[column] != QLatin1Char(' '))
            line.insert(column, extra);
    }
    help = lines.join(QLatin1Char('\n'));
    // The search is repeated because the insertions on earlier lines moved the option's position.
    const qsizetype from = help.indexOf(required);
    qsizetype spaces = 0;
    while (from + required.size() + spaces < help.size() &&
           help[from + required.size() + spaces] == QLatin1Char(' '))
        ++spaces;
    // The option and all its trailing blanks are replaced by the optional form plus one blank, so
    // the description starts at the widened column.
    help.replace(from, required.size() + spaces, optional + QLatin1Char(' '));
    return help;
}

// Only a token exactly equal to "--simulate" is rewritten. "--simulate=brass" passes unchanged,
// while "--simulate brass" becomes fe55 and leaves "brass" as a separate argument. The list is
// taken by value, so the caller's copy is untouched.
QStringList normalizeSimulatorArguments(QStringList arguments)
{
    for (QString& a : arguments) {
        if (a == QLatin1String("--simulate"))
            a = QStringLiteral("--simulate=fe55");
    }
    return arguments;
}

// The function stops at the first bad option and returns with its error set. At that point enabled
// may already be true, so callers must check error first. Any option that is not given keeps the
// default from SimulatorConfig or speed.
SimulatorChoice simulatorConfigFromParser(const QCommandLineParser& parser)
{
    SimulatorChoice choice;
    const QStringList simOnly = {QStringLiteral("sim-rate"), QStringLiteral("sim-firmware"),
                                 QStringLiteral("sim-seed"), QStringLiteral("sim-speed")};
    // Without --simulate, the sim-* options are checked in the list's order, and the first one
    // that is set is reported.
    if (!parser.isSet(QStringLiteral("simulate"))) {
        for (const QString& name : simOnly) {
            if (parser.isSet(name)) {
                choice.error = QStringLiteral("--%1 needs --simulate").arg(name);
                return choice;
            }
        }
        return choice;
    }
    choice.enabled = true;
    const QString source = parser.value(QStringLiteral("simulate"));
    const auto parsed = simSourceFromName(source);
    // Source names must match exactly, including case.
    if (!parsed) {
        choice.error = QStringLiteral("unknown source \"%1\" for --simulate (use %2)")
                           .arg(source, simSourceNames());
        return choice;
    }
    choice.config.source = *parsed;
    if (parser.isSet(QStringLiteral("sim-rate"))) {
        bool ok = false;
        const double rate = parser.value(QStringLiteral("sim-rate")).toDouble(&ok);
        // The isfinite check rejects infinity and NaN when the text parses to them, and a rate of
        // 0 or less is refused.
        if (!ok || !std::isfinite(rate) || rate <= 0.0 || rate > SimulatedDetector::MaxRate) {
            choice.error = QStringLiteral("--sim-rate needs a number of counts per second "
                                          "above 0 and at most 10000000");
            return choice;
        }
        choice.config.rate = rate;
    }
    if (parser.isSet(QStringLiteral("sim-firmware"))) {
        bool ok = false;
        const int version = parser.value(QStringLiteral("sim-firmware")).toInt(&ok);
        // The upper limit 0xFFFFFF, that is 16777215, is the largest number that fits the three
        // bytes the version reply carries.
        if (!ok || version < 0 || version > 0xFFFFFF) {
            choice.error = QStringLiteral("--sim-firmware needs a whole number from 0 to 16777215");
            return choice;
        }
        choice.config.firmwareVersion = version;
    }
    if (parser.isSet(QStringLiteral("sim-seed"))) {
        bool ok = false;
        // toULongLong accepts the full unsigned 64-bit range and fails on text that is not a
        // number.
        const qulonglong seed = parser.value(QStringLiteral("sim-seed")).toULongLong(&ok);
        if (!ok) {
            choice.error = QStringLiteral("--sim-seed needs a whole number of 0 or more");
            return choice;
        }
        choice.config.seed = seed;
    }
    if (parser.isSet(QStringLiteral("sim-speed"))) {
        bool ok = false;
        const int speed = parser.value(QStringLiteral("sim-speed")).toInt(&ok);
        // The speed must lie between 1 and MaxSimSpeed, inclusive.
        if (!ok || speed < 1 || speed > MaxSimSpeed) {
            choice.error =
                QStringLiteral("--sim-speed needs a whole number from 1 to %1").arg(MaxSimSpeed);
            return choice;
        }
        choice.speed = speed;
    }
    return choice;
}

} // namespace quarvel
