// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/element_lines.h"

#include "base/number_format.h"
#include "analysis/kbeta_ratio.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quarvel {

namespace {

// One row of the element table: the symbol and the full name as Latin-1 literals, which elementByZ
// turns into QStrings.
struct ElementName {
    const char* symbol;
    const char* name;
};

// Z 3 to 100 in order.
constexpr std::array<ElementName, LastElementZ - FirstElementZ + 1> Elements = {{
    {"Li", "Lithium"},      {"Be", "Beryllium"},  {"B", "Boron"},       {"C", "Carbon"},
    {"N", "Nitrogen"},      {"O", "Oxygen"},      {"F", "Fluorine"},    {"Ne", "Neon"},
    {"Na", "Sodium"},       {"Mg", "Magnesium"},  {"Al", "Aluminium"},  {"Si", "Silicon"},
    {"P", "Phosphorus"},    {"S", "Sulfur"},      {"Cl", "Chlorine"},   {"Ar", "Argon"},
    {"K", "Potassium"},     {"Ca", "Calcium"},    {"Sc", "Scandium"},   {"Ti", "Titanium"},
    {"V", "Vanadium"},      {"Cr", "Chromium"},   {"Mn", "Manganese"},  {"Fe", "Iron"},
    {"Co", "Cobalt"},       {"Ni", "Nickel"},     {"Cu", "Copper"},     {"Zn", "Zinc"},
    {"Ga", "Gallium"},      {"Ge", "Germanium"},  {"As", "Arsenic"},    {"Se", "Selenium"},
    {"Br", "Bromine"},      {"Kr", "Krypton"},    {"Rb", "Rubidium"},   {"Sr", "Strontium"},
    {"Y", "Yttrium"},       {"Zr", "Zirconium"},  {"Nb", "Niobium"},    {"Mo", "Molybdenum"},
    {"Tc", "Technetium"},   {"Ru", "Ruthenium"},  {"Rh", "Rhodium"},    {"Pd", "Palladium"},
    {"Ag", "Silver"},       {"Cd", "Cadmium"},    {"In", "Indium"},     {"Sn", "Tin"},
    {"Sb", "Antimony"},     {"Te", "Tellurium"},  {"I", "Iodine"},      {"Xe", "Xenon"},
    {"Cs", "Caesium"},      {"Ba", "Barium"},     {"La", "Lanthanum"},  {"Ce", "Cerium"},
    {"Pr", "Praseodymium"}, {"Nd", "Neodymium"},  {"Pm", "Promethium"}, {"Sm", "Samarium"},
    {"Eu", "Europium"},     {"Gd", "Gadolinium"}, {"Tb", "Terbium"},    {"Dy", "Dysprosium"},
    {"Ho", "Holmium"},      {"Er", "Erbium"},     {"Tm", "Thulium"},    {"Yb", "Ytterbium"},
    {"Lu", "Lutecium"},     {"Hf", "Hafnium"},    {"Ta", "Tantalum"},   {"W", "Tungsten"},
    {"Re", "Rhenium"},      {"Os", "Osmium"},     {"Ir", "Iridium"},    {"Pt", "Platinum"},
    {"Au", "Gold"},         {"Hg", "Mercury"},    {"Tl", "Thallium"},   {"Pb", "Lead"},
    {"Bi", "Bismuth"},      {"Po", "Polonium"},   {"At", "Astatine"},   {"Rn", "Radon"},
    {"Fr", "Francium"},     {"Ra", "Radium"},     {"Ac", "Actinium"},   {"Th", "Thorium"},
    {"Pa", "Protactinium"}, {"U", "Uranium"},     {"Np", "Neptunium"},  {"Pu", "Plutonium"},
    {"Am", "Americium"},    {"Cm", "Curium"},     {"Bk", "Berkelium"},  {"Cf", "Californium"},
    {"Es", "Einsteinium"},  {"Fm", "Fermium"},
}};

using Coefficients = std::array<double, 6>;

// E = 12.396 / exp(c0 + c1·x + ... + c5·x⁵) with x = ln Z.
constexpr Coefficients KAlpha = {9.068019359128,  -4.522524060217, 1.586321229666,
                                 -0.543135476264, 0.095623759498,  -0.006815040278};
constexpr Coefficients KBeta = {-3.146296575168, 15.804656840079, -11.636458440841,
                                3.670946765013,  -0.566341361019, 0.034308904518};
constexpr Coefficients KEdge = {-2.359446425531, 14.54636107252, -10.862614093087,
                                3.440411792856,  -0.53280952825, 0.032362309762};
constexpr Coefficients LAlpha = {-44.203492478029, 73.353272820071, -41.002502059789,
                                 10.917977697082,  -1.435389945541, 0.074822289023};
constexpr Coefficients LBeta = {-8.489546670833, 22.764855200893, -12.409218877559,
                                2.847980008737,  -0.296473069854, 0.010359965978};
constexpr Coefficients L1Edge = {27.805924435315,  -44.894464345371, 32.807535451714,
                                 -11.335114078557, 1.834009626933,   -0.113685898371};
constexpr Coefficients L2Edge = {-101.081705049676, 123.781502152109, -54.702614695261,
                                 11.220500247413,   -1.058205280387,  0.03402862148};
constexpr Coefficients L3Edge = {-100.790835352308, 125.825882930448, -57.193273119493,
                                 12.291092922952,   -1.260648152897,  0.048438689903};

// Evaluates the polynomial by Horner's scheme from c5 down to c0, as ((((c5·x + c4)·x + c3)·x +
// c2)·x + c1)·x + c0, in long double. The energy is 12.396 divided by exp of that sum.
double lineEnergy(const Coefficients& c, double x)
{
    long double poly = 0.0L;
    for (auto k = c.size(); k-- > 0;)
        poly = poly * x + c[k];
    return static_cast<double>(12.396L / std::exp(poly));
}

// Every energy in the form's texts is formatted here, so they all share one digit layout and the
// given locale.
QString keV(double value, const QLocale& locale)
{
    return formatFixed(value, 2, 4, locale);
}

// std::nearbyint follows the current rounding mode. Under the default mode, halves go to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int nearest(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// The Greek letters for the K and L labels above Z 18 and for the marker texts.
constexpr QChar Alpha(0x03B1);
constexpr QChar Beta(0x03B2);

} // namespace

