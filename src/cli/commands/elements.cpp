// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// elements: the line and edge energies the element table shows for one element.
#include "cli/cli.h"

#include "base/number_format.h"
#include "display/element_lines.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace quarvel::cli {

namespace {

// Goes to stdout for --help and to stderr when the arguments are wrong.
QString usage()
{
    return QStringLiteral(
        "Usage: quarvel-cli elements Z|SYMBOL [--json]\n\n"
        "The energies of the K and L lines and absorption edges of one element\n"
        "(Z 3 to 100; Md, No and Lr give Fm), in keV, as the element table shows\n"
        "them.\n\n"
        "  --json  one JSON object: Z, symbol, name, KAlpha, KBeta, LAlpha, LBeta,\n"
        "          KEdge, L1Edge, L2Edge, L3Edge (keV, full precision; null for a\n"
        "          line the table does not show: Kβ up to Z 10, L up to Z 18).\n\n"
        "Exit status: 0 done, 2 the command line is wrong or the element unknown.\n");
}

// A text that converts completely to an integer is taken as Z, anything else as a symbol; "26"
// goes to elementByZ(26), while "26a" fails toInt and is looked up as a symbol.
std::optional<ElementInfo> findElement(const QString& text)
{
    bool isNumber = false;
    const int Z = text.toInt(&isNumber);
    return isNumber ? elementByZ(Z) : elementBySymbol(text);
}

// Reads the arguments by hand rather than with QCommandLineParser; --help or -h returns the usage
// at once, wherever it stands among the arguments.
int runElements(const QStringList& arguments, Streams& streams)
{
    bool json = false;
    QStringList positional;
    for (const QString& a : arguments) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            streams.out << usage();
            return ExitOk;
        }
        if (a == QLatin1String("--json"))
            json = true;
        else if (a.startsWith(QLatin1String("--")))
            positional.push_back(QString()); // an unknown option spoils the line
        else
            positional.push_back(a);
    }
    // Exactly one non-empty word must remain: "elements 26 --x" leaves two entries, the second
    // empty, and fails with the usage on stderr.
    if (positional.size() != 1 || positional.front().isEmpty()) {
        streams.err << usage();
        return ExitUsage;
    }
    const std::optional<ElementInfo> element = findElement(positional.front());
    // An unknown element exits with 2, the same as a command-line mistake, as the usage text
    // promises.
    if (!element) {
        streams.err << QStringLiteral("elements: unknown element '") << positional.front()
                    << QStringLiteral("' (Z 3 to 100 or its symbol)\n");
        return ExitUsage;
    }

    const LineEnergies e = LineEnergy(element->Z);
    // The fitted formulas hold only where the table shows a line: beyond
    // that, for light elements, they give nonsense.
    const ElementTexts shown = elementTexts(*element, e);
    // Greek small alpha and beta, used to build labels such as Kα.
    const QChar alpha(0x03B1);
    const QChar beta(0x03B2);
    // Pairs the label of the text output with the JSON key; a row whose shown flag is false is
    // left out of the text and becomes null in the JSON.
    struct Row {
        QString label;
        const char* key;
        double value;
        bool shown;
    };
    // Kα and the K edge are always shown; Kβ follows hasKBeta, and every L line and L edge follows
    // hasL.
    const Row rows[] = {
        {QStringLiteral("K") + alpha, "KAlpha", e.energyKAlpha, true},
        {QStringLiteral("K") + beta, "KBeta", e.energyKBeta, shown.hasKBeta},
        {QStringLiteral("L") + alpha, "LAlpha", e.energyLAlpha, shown.hasL},
        {QStringLiteral("L") + beta, "LBeta", e.energyLBeta, shown.hasL},
        {QStringLiteral("K-Edge"), "KEdge", e.energyKEdge, true},
        {QStringLiteral("L-I-Edge"), "L1Edge", e.energyL1Edge, shown.hasL},
        {QStringLiteral("L-II-Edge"), "L2Edge", e.energyL2Edge, shown.hasL},
        {QStringLiteral("L-III-Edge"), "L3Edge", e.energyL3Edge, shown.hasL},
    };
    if (json) {
        QJsonObject o{
            {QStringLiteral("Z"), element->Z},
            {QStringLiteral("symbol"), element->symbol},
            {QStringLiteral("name"), element->name},
        };
        for (const Row& r : rows)
            o.insert(QLatin1String(r.key), r.shown ? QJsonValue(r.value) : QJsonValue());
        // Indented JSON, unlike the compact single line that fit, histogram, peaks and identify
        // print.
        streams.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
        return ExitOk;
    }

    streams.out << element->name << QStringLiteral(" (") << element->symbol
                << QStringLiteral("), Z=") << element->Z << QStringLiteral(", energies in keV\n");
    for (const Row& r : rows)
        if (r.shown)
            streams.out << r.label.leftJustified(12) << formatFixed(r.value, 2, 4) << '\n';
    return ExitOk;
}

} // namespace

Command elementsCommand()
{
    return {QStringLiteral("elements"),
            QStringLiteral("K and L line and edge energies of an element"), runElements};
}

} // namespace quarvel::cli
