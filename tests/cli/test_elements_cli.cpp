// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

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
    EXPECT_EQ(o.size(), 11);
    // L-III edge of lead from the fitted formula, evaluated by hand
    const double x = std::log(82.0);
    const double c[] = {-100.790835352308, 125.825882930448, -57.193273119493,
                        12.291092922952,   -1.260648152897,  0.048438689903};
    double poly = 0.0;
    for (int k = 0; k < 6; ++k)
        poly += c[k] * std::pow(x, k);
    EXPECT_NEAR(o.value(QStringLiteral("L3Edge")).toDouble(), 12.396 / std::exp(poly), 1e-9);
    EXPECT_NEAR(o.value(QStringLiteral("LAlpha")).toDouble(), 10.556, 0.0006);
    EXPECT_NEAR(o.value(QStringLiteral("LBeta")).toDouble(), 12.617, 0.0006);
    EXPECT_NEAR(o.value(QStringLiteral("L1Edge")).toDouble(), 15.857, 0.0006);
    EXPECT_NEAR(o.value(QStringLiteral("L2Edge")).toDouble(), 15.196, 0.0006);
}

TEST(ElementsCli, TextShowsTheNameAndTheEnergiesAsTheTableDoes)
{
    const CliResult r = elements({QStringLiteral("26")});
    ASSERT_EQ(r.status, cli::ExitOk);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Iron (Fe), Z=26")));
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Kα 6") + point + QStringLiteral("40"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("Kβ 7") + point + QStringLiteral("06"));
    EXPECT_EQ(lines[5].simplified(), QStringLiteral("K-Edge 7") + point + QStringLiteral("11"));

    // the heaviest panels stand for fermium; symbols ignore letter case
    EXPECT_TRUE(elements({QStringLiteral("Lr")}).out.startsWith(QStringLiteral("Fermium (Fm)")));
    EXPECT_TRUE(elements({QStringLiteral("cu")}).out.startsWith(QStringLiteral("Copper (Cu)")));
}

TEST(ElementsCli, UnknownElementsAndBadLinesExitWithTwo)
{
    for (const QStringList& args :
         {QStringList{QStringLiteral("Xx")}, QStringList{QStringLiteral("2")},
          QStringList{QStringLiteral("101")}, QStringList{QStringLiteral("He")}, QStringList{},
          QStringList{QStringLiteral("Fe"), QStringLiteral("Cu")},
          QStringList{QStringLiteral("Fe"), QStringLiteral("--csv")}}) {
        const CliResult r = elements(args);
        EXPECT_EQ(r.status, cli::ExitUsage) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_TRUE(
        elements({QStringLiteral("Xx")}).err.contains(QStringLiteral("unknown element 'Xx'")));
}

} // namespace
} // namespace quarvel