// The range check comes before the array index. The index is Z - FirstElementZ, so Z 26 reads
// entry 23, Fe.
std::optional<ElementInfo> elementByZ(int Z)
{
    if (Z < FirstElementZ || Z > LastElementZ)
        return std::nullopt;
    const ElementName& e = Elements[static_cast<std::size_t>(Z - FirstElementZ)];
    return ElementInfo{Z, QString::fromLatin1(e.symbol), QString::fromLatin1(e.name)};
}

// Md, No and Lr are tested first, because the table stops at Fm. Otherwise the table is scanned
// from Z 3 upward, ignoring case, so "fe" and "FE" both give Fe. H, He and unknown symbols fall
// through to nullopt.
std::optional<ElementInfo> elementBySymbol(const QString& symbol)
{
    for (const char* heavier : {"Md", "No", "Lr"}) {
        if (symbol.compare(QLatin1String(heavier), Qt::CaseInsensitive) == 0)
            return elementByZ(LastElementZ);
    }
    for (int Z = FirstElementZ; Z <= LastElementZ; ++Z) {
        const ElementName& e = Elements[static_cast<std::size_t>(Z - FirstElementZ)];
        if (symbol.compare(QLatin1String(e.symbol), Qt::CaseInsensitive) == 0)
            return elementByZ(Z);
    }
    return std::nullopt;
}

