// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace quarvel {

struct AxisPoint;
struct FitOutcome;
enum class DistanceUnits;

// A table of results as the user sees it, with the numbers behind each cell:
// copied text carries what is shown, a CSV file the numbers as computed, so
// that a spreadsheet gets every digit and no locale's decimal comma.
class ResultTable {
public:
    struct Cell {
        QString shown;
        std::optional<double> exact; // none: the shown text is the content
    };
    using Row = std::vector<Cell>;

    explicit ResultTable(QStringList columns = {}) : columns_(std::move(columns)) {}

    const QStringList& columns() const { return columns_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const Row& row(int r) const { return rows_.at(static_cast<std::size_t>(r)); }
    void addRow(Row row);
    void clear() { rows_.clear(); }

    // Tab-separated lines of the header and the rows `rows` (all when empty),
    // each line ended by a line feed.
    QString text(std::span<const int> rows = {}) const;
    // RFC 4180: comma-separated, fields quoted where they must be, CRLF line ends.
    QString csv() const;

private:
    QStringList columns_;
    std::vector<Row> rows_;
};

ResultTable::Cell textCell(const QString& text);
ResultTable::Cell numberCell(double value, int decimals, int significant,
                             const QLocale& locale = QLocale());

// The results of the fit, integral and distance tools, one quantity a row:
// "Tool", "Curve", "From", "To", "Quantity", "Value", "Uncertainty", "Unit".
ResultTable toolResultsTable();
// From and To are the x values of the interval's ends.
void addFitRows(ResultTable& table, const QString& curve, double from, double to,
                const FitOutcome& outcome, bool calAsE, const QLocale& locale = QLocale());
void addIntegralRows(ResultTable& table, const QString& curve, double from, double to,
                     double integral, bool calAsE, const QLocale& locale = QLocale());
void addDistanceRows(ResultTable& table, const QString& curve, AxisPoint first, AxisPoint second,
                     DistanceUnits units, const QLocale& locale = QLocale());

} // namespace quarvel
