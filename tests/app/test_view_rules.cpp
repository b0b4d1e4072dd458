// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/options.h"
#include "detector/sim_options.h"
#include "display/view_rules.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quarvel;

namespace {

TEST(WheelZoom, KeepsTheValueUnderThePointerAndStepsByNotches)
{
    struct Case {
        const char* name;
        double lo, hi, anchor;
        int delta;
        bool log;
        double wantLo, wantHi;
    };
    const Case cases[] = {
        // One notch in: the range is 0.8 as wide, the anchor divides it as before.
        {"in", 0, 100, 25, 120, false, 5, 85},
        {"out", 0, 100, 25, -120, false, 25 - 25 / 0.8, 25 + 75 / 0.8},
        {"two notches", 0, 100, 50, 240, false, 50 - 50 * 0.64, 50 + 50 * 0.64},
        // A touchpad's small step zooms a little.
        {"a tenth of a notch", 0, 100, 0, 12, false, 0, 100 * std::pow(0.8, 0.1)},
        // Pointer outside the range: zoom around the nearer end.
        {"anchor left of range", 10, 20, 0, 120, false, 10, 18},
        // Logarithmic: decades 0..4 around decade 2.
        {"log", 1, 10000, 100, 120, true, std::pow(10.0, 2 - 1.6), std::pow(10.0, 2 + 1.6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = wheelZoomedRange(c.lo, c.hi, c.anchor, c.delta, c.log);
        ASSERT_TRUE(r.has_value());
        EXPECT_NEAR(r->first, c.wantLo, 1e-9 * std::max(1.0, std::abs(c.wantLo)));
        EXPECT_NEAR(r->second, c.wantHi, 1e-9 * std::max(1.0, std::abs(c.wantHi)));
    }
}

TEST(WheelZoom, RefusesRangesItCannotZoom)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(wheelZoomedRange(nan, 1, 0.5, 120, false));
    EXPECT_FALSE(wheelZoomedRange(0, inf, 0.5, 120, false));
    EXPECT_FALSE(wheelZoomedRange(5, 5, 5, 120, false));
    EXPECT_FALSE(wheelZoomedRange(0, 10, 5, 120, true)); // a log axis at 0
    // A flick of a hundred notches is cut to ten: the range stays usable.
    const auto far = wheelZoomedRange(0, 1, 0.5, 120 * 100, false);
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->second - far->first, std::pow(0.8, 10), 1e-12);
    EXPECT_FALSE(wheelZoomedRange(0, 1e308, 1e308, -120 * 10, false)) << "overflow";
}

TEST(CountsAxis, GrowsWithHeadroomAndNeverShrinks)
{
    EXPECT_DOUBLE_EQ(grownCountsMaximum(1000, 500), 1000);
    EXPECT_DOUBLE_EQ(grownCountsMaximum(1000, 1000), 1000);
    EXPECT_DOUBLE_EQ(grownCountsMaximum(1000, 2000), 2200);
    EXPECT_DOUBLE_EQ(grownCountsMaximum(1000, std::numeric_limits<double>::infinity()), 1000);
}

TEST(ToolWindows, OpenBesideTheWindowWhereTheScreenHasRoomElseOverTheChart)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect chart(0, 90, 941, 360); // below the menu bar and the buttons
    const QSize dialog(380, 300);
    // Room on the right of the window.
    EXPECT_EQ(placeBesideChart(dialog, QRect(0, 0, 941, 480), chart, screen), QPoint(941, 90));
    // The window stands at the right edge: left of it.
    const QRect right(979, 0, 941, 480);
    EXPECT_EQ(placeBesideChart(dialog, right, chart.translated(979, 0), screen),
              QPoint(979 - 380, 90));
    // A maximised window: over the right of the chart, below the buttons.
    const QRect full(0, 0, 1920, 1050);
    const QRect fullChart(0, 90, 1920, 930);
    EXPECT_EQ(placeBesideChart(dialog, full, fullChart, screen), QPoint(1920 - 380, 90));
    // Never off the screen.
    const QPoint low = placeBesideChart(dialog, full, QRect(0, 1000, 1920, 60), screen);
    EXPECT_EQ(low.y(), 1080 - 300);
}

TEST(CommandLineHelp, ShowsTheSimulatorSourceAsOptional)
{
    QCommandLineParser parser;
    addSimulatorOptions(parser);
    parser.addOption(QCommandLineOption(QStringLiteral("export"), QStringLiteral("Write OUT."),
                                        QStringLiteral("OUT")));
    const CommandLineOutcome outcome = readCommandLine(
        parser, QStringLiteral("quarvel"), QStringLiteral("Quarvel."),
        {QStringLiteral("quarvel"), QStringLiteral("--help")});
    ASSERT_TRUE(outcome.exit);
    const QString help = helpWithOptionalSource(outcome.out);
    EXPECT_FALSE(help.contains(QStringLiteral("--simulate <source>")));
    const QStringList lines = help.split(QLatin1Char('\n'));
    const auto column = [&lines](const QString& option) -> qsizetype {
        for (const QString& line : lines) {
            if (line.trimmed().startsWith(option)) {
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("^\\s*\\S+(?: <[^>]+>)?\\s+")).match(line);
                return m.hasMatch() ? m.capturedLength() : -1;
            }
        }
        return -2;
    };
    // The description of --simulate starts in the column of the others.
    EXPECT_GT(column(QStringLiteral("--simulate[=<source>]")), 0);
    EXPECT_EQ(column(QStringLiteral("--simulate[=<source>]")), column(QStringLiteral("--sim-rate")));
}

} // namespace
