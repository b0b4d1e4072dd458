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

QString usage()
{
    return QStringLiteral(
        "Usage: quarvel-cli elements Z|SYMBOL [--json]\n\n"
        "The energies of the K and L lines and absorption edges of one element\n"
        "(Z 3 to 100; Md, No and Lr give Fm), in keV, as the element table shows\n"
        "them.\n\n"
        "  --json  one JSON object: Z, symbol, name, KAlpha, KBeta, LAlpha, LBeta,\n"
        "          KEdge, L1Edge, L2Edge, L3Edge (keV, full precision).\n\n"
        "Exit status: 0 done, 2 the command line is wrong or the element unknown.\n");
}

std::optional<ElementInfo> findElement(const QString& text)
{
    bool isNumber = false;
    const int Z = text.toInt(&isNumber);
    return isNumber ? elementByZ(Z) : elementBySymbol(text);
}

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
    if (positional.size() != 1 || positional.front().isEmpty()) {
        streams.err << usage();
        return ExitUsage;
    }
    const std::optional<ElementInfo> element = findElement(positional.front());
    if (!element) {
        streams.err << QStringLiteral("elements: unknown element '") << positional.front()
                    << QStringLiteral("' (Z 3 to 100 or its symbol)\n");
        return ExitUsage;
    }

    const LineEnergies e = LineEnergy(element->Z);
    if (json) {
        const QJsonObject o{
            {QStringLiteral("Z"), element->Z},          {QStringLiteral("symbol"), element->symbol},
            {QStringLiteral("name"), element->name},    {QStringLiteral("KAlpha"), e.energyKAlpha},
            {QStringLiteral("KBeta"), e.energyKBeta},   {QStringLiteral("LAlpha"), e.energyLAlpha},
            {QStringLiteral("LBeta"), e.energyLBeta},   {QStringLiteral("KEdge"), e.energyKEdge},
            {QStringLiteral("L1Edge"), e.energyL1Edge}, {QStringLiteral("L2Edge"), e.energyL2Edge},
            {QStringLiteral("L3Edge"), e.energyL3Edge},
        };
        streams.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
        return ExitOk;
    }

    const QChar alpha(0x03B1);
    const QChar beta(0x03B2);
    const std::pair<QString, double> rows[] = {
        {QStringLiteral("K") + alpha, e.energyKAlpha},
        {QStringLiteral("K") + beta, e.energyKBeta},
        {QStringLiteral("L") + alpha, e.energyLAlpha},
        {QStringLiteral("L") + beta, e.energyLBeta},
        {QStringLiteral("K-Edge"), e.energyKEdge},
        {QStringLiteral("L-I-Edge"), e.energyL1Edge},
        {QStringLiteral("L-II-Edge"), e.energyL2Edge},
        {QStringLiteral("L-III-Edge"), e.energyL3Edge},
    };
    streams.out << element->name << QStringLiteral(" (") << element->symbol
                << QStringLiteral("), Z=") << element->Z << QStringLiteral(", energies in keV\n");
    for (const auto& [label, value] : rows)
        streams.out << label.leftJustified(12) << formatFixed(value, 2, 4) << '\n';
    return ExitOk;
}

} // namespace

Command elementsCommand()
{
    return {QStringLiteral("elements"),
            QStringLiteral("K and L line and edge energies of an element"), runElements};
}

} // namespace quarvel::cli
