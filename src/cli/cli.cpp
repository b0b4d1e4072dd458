// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "base/options.h"

#include <cmath>

namespace quarvel::cli {

namespace {

QString usage()
{
    QString text = QStringLiteral("Usage: quarvel-cli [--help] [--version] COMMAND [OPTIONS]\n\n"
                                  "Quarvel without a window, for batch work and scripting.\n\n"
                                  "Commands:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1  %2\n").arg(c.name, -10).arg(c.summary);
    text += QStringLiteral("\n'quarvel-cli COMMAND --help' describes the options of a command.\n");
    return text;
}

} // namespace

bool parseSeconds(const QString& text, std::uint64_t& milliseconds)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // Up to a year: beyond that the request is surely a typing error.
    if (!ok || !std::isfinite(seconds) || seconds <= 0.0 || seconds > 366.0 * 86400.0)
        return false;
    // Rounded to the nearest millisecond: "1.5" gives 1500, and "0.0004" rounds to 0 and is
    // refused.
    milliseconds = static_cast<std::uint64_t>(std::llround(seconds * 1000.0));
    return milliseconds > 0;
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Streams streams{out, err};
    // The first argument is the program name and is dropped.
    const QStringList args = arguments.mid(1);
    if (args.isEmpty()) {
        err << usage();
        return ExitUsage;
    }
    const QString& first = args.first();
    // Global options count only as the first argument; after a command, the same text goes to that
    // command.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        out << usage();
        return ExitOk;
    }
    if (first == QLatin1String("--version")) {
        out << versionText(QStringLiteral("quarvel-cli"));
        return ExitOk;
    }
    // Any other first argument that starts with a dash is an unknown option.
    if (first.startsWith(QLatin1Char('-'))) {
        err << QStringLiteral("quarvel-cli: unknown option '%1'\n"
                              "Try 'quarvel-cli --help'.\n")
                   .arg(first);
        return ExitUsage;
    }
    // The first command whose name matches gets the remaining arguments, and its result is the
    // exit status.
    for (const Command& c : commands()) {
        if (c.name == first)
            return c.run(args.mid(1), streams);
    }
    err << QStringLiteral("quarvel-cli: unknown command '%1'\nTry 'quarvel-cli --help'.\n")
               .arg(first);
    return ExitUsage;
}

} // namespace quarvel::cli
