// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/options.h"

#include <gtest/gtest.h>

using namespace quarvel;

TEST(CommandLine, HelpVersionAndUnknownOptions)
{
    // --help and --version exit with 0 and print to out. An unknown option exits with 2 and a
    // message on err, and a known option lets the program go on.
    const struct {
        QStringList args;
        bool exit;
        int code;
        const char* outHas;
        const char* errHas;
    } cases[] = {
        {{QStringLiteral("/x/quarvel"), QStringLiteral("--help")}, true, 0, "Usage: quarvel", ""},
        {{QStringLiteral("quarvel"), QStringLiteral("--version")},
         true,
         0,
         "quarvel " QUARVEL_VERSION,
         ""},
        {{QStringLiteral("quarvel"), QStringLiteral("--bogus")},
         true,
         2,
         "",
         "Unknown option 'bogus'"},
        {{QStringLiteral("quarvel"), QStringLiteral("--rate=5")}, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        QCommandLineParser parser;
        // A fresh parser for each case, knowing only --rate (short -r) with a value, so --bogus is
        // unknown.
        parser.addOption(
            QCommandLineOption(QStringLiteral("rate"), QStringLiteral("r"), QStringLiteral("N")));
        // The outcome carries the exit flag, the code and both texts instead of ending the
        // process, so the test can check them.
        const CommandLineOutcome o =
            readCommandLine(parser, QStringLiteral("quarvel"), QStringLiteral("test"), c.args);
        EXPECT_EQ(o.exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.exitCode, c.code);
        EXPECT_TRUE(o.out.contains(QLatin1String(c.outHas))) << o.out.toStdString();
        EXPECT_TRUE(o.err.contains(QLatin1String(c.errHas))) << o.err.toStdString();
    }
}
