// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/options.h"

namespace quarvel {

QString versionText(const QString& program)
{
    return program + QStringLiteral(" ") + QStringLiteral(QUARVEL_VERSION) + QStringLiteral("\n");
}

CommandLineOutcome readCommandLine(QCommandLineParser& parser, const QString& program,
                                   const QString& description, const QStringList& arguments)
{
    parser.setApplicationDescription(description);
    // --help and --version are added to the options the caller already put into the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);

    CommandLineOutcome outcome;
    // A line that does not parse ends with status 2, the parser's error text and a hint to use
    // --help, all for stderr.
    if (!parser.parse(arguments)) {
        outcome.exit = true;
        outcome.exitCode = 2;
        outcome.err = program + QStringLiteral(": ") + parser.errorText() +
                      QStringLiteral("\nTry '") + program + QStringLiteral(" --help'.\n");
        return outcome;
    }
    if (parser.isSet(help)) {
        outcome.exit = true;
        QString text = parser.helpText();
        // The parser names the binary as it was started; the usage names the program.
        const QString usage = QStringLiteral("Usage: ");
        // The binary's name after "Usage: " is replaced with the program name: "Usage: ./build/q
        // [options]" becomes "Usage: quarvel [options]".
        const qsizetype start = text.indexOf(usage);
        if (start >= 0) {
            const qsizetype end = text.indexOf(QLatin1Char(' '), start + usage.size());
            text.replace(start + usage.size(), end - start - usage.size(), program);
        }
        outcome.out = text;
    } else if (parser.isSet(version)) {
        outcome.exit = true;
        outcome.out = versionText(program);
    }
    // With neither option, exit stays false and the caller goes on with the parsed options.
    return outcome;
}

} // namespace quarvel
