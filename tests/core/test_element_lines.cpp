// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/element_lines.h"

#include "analysis/kbeta_ratio.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace quarvel;

namespace {

// The coefficient table as published with the fitted formulas
// E = 12.396 / exp(c0 + c1·x + ... + c5·x⁵), x = ln Z; parsed here so that the
// expected energies do not come from the program's own constants.
const char* const CoefficientTable = R"(
KAlpha 9.068019359128 -4.522524060217 1.586321229666 -0.543135476264 0.095623759498 -0.006815040278
KBeta -3.146296575168 15.804656840079 -11.636458440841 3.670946765013 -0.566341361019 0.034308904518
KEdge -2.359446425531 14.54636107252 -10.862614093087 3.440411792856 -0.53280952825 0.032362309762
LAlpha -44.203492478029 73.353272820071 -41.002502059789 10.917977697082 -1.435389945541 0.074822289023
LBeta -8.489546670833 22.764855200893 -12.409218877559 2.847980008737 -0.296473069854 0.010359965978
L1Edge 27.805924435315 -44.894464345371 32.807535451714 -11.335114078557 1.834009626933 -0.113685898371
L2Edge -101.081705049676 123.781502152109 -54.702614695261 11.220500247413 -1.058205280387 0.03402862148
L3Edge -100.790835352308 125.825882930448 -57.193273119493 12.291092922952 -1.260648152897 0.048438689903
)";

// Finds the row whose first field names the line, skipping blank or short rows such as the empty
// first line of the raw string, sums each coefficient times (ln Z) to its power, and returns
// 12.396 divided by e raised to that sum; a missing row records a failure and returns 0.
double expectedEnergy(const QString& line, int Z)
{
    for (const QString& row : QString::fromLatin1(CoefficientTable).split(QLatin1Char('\n'))) {
        const QStringList f = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() != 7 || f[0] != line)
            continue;
        const double x = std::log(static_cast<double>(Z));
        double exponent = 0.0;
        for (int k = 0; k < 6; ++k)
            exponent += f[k + 1].toDouble() * std::pow(x, k);
        return 12.396 / std::exp(exponent);
    }
    ADD_FAILURE() << "no row " << line.toStdString();
    return 0.0;
}

// The sample covers the lightest and heaviest elements in the table as well as iron, copper,
// silver, lead and uranium.
TEST(ElementLines, EnergiesFollowTheFittedFormulas)
{
    for (int Z : {3, 6, 11, 26, 29, 47, 82, 92, 100}) {
        const LineEnergies e = LineEnergy(Z);
        const std::map<QString, double> got = {
            {QStringLiteral("KAlpha"), e.energyKAlpha}, {QStringLiteral("KBeta"), e.energyKBeta},
            {QStringLiteral("KEdge"), e.energyKEdge},   {QStringLiteral("LAlpha"), e.energyLAlpha},
            {QStringLiteral("LBeta"), e.energyLBeta},   {QStringLiteral("L1Edge"), e.energyL1Edge},
            {QStringLiteral("L2Edge"), e.energyL2Edge}, {QStringLiteral("L3Edge"), e.energyL3Edge},
        };
        for (const auto& [line, value] : got) {
            const double expected = expectedEnergy(line, Z);
            // A relative tolerance keeps the check equally strict for light elements below 1 keV
            // and heavy ones near 100 keV.
            EXPECT_NEAR(value, expected, 1e-9 * expected) << line.toStdString() << " Z=" << Z;
        }
    }
}

TEST(ElementLines, KnownLinesOfIronCopperAndLead)
{
    // A pointer to member picks which LineEnergies field each row checks, so one loop covers every
    // line.
    struct Known {
        int Z;
        double LineEnergies::*energy;
        double keV;
    };
    const Known known[] = {
        {26, &LineEnergies::energyKAlpha, 6.401},  {26, &LineEnergies::energyKBeta, 7.055},
        {26, &LineEnergies::energyKEdge, 7.109},   {29, &LineEnergies::energyKAlpha, 8.044},
        {29, &LineEnergies::energyKBeta, 8.905},   {29, &LineEnergies::energyKEdge, 8.990},
        {82, &LineEnergies::energyLAlpha, 10.556}, {82, &LineEnergies::energyLBeta, 12.617},
        {82, &LineEnergies::energyL1Edge, 15.857}, {82, &LineEnergies::energyL2Edge, 15.196},
        {82, &LineEnergies::energyL3Edge, 13.032},
    };
    for (const Known& k : known)
        EXPECT_NEAR(LineEnergy(k.Z).*k.energy, k.keV, 0.0006) << "Z=" << k.Z;
}