// H, He, Md, No and Lr are not in the table, so their symbols are supplied here. Any Z outside
// 1..103 gives an empty string.
QString panelSymbol(int Z)
{
    switch (Z) {
    case 1:
        return QStringLiteral("H");
    case 2:
        return QStringLiteral("He");
    case 101:
        return QStringLiteral("Md");
    case 102:
        return QStringLiteral("No");
    case 103:
        return QStringLiteral("Lr");
    default:
        break;
    }
    const std::optional<ElementInfo> e = elementByZ(Z);
    return e ? e->symbol : QString();
}

// Panels sit on a 20-pixel pitch with the first at (3, 3). The lanthanides (57..71) and the
// actinides (89 on) go in two rows below the table at y 128 and 148, starting at x 58. Z 57 lands
// at (58, 128) and Z 103 at (338, 148).
std::optional<QPoint> panelPosition(int Z)
{
    auto cell = [](int group, int period) {
        return QPoint(3 + 20 * (group - 1), 3 + 20 * (period - 1));
    };
    if (Z < 1 || Z > LastPanelZ)
        return std::nullopt;
    if (Z == 1)
        return cell(1, 1);
    if (Z == 2)
        return cell(18, 1);
    if (Z >= 57 && Z <= 71)
        return QPoint(58 + 20 * (Z - 57), 128);
    if (Z >= 89)
        return QPoint(58 + 20 * (Z - 89), 148);
    // The first element of each period from 2 on, and where the period's
    // p block begins (group 13) or its d block (group 3, group 4 after the
    // lanthanides).
    struct Period {
        int first;
        int pBlock; // Z of group 13
    };
    constexpr std::array<Period, 6> periods = {
        {{3, 5}, {11, 13}, {19, 31}, {37, 49}, {55, 81}, {87, 113}}};
    // Scanning the periods from the last to the first finds the highest period whose first Z is
    // not above Z. For Z 26, period 4 is found (first 19, group 13 at 31). 26 is past the two
    // s-block elements and below 31, so the group is 12 - (30 - 26) = 8 and the cell is (143, 63).
    // For Z 72 the same steps give group 4 of period 6.
    for (std::size_t k = periods.size(); k-- > 0;) {
        const Period& p = periods[k];
        if (Z < p.first)
            continue;
        const int period = static_cast<int>(k) + 2;
        if (Z < p.first + 2)
            return cell(Z - p.first + 1, period);
        if (Z >= p.pBlock)
            return cell(13 + Z - p.pBlock, period);
        // d block: groups 3 to 12 end right before group 13
        return cell(12 - (p.pBlock - 1 - Z), period);
    }
    return std::nullopt;
}

int panelSelects(int Z)
{
    if (Z > LastElementZ && Z <= LastPanelZ)
        return LastElementZ;
    return Z >= FirstElementZ && Z <= LastElementZ ? Z : 0;
}

// Each energy is the same polynomial in ln Z with its own coefficient set. In this file it is
// called only from select, where Z has already passed elementByZ.
LineEnergies LineEnergy(int Z)
{
    const double x = std::log(static_cast<double>(Z));
    LineEnergies e;
    e.energyKAlpha = lineEnergy(KAlpha, x);
    e.energyKBeta = lineEnergy(KBeta, x);
    e.energyKEdge = lineEnergy(KEdge, x);
    e.energyLAlpha = lineEnergy(LAlpha, x);
    e.energyLBeta = lineEnergy(LBeta, x);
    e.energyL1Edge = lineEnergy(L1Edge, x);
    e.energyL2Edge = lineEnergy(L2Edge, x);
    e.energyL3Edge = lineEnergy(L3Edge, x);
    return e;
}

