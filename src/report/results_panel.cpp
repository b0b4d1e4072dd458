// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/results_panel.h"

#include "base/prompts.h"
#include "spectra/spectrum_export.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace quarvel {

namespace {

// Every table is read-only, selects whole rows, hides row numbers, sizes rows to the font height
// plus 6 pixels and stretches its last column.
QTableWidget* makeTable(const char* name, QWidget* parent)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setAlternatingRowColors(true);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setWordWrap(false);
    return t;
}

} // namespace

// No child widgets are made here; they are built on first show or first use, through ensureBuilt.
ResultsPanel::ResultsPanel(Prompts& prompts, QWidget* parent)
    : QDockWidget(QStringLiteral("Results"), parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("dkResults"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
}

// Builds the contents before the dock is first shown.
void ResultsPanel::setVisible(bool visible)
{
    if (visible)
        ensureBuilt();
    QDockWidget::setVisible(visible);
}

// tabs serves as the built flag: every widget pointer is set in this one call, so any method that
// reads them must call this first or check tabs. The order of addTab must match the Page values,
// because page() and showPage() cast between the two.
void ResultsPanel::ensureBuilt()
{
    if (tabs)
        return;
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    tabs = new QTabWidget(body);
    tabs->setObjectName(QStringLiteral("tabResults"));

    // The peak page is a vertical splitter with the peak table above the candidate list, sharing
    // height 3:2.
    auto* peaksPage = new QSplitter(Qt::Vertical, tabs);
    tbPeaks = makeTable("tbPeaks", peaksPage);
    auto* candidatesBox = new QWidget(peaksPage);
    auto* candidatesLayout = new QVBoxLayout(candidatesBox);
    candidatesLayout->setContentsMargins(0, 2, 0, 0);
    lbCandidates = new QLabel(
        QStringLiteral("Click a peak on the chart to see the lines it may be."), candidatesBox);
    lbCandidates->setObjectName(QStringLiteral("lbCandidates"));
    tbCandidates = makeTable("tbCandidates", candidatesBox);
    candidatesLayout->addWidget(lbCandidates);
    candidatesLayout->addWidget(tbCandidates);
    peaksPage->setStretchFactor(0, 3);
    peaksPage->setStretchFactor(1, 2);
    tbElements = makeTable("tbElements", tabs);
    tbTools = makeTable("tbTools", tabs);
    tabs->addTab(peaksPage, QStringLiteral("&Peaks"));
    tabs->addTab(tbElements, QStringLiteral("&Elements"));
    tabs->addTab(tbTools, QStringLiteral("&Tool Results"));
    layout->addWidget(tabs);

    auto* buttons = new QHBoxLayout;
    btCopy = new QPushButton(QStringLiteral("&Copy"), body);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btCopy->setToolTip(QStringLiteral("Copy the selected rows, or all rows, as text"));
    btSaveCsv = new QPushButton(QStringLiteral("&Save as CSV..."), body);
    btSaveCsv->setObjectName(QStringLiteral("btSaveCsv"));
    btClear = new QPushButton(QStringLiteral("C&lear"), body);
    btClear->setObjectName(QStringLiteral("btClear"));
    btClear->setToolTip(QStringLiteral("Remove the results of the chart tools"));
    buttons->addWidget(btCopy);
    buttons->addWidget(btSaveCsv);
    buttons->addStretch(1);
    buttons->addWidget(btClear);
    layout->addLayout(buttons);
    setWidget(body);

    connect(btCopy, &QPushButton::clicked, this, &ResultsPanel::btCopyClick);
    connect(btSaveCsv, &QPushButton::clicked, this, &ResultsPanel::btSaveCsvClick);
    connect(btClear, &QPushButton::clicked, this, &ResultsPanel::btClearClick);
    // Clear works only on the tool page; it starts disabled because the first page shown is Peaks.
    connect(tabs, &QTabWidget::currentChanged, this,
            [this] { btClear->setEnabled(page() == Page::Tools); });
    btClear->setEnabled(false);
    // One Copy shortcut per table, scoped to the widget, so it fires only for the table with
    // focus; this is how copyText can tell that the candidate list is meant.
    for (QTableWidget* t : {tbPeaks, tbCandidates, tbElements, tbTools}) {
        auto* copy = new QShortcut(QKeySequence::Copy, t, nullptr, nullptr, Qt::WidgetShortcut);
        connect(copy, &QShortcut::activated, this, &ResultsPanel::btCopyClick);
    }
    // Only selections the user makes are reported. The selecting_ flag hides the changes made by
    // setPeaks and selectPeakRow, and the callback may be unset.
    connect(tbPeaks, &QTableWidget::itemSelectionChanged, this, [this] {
        if (selecting_ || !peakRowClicked)
            return;
        const int row = selectedPeakRow();
        if (row >= 0)
            peakRowClicked(row);
    });
    // Tool results gathered before the panel was built are shown here.
    fill(tbTools, tools_);
}

// clearContents keeps the header items, so the column count and labels are set again from the
// table. Each item becomes owned by the widget.
void ResultsPanel::fill(QTableWidget* widget, const ResultTable& table)
{
    widget->clearContents();
    widget->setColumnCount(static_cast<int>(table.columns().size()));
    widget->setHorizontalHeaderLabels(table.columns());
    widget->setRowCount(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        const ResultTable::Row& row = table.row(r);
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            const ResultTable::Cell& cell = row[static_cast<std::size_t>(c)];
            auto* item = new QTableWidgetItem(cell.shown);
            if (cell.exact)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widget->setItem(r, c, item);
        }
    }
    widget->resizeColumnsToContents();
}