// Texts use two decimals in the given locale; iron is written with Greek α and β while sodium and
// carbon use plain "Ka" and "Kb".
TEST(ElementLines, TextsFollowTheWeightOfTheElement)
{
    const QLocale c = QLocale::c();
    ElementTable table;
    ASSERT_TRUE(table.select(26));
    ElementTexts t = table.texts(c);
    EXPECT_EQ(t.lbElement, QStringLiteral("Energy in keV for Iron (Z=26):"));
    EXPECT_EQ(t.eK, QStringLiteral("Kα:6.40; Kβ:7.06; K-Edge:7.11"));
    EXPECT_TRUE(t.hasL);

    ASSERT_TRUE(table.select(82));
    EXPECT_TRUE(table.texts(c).eL.endsWith(QStringLiteral("; L-III-Edge:13.03")));
    EXPECT_TRUE(table.texts(c).eL.startsWith(QStringLiteral("Lα:10.56; Lβ:12.62; L-I-Edge:15.86")));

    // Sodium has K lines and a K-beta line but no L lines.
    ASSERT_TRUE(table.select(11));
    t = table.texts(c);
    EXPECT_EQ(t.eK, QStringLiteral("Ka:1.04; Kb:1.07; K-Edge:1.07"));
    EXPECT_FALSE(t.hasL);
    EXPECT_TRUE(table.hasKBeta);

    // Carbon has no K-beta line, so its K text goes straight from Ka to the K edge.
    ASSERT_TRUE(table.select(6));
    EXPECT_EQ(table.texts(c).eK, QStringLiteral("Ka:0.28; K-Edge:0.30"));
    EXPECT_FALSE(table.hasKBeta);

    // Confirms the German decimal comma first, so the comparison below cannot pass by accident
    // under the dot.
    EXPECT_EQ(QLocale(QLocale::German).decimalPoint(), QStringLiteral(","));
    table.select(26);
    EXPECT_EQ(table.texts(QLocale(QLocale::German)).eK,
              QStringLiteral("Kα:6,40; Kβ:7,06; K-Edge:7,11"));
}

// The Md, No and Lr panels are expected to select fermium (Z 100), symbol lookup ignores case
// ("fm"), and panels 1 and 2 select nothing.
TEST(ElementLines, HeavierPanelsSelectFermiumAndTheLightestNothing)
{
    for (const char* s : {"Md", "No", "Lr", "fm"})
        EXPECT_EQ(elementBySymbol(QString::fromLatin1(s))->Z, 100) << s;
    EXPECT_EQ(panelSelects(101), 100);
    EXPECT_EQ(panelSelects(103), 100);
    EXPECT_EQ(panelSelects(1), 0);
    EXPECT_EQ(panelSelects(2), 0);
    EXPECT_FALSE(elementBySymbol(QStringLiteral("He")));
    EXPECT_FALSE(elementByZ(101));
    EXPECT_EQ(elementByZ(71)->name, QStringLiteral("Lutecium"));
    EXPECT_EQ(elementByZ(55)->name, QStringLiteral("Caesium"));
}

// Panels are 20 pixels apart from an origin at (3, 3) with rows 20 pixels apart, so iron in group
// 8 sits at x = 3 + 20·7 = 143 on the fourth row, y = 63; the two lower rows start at x = 58.
TEST(ElementLines, PanelsSitInThePeriodicTable)
{
    EXPECT_EQ(*panelPosition(1), QPoint(3, 3));
    EXPECT_EQ(*panelPosition(2), QPoint(3 + 20 * 17, 3));
    EXPECT_EQ(*panelPosition(5), QPoint(3 + 20 * 12, 23));     // B, group 13
    EXPECT_EQ(*panelPosition(26), QPoint(3 + 20 * 7, 63));     // Fe, group 8
    EXPECT_EQ(*panelPosition(72), QPoint(3 + 20 * 3, 103));    // Hf, group 4
    EXPECT_EQ(*panelPosition(86), QPoint(3 + 20 * 17, 103));   // Rn
    EXPECT_EQ(*panelPosition(88), QPoint(3 + 20, 123));        // Ra
    EXPECT_EQ(*panelPosition(57), QPoint(58, 128));            // La
    EXPECT_EQ(*panelPosition(103), QPoint(58 + 20 * 14, 148)); // Lr
}