// There are three tiers. Up to Z 10, only K-alpha and the K edge are shown, with the ASCII label
// "Ka". From 11 to 18 "Kb" is added and hasKBeta is set. Above 18 the K labels use Greek letters,
// and the L line with its three edges is filled in. For Z 14 this gives "Ka:…; Kb:…; K-Edge:…".
ElementTexts elementTexts(const ElementInfo& element, const LineEnergies& e, const QLocale& locale)
{
    ElementTexts t;
    t.lbElement = QStringLiteral("Energy in keV for ") + element.name + QStringLiteral(" (Z=") +
                  QString::number(element.Z) + QStringLiteral("):");
    const QString ka = keV(e.energyKAlpha, locale);
    const QString kb = keV(e.energyKBeta, locale);
    const QString edge = QStringLiteral("; K-Edge:") + keV(e.energyKEdge, locale);
    if (element.Z <= 10) {
        t.eK = QStringLiteral("Ka:") + ka + edge;
    } else if (element.Z <= 18) {
        t.eK = QStringLiteral("Ka:") + ka + QStringLiteral("; Kb:") + kb + edge;
        t.hasKBeta = true;
    } else {
        t.eK = QStringLiteral("K") + Alpha + QLatin1Char(':') + ka + QStringLiteral("; K") + Beta +
               QLatin1Char(':') + kb + edge;
        t.eL = QStringLiteral("L") + Alpha + QLatin1Char(':') + keV(e.energyLAlpha, locale) +
               QStringLiteral("; L") + Beta + QLatin1Char(':') + keV(e.energyLBeta, locale) +
               QStringLiteral("; L-I-Edge:") + keV(e.energyL1Edge, locale) +
               QStringLiteral("; L-II-Edge:") + keV(e.energyL2Edge, locale) +
               QStringLiteral("; L-III-Edge:") + keV(e.energyL3Edge, locale);
        t.hasL = true;
        t.hasKBeta = true;
    }
    return t;
}

// For Z outside 3..100, returns false and leaves the state untouched. hasKBeta uses the same Z >
// 10 rule as elementTexts.
bool ElementTable::select(int Z)
{
    const std::optional<ElementInfo> element = elementByZ(Z);
    if (!element)
        return false;
    selectedZ = Z;
    elementSymbol = element->symbol;
    elementName = element->name;
    energies = LineEnergy(Z);
    hasKBeta = Z > 10;
    return true;
}

// With nothing selected (selectedZ 0), returns default texts: empty strings and both flags false.
ElementTexts ElementTable::texts(const QLocale& locale) const
{
    const std::optional<ElementInfo> element = elementByZ(selectedZ);
    return element ? elementTexts(*element, energies, locale) : ElementTexts{};
}

// Nothing is added without an element, with neither box checked, or once listCount is above
// ListLimit. The limit is tested before the counts grow, so at 16 an add with both boxes checked
// brings the count to 20. Each checked family adds 2.
std::optional<QString> ElementTable::add(bool kChecked, bool lChecked)
{
    if (selectedZ <= 0 || listCount > ListLimit || (!kChecked && !lChecked))
        return std::nullopt;
    QString line = elementName + QStringLiteral(" (") + elementSymbol + QStringLiteral("): ");
    if (kChecked) {
        line += QStringLiteral("K") + Alpha + QStringLiteral(", K") + Beta + QStringLiteral("; ");
        listCount += 2;
    }
    if (lChecked) {
        line += QStringLiteral("L") + Alpha + QStringLiteral(", L") + Beta + QStringLiteral("; ");
        listCount += 2;
    }
    return line;
}

// A missing energyPixel function counts as pixel 0. Non-finite pixels are moved off the chart to
// chartWidth + 1, and so are pixels exactly on or outside the plot's left or right x. Otherwise
// the pixel is rounded, so 120.5 becomes 120.
int markerPixel(const MarkerGeometry& g, double energy)
{
    const double px = g.energyPixel ? g.energyPixel(energy) : 0.0;
    if (!std::isfinite(px) || px >= g.plot.x() + g.plot.width() || px <= g.plot.x())
        return g.chartWidth + 1;
    return nearest(px);
}

