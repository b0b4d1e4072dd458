// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

// Prepends the "elements" command, so each test passes only the element and its options.
CliResult elements(const QStringList& args)
{
    return runCli(QStringList{QStringLiteral("elements")} + args);
}

TEST(ElementsCli, JsonHoldsTheEightEnergiesAtFullPrecision)
{
    const CliResult r = elements({QStringLiteral("Pb"), QStringLiteral("--json")});
    ASSERT_EQ(r.status, cli::ExitOk) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("Z")).toInt(), 82);
    EXPECT_EQ(o.value(QStringLiteral("symbol")).toString(), QStringLiteral("Pb"));
    EXPECT_EQ(o.value(QStringLiteral("name")).toString(), QStringLiteral("Lead"));
    // Z, symbol and name plus the eight energy keys make 11; any extra key fails the test.
    EXPECT_EQ(o.size(), 11);
    // L-III edge of lead from the fitted formula, evaluated by hand
    const double x = std::log(82.0);
    const double c[] = {-100.790835352308, 125.825882930448, -57.193273119493,
                        12.291092922952,   -1.260648152897,  0.048438689903};
    double poly = 0.0;
    // poly = Σ c[k]·(ln 82)^k for k = 0 to 5.
    for (int k = 0; k < 6; ++k)
        poly += c[k] * std::pow(x, k);
    // A tolerance of 1e-9 means the JSON must carry the formula's full value, not a figure rounded
    // for display.
    EXPECT_NEAR(o.value(QStringLiteral("L3Edge")).toDouble(), 12.396 / std::exp(poly), 1e-9);
    // The other energies only need to agree with three-decimal values, within 0.0006.
    EXPECT_NEAR(o.value(QStringLiteral("LAlpha")).toDouble(), 10.556, 0.0006);
    EXPECT_NEAR(o.value(QStringLiteral("LBeta")).toDouble(), 12.617, 0.0006);
    EXPECT_NEAR(o.value(QStringLiteral("L1Edge")).toDouble(), 15.857, 0.0006);
    EXPECT_NEAR(o.value(QStringLiteral("L2Edge")).toDouble(), 15.196, 0.0006);
}

TEST(ElementsCli, TextShowsTheNameAndTheEnergiesAsTheTableDoes)
{
    // A bare atomic number selects the element just as a symbol does.
    const CliResult r = elements({QStringLiteral("26")});
    ASSERT_EQ(r.status, cli::ExitOk);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line plus eight energy lines: iron, with Z 26, is at least 19, so every line is
    // shown.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Iron (Fe), Z=26")));
    // Values are printed with the current locale's decimal point and two decimals, so the expected
    // strings are built from that point.
    const QString point = QLocale().decimalPoint();
    // simplified() collapses the column padding, leaving "label value" separated by one space.
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Kα 6") + point + QStringLiteral("40"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("Kβ 7") + point + QStringLiteral("06"));
    EXPECT_EQ(lines[5].simplified(), QStringLiteral("K-Edge 7") + point + QStringLiteral("11"));

    // the heaviest panels stand for fermium; symbols ignore letter case
    EXPECT_TRUE(elements({QStringLiteral("Lr")}).out.startsWith(QStringLiteral("Fermium (Fm)")));
    // Lowercase "cu" still resolves to copper.
    EXPECT_TRUE(elements({QStringLiteral("cu")}).out.startsWith(QStringLiteral("Copper (Cu)")));
}

// The fitted formulas hold only for the lines the table shows: Kβ from Z 11,
// the L series from Z 19. Lithium's "Lα" would be 22.56 keV.
TEST(ElementsCli, OnlyTheLinesTheTableShows)
{
    struct Case {
        const char* element;
        QStringList labels;
    };
    const QStringList k = {QStringLiteral("Kα"), QStringLiteral("K-Edge")};
    const QStringList kb = {QStringLiteral("Kα"), QStringLiteral("Kβ"), QStringLiteral("K-Edge")};
    const QStringList all = {QStringLiteral("Kα"),       QStringLiteral("Kβ"),
                             QStringLiteral("Lα"),       QStringLiteral("Lβ"),
                             QStringLiteral("K-Edge"),   QStringLiteral("L-I-Edge"),
                             QStringLiteral("L-II-Edge"), QStringLiteral("L-III-Edge")};
    // The cases sit on each side of both limits: Li and Z 10 show only Kα and the K edge, Na (11)
    // and Ar (18) add Kβ, and K (19) and Fm show all eight.
    const Case cases[] = {{"Li", k}, {"10", k}, {"Na", kb}, {"Ar", kb}, {"K", all}, {"Fm", all}};
    const QStringList keys = {QStringLiteral("KAlpha"), QStringLiteral("KBeta"),
                              QStringLiteral("LAlpha"), QStringLiteral("LBeta"),
                              QStringLiteral("KEdge"),  QStringLiteral("L1Edge"),
                              QStringLiteral("L2Edge"), QStringLiteral("L3Edge")};
    // keyLabels[i] is the table label of JSON key keys[i]; the loop below depends on the two lists
    // lining up index by index.
    const QStringList keyLabels = {QStringLiteral("Kα"),       QStringLiteral("Kβ"),
                                   QStringLiteral("Lα"),       QStringLiteral("Lβ"),
                                   QStringLiteral("K-Edge"),   QStringLiteral("L-I-Edge"),
                                   QStringLiteral("L-II-Edge"), QStringLiteral("L-III-Edge")};
    for (const Case& c : cases) {
        const CliResult text = elements({QLatin1String(c.element)});
        ASSERT_EQ(text.status, cli::ExitOk);
        QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Drops the header line, so only energy lines remain.
        lines.removeFirst();
        QStringList labels;
        for (const QString& line : lines)
            labels.push_back(line.simplified().section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(labels, c.labels) << c.element;

        const CliResult json = elements({QLatin1String(c.element), QStringLiteral("--json")});
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        for (int i = 0; i < keys.size(); ++i) {
            const bool shown = c.labels.contains(keyLabels[i]);
            // Every key is always present; a line the table does not show is null rather than
            // absent.
            EXPECT_TRUE(o.contains(keys[i])) << c.element << ' ' << keys[i].toStdString();
            EXPECT_EQ(o.value(keys[i]).isNull(), !shown) << c.element << ' ' << keys[i].toStdString();
            if (shown) {
                const double v = o.value(keys[i]).toDouble();
                // A shown value must be a positive energy below 200 keV.
                EXPECT_TRUE(v > 0 && v < 200) << c.element << ' ' << keys[i].toStdString() << ' ' << v;
            }
        }
    }
}

TEST(ElementsCli, UnknownElementsAndBadLinesExitWithTwo)
{
    // Rejected inputs: an unknown symbol, Z 2 and Z 101, helium, no element at all, two elements,
    // and an unknown option.
    for (const QStringList& args :
         {QStringList{QStringLiteral("Xx")}, QStringList{QStringLiteral("2")},
          QStringList{QStringLiteral("101")}, QStringList{QStringLiteral("He")}, QStringList{},
          QStringList{QStringLiteral("Fe"), QStringLiteral("Cu")},
          QStringList{QStringLiteral("Fe"), QStringLiteral("--csv")}}) {
        const CliResult r = elements(args);
        EXPECT_EQ(r.status, cli::ExitUsage) << args.join(QLatin1Char(' ')).toStdString();
        // On a usage error nothing goes to stdout and stderr always explains.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_TRUE(
        elements({QStringLiteral("Xx")}).err.contains(QStringLiteral("unknown element 'Xx'")));
}

} // namespace
} // namespace quarvel
