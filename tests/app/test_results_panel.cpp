// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mca_main.h"
#include "app/results_controller.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "report/results_panel.h"
#include "settings/mca_set.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// The window offscreen; its Results panel holds three rows of tool results.
struct PanelWindow : testing::Test {
    // The window, its prompts and its settings folder under dir all belong to this fixture.
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir dir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, dir.path() + QLatin1Char('/')}};
    ResultsPanel& panel = form.results().panel();

    PanelWindow()
    {
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        form.resize(941, 600);
        form.show();
        ResultTable& t = panel.toolResults();
        // Each row has eight cells, in the order Tool, Curve, From, To, Quantity, Value,
        // Uncertainty and Unit; {} leaves a cell empty.
        t.addRow({textCell("Integral"), textCell("N1"), numberCell(1, 0, 6), numberCell(31, 0, 6),
                  textCell("Integral"), numberCell(210, 0, 6), {}, textCell("Counts")});
        t.addRow({textCell("Distance"), textCell("N1, brass"), numberCell(5.25, 2, 6),
                  numberCell(8.0, 2, 6), textCell("X-Distance"), numberCell(2.75, 2, 6), {},
                  textCell("keV")});
        t.addRow({textCell("Gauss-Fit"), textCell("N1"), numberCell(7, 0, 6),
                  numberCell(17, 0, 6), textCell("μ1"), {"11.02", 11.0213}, {"0.05", 0.0504},
                  textCell("Channel")});
        // Tells the panel its table changed so that the rows appear.
        panel.toolResultsChanged();
        panel.showPage(ResultsPanel::Page::Tools);
    }
    QString read(const QString& path)
    {
        QFile f(path);
        // EXPECT rather than ASSERT: a missing file gives an empty string, and the caller's
        // comparison then fails with the path shown.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(PanelWindow, ClosedPanelComesBackFromTheViewMenuAndTheChartTakesTheRoom)
{
    QApplication::processEvents();
    const QSize alone = form.Chart1()->size();
    QAction* entry = form.results().viewAction();
    EXPECT_EQ(entry->text(), QStringLiteral("&Results Panel"));
    // Unchecked because the panel starts hidden; "alone" is the chart's size without it.
    EXPECT_FALSE(entry->isChecked());

    entry->trigger();
    QApplication::processEvents(); // the main window lays out its docks
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_LT(form.Chart1()->height(), alone.height()); // the chart makes room for the panel
    const int chartBottom = form.Chart1()->mapTo(&form, QPoint(0, form.Chart1()->height())).y();
    // The chart ends at or above the panel's top edge, so the two do not overlap.
    EXPECT_LE(chartBottom, panel.mapTo(&form, QPoint(0, 0)).y());

    panel.close(); // the panel's own close button
    QApplication::processEvents();

    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(form.Chart1()->size(), alone);
}

TEST_F(PanelWindow, CopyTakesTheSelectedRowsOrAllAsShown)
{
    const QString header = QStringLiteral("Tool\tCurve\tFrom\tTo\tQuantity\tValue\tUncertainty\tUnit\n");
    panel.btCopyClick();
    // With nothing selected, every row is copied as shown, tab-separated after the header. Numbers
    // use the locale's decimal point: 5.25 with 2 decimals becomes "5<dp>25", and 8.0 becomes
    // "8<dp>00". The Gauss-Fit row keeps its given text "11.02" unchanged.
    EXPECT_EQ(QApplication::clipboard()->text(),
              header + "Integral\tN1\t1\t31\tIntegral\t210\t\tCounts\n"
                       "Distance\tN1, brass\t5" +
                  QLocale().decimalPoint() + "25\t8" + QLocale().decimalPoint() +
                  "00\tX-Distance\t2" + QLocale().decimalPoint() + "75\t\tkeV\n"
                  "Gauss-Fit\tN1\t7\t17\tμ1\t11.02\t0.05\tChannel\n");

    panel.tbTools->selectRow(2);
    panel.btCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(),
              header + "Gauss-Fit\tN1\t7\t17\tμ1\t11.02\t0.05\tChannel\n");
}

TEST_F(PanelWindow, CsvCarriesTheComputedNumbersAndQuotesWhereItMust)
{
    // The CSV holds the computed numbers with '.' (8.0 becomes "8", and 11.0213 is kept in full),
    // ends each line with CRLF, and quotes "N1, brass" because it contains a comma.
    const QString expected =
        QStringLiteral("Tool,Curve,From,To,Quantity,Value,Uncertainty,Unit\r\n"
                       "Integral,N1,1,31,Integral,210,,Counts\r\n"
                       "Distance,\"N1, brass\",5.25,8,X-Distance,2.75,,keV\r\n"
                       "Gauss-Fit,N1,7,17,μ1,11.0213,0.0504,Channel\r\n");
    struct Case {
        QString typed;
        QString written;
    } cases[] = {
        {dir.filePath("results.csv"), dir.filePath("results.csv")},
        {dir.filePath("plain"), dir.filePath("plain.csv")}, // the extension is added
    };
    for (const Case& c : cases) {
        prompts.fileName(c.typed);
        panel.btSaveCsvClick();
        EXPECT_EQ(read(c.written), expected) << c.written.toStdString();
    }
    // Prompt 0 is the save dialog, so its title is the panel's SaveTitle.
    EXPECT_EQ(prompts.shown().at(0).title, ResultsPanel::SaveTitle);

    // "plain.csv" exists now; typing "plain" again asks before replacing it
    prompts.fileName(dir.filePath("plain"));
    prompts.answer(Answer::No);
    panel.btClearClick();
    panel.btSaveCsvClick();
    // Answering No keeps the earlier file, even though the table was cleared in between.
    EXPECT_EQ(read(dir.filePath("plain.csv")), expected);

    prompts.clear();
    prompts.fileName(dir.filePath("missing/folder/r.csv"));
    panel.btSaveCsvClick();
    ASSERT_EQ(prompts.shown().size(), 2U);
    // Two prompts: the save dialog, then an error because the folder does not exist.
    EXPECT_EQ(prompts.shown().back().kind, QStringLiteral("error"));
}

// The panel is first shown from the View menu of a window that has not used it.
TEST(ResultsPanelAtStart, OpensFromTheViewMenuWithItsTables)
{
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir dir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, dir.path() + QLatin1Char('/')}};
    for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(), &form.tmCursorCoord(),
                      &form.tmAuto()})
        t->stop();
    form.show();
    QApplication::processEvents();

    form.results().viewAction()->trigger();
    QApplication::processEvents();

    ResultsPanel& panel = form.results().panel();
    ASSERT_NE(panel.tbTools, nullptr);
    EXPECT_TRUE(panel.tabs->isVisible());
    EXPECT_TRUE(panel.btCopy->isVisible());
    // A window that has not used the panel opens it on the Peaks page.
    EXPECT_EQ(panel.page(), ResultsPanel::Page::Peaks);
    panel.showPage(ResultsPanel::Page::Tools);
    ASSERT_EQ(panel.tbTools->columnCount(), 8);
    EXPECT_EQ(panel.tbTools->horizontalHeaderItem(0)->text(), QStringLiteral("Tool"));
    EXPECT_EQ(panel.tbTools->horizontalHeaderItem(7)->text(), QStringLiteral("Unit"));
}

} // namespace