// The dotted K-edge line spans the whole plot, and its label sits 5 px right of it and 17 px below
// the top. The solid lines are sized from the chart height, not the plot height. With chartHeight
// 300, K-alpha rises to bottom - 240. K-beta is scaled by KBetaRatio of the K-alpha energy times
// 0.8, and the conversion to int truncates.
MarkerFigures kMarkers(const ElementTable& table, const MarkerGeometry& g)
{
    MarkerFigures f;
    const int bottom = g.plot.bottom();
    const int top = g.plot.top();
    const int edge = markerPixel(g, table.energies.energyKEdge);
    f.lines.push_back({{edge, bottom}, {edge, top}, true});
    f.texts.push_back({{edge + 5, top + 17}, QStringLiteral("K-Edge")});
    f.texts.push_back({{g.plot.left() + 10, top + 5}, table.elementName});

    const int ka = markerPixel(g, table.energies.energyKAlpha);
    const int kaTop = bottom - static_cast<int>(0.8 * g.chartHeight);
    f.lines.push_back({{ka, bottom}, {ka, kaTop}, false});
    f.texts.push_back({{ka + 5, kaTop}, QStringLiteral("K") + Alpha});
    if (table.hasKBeta) {
        const double r = KBetaRatio(table.energies.energyKAlpha) * 0.8;
        const int kb = markerPixel(g, table.energies.energyKBeta);
        const int kbTop = bottom - static_cast<int>(g.chartHeight * r);
        f.lines.push_back({{kb, bottom}, {kb, kbTop}, false});
        f.texts.push_back({{kb + 5, kbTop}, QStringLiteral("K") + Beta});
    }
    return f;
}

// The three edge labels step down 12 px each (top + 17, + 29, + 41) so they do not overlap. The
// element name goes at the same spot kMarkers uses, so it is written only when the K markers are
// off. L-alpha rises to 0.8 and L-beta to 0.5 of the chart height.
MarkerFigures lMarkers(const ElementTable& table, const MarkerGeometry& g)
{
    MarkerFigures f;
    const int bottom = g.plot.bottom();
    const int top = g.plot.top();
    const std::array<std::pair<double, const char*>, 3> edges = {{
        {table.energies.energyL1Edge, "L-I-Edge"},
        {table.energies.energyL2Edge, "L-II-Edge"},
        {table.energies.energyL3Edge, "L-III-Edge"},
    }};
    int textTop = top + 17;
    for (const auto& [energy, text] : edges) {
        const int x = markerPixel(g, energy);
        f.lines.push_back({{x, bottom}, {x, top}, true});
        f.texts.push_back({{x + 5, textTop}, QString::fromLatin1(text)});
        textTop += 12;
    }
    if (!table.showKMarkers)
        f.texts.push_back({{g.plot.left() + 10, top + 5}, table.elementName});

    const std::array<std::tuple<double, double, QChar>, 2> lines = {{
        {table.energies.energyLAlpha, 0.8, Alpha},
        {table.energies.energyLBeta, 0.5, Beta},
    }};
    for (const auto& [energy, share, letter] : lines) {
        const int x = markerPixel(g, energy);
        const int lineTop = bottom - static_cast<int>(share * g.chartHeight);
        f.lines.push_back({{x, bottom}, {x, lineTop}, false});
        f.texts.push_back({{x + 5, lineTop}, QStringLiteral("L") + letter});
    }
    return f;
}

// Fits the line energy = Offset + Slope·i through index n1 - 1 at E1 and index n2 - 1 at E2, so n1
// and n2 must differ. For n1 101, n2 201, E1 1 and E2 2, Slope is 0.01 and Offset is 0, so index
// 100 is 1 keV. Noise terms are overwritten only when no fit has set them.
void ElementPreview::calibrate(DetectorModel& model, double n1, double n2, double E1, double E2,
                               bool noiseCalibrated)
{
    model.Offset = ((n2 - 1.0) * E1 - (n1 - 1.0) * E2) / (n2 - n1);
    model.Slope = (E2 - E1) / (n2 - n1);
    if (!noiseCalibrated) {
        model.Sigma = 0.25 / model.Slope;
        model.B = 0.0;
        model.Fano = 0.113;
    }
}