// The stored copy is what Copy and Save as CSV read. Refilling can change the selection and emit
// itemSelectionChanged, so selecting_ is held around it.
void ResultsPanel::setPeaks(const ResultTable& peaks)
{
    ensureBuilt();
    peaks_ = peaks;
    selecting_ = true;
    fill(tbPeaks, peaks_);
    selecting_ = false;
}

void ResultsPanel::setCandidates(const QString& caption, const ResultTable& candidates)
{
    ensureBuilt();
    candidates_ = candidates;
    lbCandidates->setText(caption);
    fill(tbCandidates, candidates_);
}

void ResultsPanel::setElements(const ResultTable& elements)
{
    ensureBuilt();
    elements_ = elements;
    fill(tbElements, elements_);
}

// Rebuilds the tool page from tools_ and scrolls to its last row.
void ResultsPanel::toolResultsChanged()
{
    ensureBuilt();
    fill(tbTools, tools_);
    if (tools_.rowCount() > 0)
        tbTools->scrollToBottom();
}

// Peaks returns the stored peak table; Tools, and any other value, falls through to tools_.
const ResultTable& ResultsPanel::table(Page p) const
{
    switch (p) {
    case Page::Peaks:
        return peaks_;
    case Page::Elements:
        return elements_;
    case Page::Tools:
        break;
    }
    return tools_;
}

// Before the panel is built these pointers are null, so the result may be null.
QTableWidget* ResultsPanel::widgetOf(Page p) const
{
    switch (p) {
    case Page::Peaks:
        return tbPeaks;
    case Page::Elements:
        return tbElements;
    case Page::Tools:
        break;
    }
    return tbTools;
}

void ResultsPanel::showPage(Page p)
{
    ensureBuilt();
    tabs->setCurrentIndex(static_cast<int>(p));
}

ResultsPanel::Page ResultsPanel::page() const
{
    // Before it is built the panel shows its first page.
    if (!tabs)
        return Page::Peaks;
    // The clamp keeps the cast within the three Page values, even when currentIndex() is -1.
    return static_cast<Page>(std::clamp(tabs->currentIndex(), 0, 2));
}

// A row out of range, such as -1, clears the selection instead. selecting_ stops the change from
// being reported back through peakRowClicked.
void ResultsPanel::selectPeakRow(int row)
{
    ensureBuilt();
    selecting_ = true;
    if (row < 0 || row >= tbPeaks->rowCount()) {
        tbPeaks->clearSelection();
    } else {
        tbPeaks->selectRow(row);
        tbPeaks->scrollToItem(tbPeaks->item(row, 0));
    }
    selecting_ = false;
}

// Gives the top row of the first selected range, or -1 when nothing is selected or the panel is
// not built.
int ResultsPanel::selectedPeakRow() const
{
    if (!tbPeaks)
        return -1;
    const QList<QTableWidgetSelectionRange> ranges = tbPeaks->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.constFirst().topRow();
}

QString ResultsPanel::copyText() const
{
    // On the peak page the candidate list is copied when it has the focus.
    const bool candidates = tabs && page() == Page::Peaks && tbCandidates->hasFocus();
    const QTableWidget* widget = candidates ? tbCandidates : widgetOf(page());
    const ResultTable& t = candidates ? candidates_ : table(page());
    std::set<int> rows;
    if (widget)
        for (const QTableWidgetSelectionRange& r : widget->selectedRanges())
            for (int row = r.topRow(); row <= r.bottomRow(); ++row)
                rows.insert(row);
    // A std::set merges and sorts rows from several ranges: ranges 5–6 and 2 give {2, 5, 6}. When
    // nothing is selected, the list passed is empty.
    const std::vector<int> chosen(rows.begin(), rows.end());
    return t.text(chosen);
}

void ResultsPanel::btCopyClick()
{
    QApplication::clipboard()->setText(copyText());
}

void ResultsPanel::btSaveCsvClick()
{
    // The dialog starts in the folder last used for a CSV.
    QString path = prompts_.saveFileName(SaveTitle, csvFolder, CsvFilter);
    if (path.isEmpty())
        return;
    // Only a name with no suffix gets ".csv"; a name such as "data.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The dialog asked about the name typed, not about this one.
        path += QStringLiteral(".csv");
        if (QFileInfo::exists(path) &&
            prompts_.question(replaceFileQuestion(path), WarningTitle) != Answer::Yes)
            return;
    }
    // The folder is remembered even when the write below fails.
    csvFolder = QFileInfo(path).absolutePath();
    // The CSV is always the current page's own table, so on the peak page the peak table is saved
    // even when the candidate list has focus.
    if (const QString error = writeWholeFile(path, table(page()).csv().toUtf8()); !error.isEmpty())
        prompts_.error(error);
}

void ResultsPanel::btClearClick()
{
    // Guards the Copy-style paths that can reach this slot; only tool results can be cleared,
    // while peaks and elements stay until set again.
    if (page() != Page::Tools)
        return;
    tools_.clear();
    toolResultsChanged();
}

} // namespace quarvel
