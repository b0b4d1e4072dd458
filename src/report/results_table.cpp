// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/results_table.h"

#include "analysis/chart_tools.h"
#include "analysis/fit_report.h"
#include "analysis/mca_fit.h"
#include "base/number_format.h"

#include <cmath>

namespace quarvel {

namespace {

// A cell that carries an exact number writes that number, not its shown text, in the shortest form
// that reads back to the same double, with a point for the decimal separator. For example, shown
// "1,50" with exact 1.5 writes 1.5. NaN and infinities give an empty field.
QString csvField(const ResultTable::Cell& cell)
{
    if (cell.exact) {
        if (!std::isfinite(*cell.exact))
            return {};
        return QString::number(*cell.exact, 'g', QLocale::FloatingPointShortest);
    }
    // Text is quoted only when it holds a comma, a double quote or a line break, and inner quotes
    // are doubled: a"b,c becomes "a""b,c".
    QString text = cell.shown;
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A tab or line break inside a shown text would split the copied table.
QString plain(QString text)
{
    // Each of the three characters becomes one space, so the text keeps its length and the columns
    // stay one line each.
    for (QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

// The unit of the x axis: keV when the axis is calibrated, channels otherwise.
QString xUnit(bool calAsE)
{
    return calAsE ? QStringLiteral("keV") : QStringLiteral("Channel");
}

// Interval ends as the integral's text writes them.
ResultTable::Cell xCell(double x, bool calAsE, const QLocale& locale)
{
    // Energies get two decimals and channels none; 6 goes to formatFixed as the significant count.
    return numberCell(x, calAsE ? 2 : 0, 6, locale);
}

} // namespace

// A row is padded with empty cells, or cut, to the column count, so every row lines up with the
// header in text() and csv().
void ResultTable::addRow(Row row)
{
    row.resize(static_cast<std::size_t>(columns_.size()));
    rows_.push_back(std::move(row));
}

// Selected rows are printed in the order given. An index out of range is skipped and a repeated
// index is printed again, so a span of only bad indices yields just the header line.
QString ResultTable::text(std::span<const int> rows) const
{
    QStringList header;
    for (const QString& c : columns_)
        header << plain(c);
    QString out = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    const auto line = [&](const Row& row) {
        QStringList cells;
        for (const Cell& c : row)
            cells << plain(c.shown);
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    // An empty span means the whole table, in insertion order.
    if (rows.empty()) {
        for (const Row& row : rows_)
            line(row);
    } else {
        for (int r : rows)
            if (r >= 0 && r < rowCount())
                line(rows_[static_cast<std::size_t>(r)]);
    }
    return out;
}

// Header names go through textCell so that they are quoted by the same rule as text cells.
QString ResultTable::csv() const
{
    QStringList header;
    for (const QString& c : columns_)
        header << csvField(textCell(c));
    // CRLF line ends, the header line included.
    QString out = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Row& row : rows_) {
        QStringList cells;
        for (const Cell& c : row)
            cells << csvField(c);
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

// No exact number, so csvField writes the text itself.
ResultTable::Cell textCell(const QString& text)
{
    return {text, std::nullopt};
}

// The shown text follows the locale, and the kept value gives the CSV every digit.
ResultTable::Cell numberCell(double value, int decimals, int significant, const QLocale& locale)
{
    return {formatFixed(value, decimals, significant, locale), value};
}

// Eight columns; addFitRows, addIntegralRows and addDistanceRows fill their cells in this order.
ResultTable toolResultsTable()
{
    return ResultTable({QStringLiteral("Tool"), QStringLiteral("Curve"), QStringLiteral("From"),
                        QStringLiteral("To"), QStringLiteral("Quantity"), QStringLiteral("Value"),
                        QStringLiteral("Uncertainty"), QStringLiteral("Unit")});
}

// A failed fit adds one row whose Quantity is "Message" and whose Value is the outcome's text;
// addRow pads Uncertainty and Unit as empty. A fit that succeeded adds one row per item of
// FitResultItems.
void addFitRows(ResultTable& table, const QString& curve, double from, double to,
                const FitOutcome& outcome, bool calAsE, const QLocale& locale)
{
    const ResultTable::Cell tool = textCell(QStringLiteral("Gauss-Fit"));
    const ResultTable::Cell fromCell = xCell(from, calAsE, locale);
    const ResultTable::Cell toCell = xCell(to, calAsE, locale);
    if (!outcome.succeeded) {
        table.addRow({tool, textCell(curve), fromCell, toCell, textCell(QStringLiteral("Message")),
                      textCell(outcome.text)});
        return;
    }
    using Kind = FitResultItem::Kind;
    const QString counts = QStringLiteral("Counts");
    for (const FitResultItem& item : FitResultItems(outcome, locale)) {
        QString unit;
        // Amplitude and baseline are counts, and position, width and noise take the x unit. Fano
        // and Chi2PerDof leave the unit empty.
        switch (item.kind) {
        case Kind::Amplitude:
        case Kind::Baseline:
            unit = counts;
            break;
        case Kind::Position:
        case Kind::PeakWidth:
        case Kind::Noise:
            unit = xUnit(calAsE);
            break;
        case Kind::Fano:
        case Kind::Chi2PerDof:
            break;
        }
        // The comment writes "value±error"; the table gives each its column.
        const qsizetype pm = item.shown.indexOf(QStringLiteral("±"));
        // "12.3±0.4" splits into shown value "12.3" and shown error "0.4". Without a "±", the
        // whole text is the value and the error's shown text stays empty even when it has an exact
        // number.
        ResultTable::Cell value{pm < 0 ? item.shown : item.shown.left(pm), item.value};
        ResultTable::Cell error;
        if (item.error) {
            error.exact = *item.error;
            if (pm >= 0)
                error.shown = item.shown.mid(pm + 1);
        }
        table.addRow({tool, textCell(curve), fromCell, toCell, textCell(item.quantity), value, error,
                      textCell(unit)});
    }
}

void addIntegralRows(ResultTable& table, const QString& curve, double from, double to,
                     double integral, bool calAsE, const QLocale& locale)
{
    // One row per integral, with an empty Uncertainty and the area in counts shown with no
    // decimals.
    table.addRow({textCell(QStringLiteral("Integral")), textCell(curve),
                  xCell(from, calAsE, locale), xCell(to, calAsE, locale),
                  textCell(QStringLiteral("Integral")), numberCell(integral, 0, 6, locale), {},
                  textCell(QStringLiteral("Counts"))});
}

// Two rows, one for X and one for Y. Here From and To hold the two points' coordinates on that
// axis, not interval ends, and the distance is signed: second minus first. X is in keV, channels
// or us by the units, and Y is in mV for pulses, counts otherwise.
void addDistanceRows(ResultTable& table, const QString& curve, AxisPoint first, AxisPoint second,
                     DistanceUnits units, const QLocale& locale)
{
    const QString xUnitText = units == DistanceUnits::Energy     ? QStringLiteral("keV")
                              : units == DistanceUnits::Channels ? QStringLiteral("Channels")
                                                                 : QStringLiteral("us");
    const QString yUnitText =
        units == DistanceUnits::Pulse ? QStringLiteral("mV") : QStringLiteral("Counts");
    const ResultTable::Cell tool = textCell(QStringLiteral("Distance"));
    // The same decimals as the distance text in the status bar.
    table.addRow({tool, textCell(curve), numberCell(first.x, 2, 6, locale),
                  numberCell(second.x, 2, 6, locale), textCell(QStringLiteral("X-Distance")),
                  numberCell(second.x - first.x, 2, 6, locale), {}, textCell(xUnitText)});
    table.addRow({tool, textCell(curve), numberCell(first.y, 0, 6, locale),
                  numberCell(second.y, 0, 6, locale), textCell(QStringLiteral("Y-Distance")),
                  numberCell(second.y - first.y, 0, 6, locale), {}, textCell(yUnitText)});
}

} // namespace quarvel