// Inverts the calibration to get fractional point indices. With Offset 0 and Slope 0.01, 6.4 keV
// sits at index 640. The K-beta share uses the same KBetaRatio as kMarkers.
void ElementPreview::setLines(const LineEnergies& energies, const DetectorModel& model)
{
    positionKAlpha = (energies.energyKAlpha - model.Offset) / model.Slope;
    positionKBeta = (energies.energyKBeta - model.Offset) / model.Slope;
    ratio = KBetaRatio(energies.energyKAlpha);
}

// If chanNum is not positive, or the scale is zero or non-finite, the range becomes empty (0 to
// -1) and polyline draws nothing. Otherwise the plot edges are turned into indices and clamped.
// With zero at 50, full range at 1074 and 1024 points, the scale is 1 px per point, so plotLeft 40
// gives 0 and plotRight 600 gives 550.
void ElementPreview::setRange(int channelZero, int pixelForFullRange, int chanNum, int plotLeft,
                              int plotRight)
{
    channelZeroPixel = channelZero;
    pixelsPerChannel =
        chanNum > 0 ? static_cast<double>(pixelForFullRange - channelZero) / chanNum : 0.0;
    if (pixelsPerChannel == 0.0 || !std::isfinite(pixelsPerChannel)) {
        previewFirst = 0;
        previewLast = -1;
        return;
    }
    const double first = std::nearbyint((plotLeft - channelZero) / pixelsPerChannel);
    const double last = std::nearbyint((plotRight - channelZero) / pixelsPerChannel);
    previewFirst = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(chanNum)));
    previewLast = static_cast<int>(std::clamp(last, -1.0, static_cast<double>(chanNum - 1)));
}

// B holds a pixel offset from the zero line until curve turns it back into counts. The amplitude
// is reset, so the preview starts flat until follow is called.
void ElementPreview::setBaseline(DetectorModel& model, int zeroLine, int baselinePixel)
{
    zeroLinePixel = zeroLine;
    previewBaseline = baselinePixel;
    previewAmplitude = 0;
    model.B = baselinePixel - zeroLine;
}

// The K-beta peak is the K-alpha amplitude scaled by ratio, each at its own position.
std::array<Peak, 2> ElementPreview::peaks(double amplitudeKAlpha) const
{
    return {Peak{amplitudeKAlpha, positionKAlpha}, Peak{ratio * amplitudeKAlpha, positionKBeta}};
}

// One point per index from previewFirst to previewLast. The amplitude and B are both in pixels
// here, so the model value is a pixel offset added to zeroLinePixel.
QVector<QPoint> ElementPreview::polyline(const DetectorModel& model) const
{
    QVector<QPoint> points;
    const std::array<Peak, 2> lines = peaks(previewAmplitude);
    for (int i = previewFirst; i <= previewLast; ++i)
        points.push_back({nearest(i * pixelsPerChannel + channelZeroPixel),
                          nearest(FitModel(i, lines, model) + zeroLinePixel)});
    return points;
}

// Reads B as the pixel offset set by setBaseline, maps the baseline pixel through valueAt to
// counts, and takes the amplitude as the value at the mouse height minus that baseline. Because B
// is overwritten with counts, this must follow setBaseline once. A negative chanNum gives an empty
// vector.
std::vector<double> ElementPreview::curve(DetectorModel& model, int chanNum,
                                          const std::function<double(double pixel)>& valueAt) const
{
    model.B = valueAt(nearest(model.B) + zeroLinePixel);
    const double amplitude = valueAt(previewBaseline + previewAmplitude) - model.B;
    const std::array<Peak, 2> lines = peaks(amplitude);
    std::vector<double> y(static_cast<std::size_t>(std::max(chanNum, 0)));
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = FitModel(static_cast<double>(i), lines, model);
    return y;
}

} // namespace quarvel