// add returns the text for the list, or nothing when there is no element or when neither series is
// checked.
TEST(ElementLines, AddListsTheCheckedSeriesUpToTheLimit)
{
    ElementTable table;
    EXPECT_FALSE(table.add(true, true)); // no element yet
    table.select(29);
    EXPECT_FALSE(table.add(false, false));
    EXPECT_EQ(*table.add(true, true), QStringLiteral("Copper (Cu): Kα, Kβ; Lα, Lβ; "));
    EXPECT_EQ(*table.add(false, true), QStringLiteral("Copper (Cu): Lα, Lβ; "));
    int added = 2;
    // Adds until the first refusal; the bound of 50 only stops the loop if add were never to
    // refuse.
    while (table.add(true, true) && added < 50)
        ++added;
    EXPECT_EQ(table.listCount, 18); // 6, 10, 14, 18: refused only above 16
    // Emptying the list makes room again, so the next add succeeds.
    table.clearList();
    EXPECT_TRUE(table.add(true, false));
}

// Energy axis 0 to 20 keV over plot pixels 100 to 500 of a chart 600 x 400.
MarkerGeometry geometry()
{
    // The plot spans x 100 to 500, and energyPixel maps 0 keV to 100 and 20 keV to 500 at 20
    // pixels per keV.
    MarkerGeometry g;
    g.plot = QRect(100, 20, 400, 300);
    g.chartWidth = 600;
    g.chartHeight = 400;
    g.energyPixel = [](double e) { return 100.0 + e * 20.0; };
    return g;
}

TEST(ElementLines, KMarkersOfIron)
{
    ElementTable table;
    table.select(26);
    const MarkerGeometry g = geometry();
    // Iron gives three lines: the dotted K edge first, then K-alpha and K-beta.
    const MarkerFigures f = kMarkers(table, g);
    ASSERT_EQ(f.lines.size(), 3u);
    const int bottom = g.plot.bottom();
    // K-alpha 0.8 of the chart height, K-beta KBetaRatio(6.401)·0.8 = 0.1081 of it
    EXPECT_EQ(f.lines[1].to.y(), bottom - 320);
    EXPECT_EQ(f.lines[2].to.y(), bottom - static_cast<int>(400 * 0.135 * 0.8 + 0.3));
    EXPECT_NEAR(KBetaRatio(6.401) * 0.8, 0.1081, 0.0001);
    // K-alpha of iron lies at 100 + 20·6.401 = 228.02, which rounds to pixel 228.
    EXPECT_EQ(f.lines[1].from.x(), qRound(100 + 20 * 6.401));
    EXPECT_TRUE(f.lines[0].dotted);
    EXPECT_EQ(f.texts[0].text, QStringLiteral("K-Edge"));
    EXPECT_EQ(f.texts[1].text, QStringLiteral("Iron"));
    EXPECT_EQ(f.texts[3].text, QStringLiteral("Kβ"));

    table.select(6); // carbon has no K-beta marker
    EXPECT_EQ(kMarkers(table, g).lines.size(), 2u);
}

TEST(ElementLines, MarkersOutsideThePlotFallOffTheChart)
{
    ElementTable table;
    table.select(82); // K lines near 75 keV, L lines within 0 to 20 keV
    const MarkerGeometry g = geometry();
    // Lead's K lines lie far above 20 keV, so each is expected at x = 601, one pixel past the
    // 600-pixel chart width.
    for (const MarkerLine& l : kMarkers(table, g).lines)
        EXPECT_EQ(l.from.x(), 601);
    const MarkerFigures lf = lMarkers(table, g);
    EXPECT_EQ(lf.lines.size(), 5u);
    // All five L markers of lead fall inside the plot, left of its right edge at 500.
    for (const MarkerLine& l : lf.lines)
        EXPECT_LT(l.from.x(), 500);
    EXPECT_EQ(lf.texts.back().text, QStringLiteral("Lβ"));
    EXPECT_EQ(markerPixel(g, 0.0), 601); // on the left edge
}

} // namespace
