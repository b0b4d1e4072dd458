// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/results_table.h"

#include <QDockWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace quarvel {

class Prompts;

// The Results panel: a dock beside the chart that lists the peaks found, the
// elements that explain them and the results of the chart tools. The user can
// close it; the View menu shows it again. Each page copies as text and saves
// as CSV.
class ResultsPanel : public QDockWidget {
    Q_OBJECT

public:
    enum class Page { Peaks = 0, Elements = 1, Tools = 2 };

    static inline const QString SaveTitle = QStringLiteral("Save Results as CSV");
    static inline const QString CsvFilter = QStringLiteral("CSV files (*.csv)");

    ResultsPanel(Prompts& prompts, QWidget* parent = nullptr);

    // The tables and buttons are made when the panel is first shown or
    // filled: a window that starts with the panel closed does not wait for them.
    void ensureBuilt();
    void setVisible(bool visible) override;

    void setPeaks(const ResultTable& peaks);
    // The lines a peak may stand for, under a caption that names the peak.
    void setCandidates(const QString& caption, const ResultTable& candidates);
    void setElements(const ResultTable& elements);
    // The chart tools' rows; the newest rows are scrolled into view.
    ResultTable& toolResults() { return tools_; }
    void toolResultsChanged();

    const ResultTable& peaks() const { return peaks_; }
    const ResultTable& candidates() const { return candidates_; }
    const ResultTable& elements() const { return elements_; }
    const ResultTable& table(Page page) const;

    void showPage(Page page);
    Page page() const;
    // Selects a row of the peak table without reporting it back.
    void selectPeakRow(int row);
    int selectedPeakRow() const;

    // The user picked a row of the peak table.
    std::function<void(int row)> peakRowClicked;

    // Handlers of the buttons.
    // The selected rows of the page shown, or all of them, with the header.
    QString copyText() const;
    void btCopyClick();
    void btSaveCsvClick();
    void btClearClick();
    // The folder the CSV dialog opens in.
    QString csvFolder;

    QTabWidget* tabs = nullptr;
    QTableWidget* tbPeaks = nullptr;
    QLabel* lbCandidates = nullptr;
    QTableWidget* tbCandidates = nullptr;
    QTableWidget* tbElements = nullptr;
    QTableWidget* tbTools = nullptr;
    QPushButton* btCopy = nullptr;
    QPushButton* btSaveCsv = nullptr;
    QPushButton* btClear = nullptr;

private:
    QTableWidget* widgetOf(Page page) const;
    static void fill(QTableWidget* widget, const ResultTable& table);

    Prompts& prompts_;
    ResultTable peaks_;
    ResultTable candidates_;
    ResultTable elements_;
    ResultTable tools_ = toolResultsTable();
    bool selecting_ = false;
};

} // namespace quarvel
