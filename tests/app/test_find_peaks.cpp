// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mca_main.h"
#include "app/peaks_controller.h"
#include "app/report_controller.h"
#include "app/results_controller.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "report/results_panel.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace quarvel;

namespace {

// Brass as the detector sees it, without noise: Cu and Zn K lines (energies
// and Kβ/Kα ratios of the X-ray data tables) over a flat continuum of 20
// counts; 1024 channels of 20 eV in energy representation, lines 160 eV wide.
struct PeaksWindow : testing::Test {
    static constexpr double CuKa = 8.048, CuKb = 8.905, ZnKa = 8.639, ZnKb = 9.572;

    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir dir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, dir.path() + QLatin1Char('/')}};
    ResultsPanel& panel = form.results().panel();
    PeaksController& peaks = form.peaks();

    PeaksWindow()
    {
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        form.resize(1100, 700);
        form.show();
        EnergyCalibration& cal = form.calibration();
        cal = EnergyCalibration{100.0, 1000.0, 2.0, 20.0, true};
        form.Chart1()->setEnergyRepresentation(true);
        CurveStore& store = form.store();
        store.chanNum = 1024;
        EXPECT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
        store.rewriteX();
        const double sigma = 0.160 / 2.3548;
        const struct {
            double energy, area;
        } lines[] = {{CuKa, 40000}, {CuKb, 5400}, {ZnKa, 20000}, {ZnKb, 2800}};
        for (int i = 0; i < 1024; ++i) {
            const double e = cal.energyOf(i + 1);
            double y = 20.0;
            for (const auto& l : lines)
                y += l.area * 0.02 / (sigma * std::sqrt(2 * M_PI)) *
                     std::exp(-(e - l.energy) * (e - l.energy) / (2 * sigma * sigma));
            store.setY(0, i, std::round(y));
        }
        form.Chart1()->xAxis->setRange(6.0, 11.0);
        form.Chart1()->yAxis->setRange(0, 12000);
        form.Chart1()->repaintNow();
        QApplication::processEvents();
    }
    // The row of the peak table whose position lies nearest `energy`.
    int rowNear(double energy) const
    {
        int best = -1;
        for (int r = 0; r < panel.peaks().rowCount(); ++r) {
            const double e = *panel.peaks().row(r)[1].exact;
            if (best < 0 || std::abs(e - energy) < std::abs(*panel.peaks().row(best)[1].exact - energy))
                best = r;
        }
        return best;
    }
    QStringList column(const ResultTable& t, int c) const
    {
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.row(r)[std::size_t(c)].shown;
        return out;
    }
};

TEST_F(PeaksWindow, FindPeaksMarksAndListsTheLinesOfBrass)
{
    form.mnFindPeaksClick();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.page(), ResultsPanel::Page::Peaks);
    const QStringList lines = column(panel.peaks(), 8);
    for (const char* line : {"Cu Kα", "Cu Kβ", "Zn Kα", "Zn Kβ"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    const QStringList elements = column(panel.elements(), 0);
    EXPECT_TRUE(elements.contains("Cu"));
    EXPECT_TRUE(elements.contains("Zn"));
    EXPECT_TRUE(form.statusText(0).startsWith(QStringLiteral("Peaks of N1: ")));
    EXPECT_TRUE(form.statusText(0).contains(QStringLiteral("Cu")));

    // Each line's mark stands at the line's energy on the chart.
    for (const double energy : {CuKa, CuKb, ZnKa, ZnKb}) {
        const int row = rowNear(energy);
        ASSERT_GE(row, 0);
        EXPECT_NEAR(*panel.peaks().row(row)[1].exact, energy, 0.015);
        const std::optional<QPoint> mark = peaks.markPixel(row);
        ASSERT_TRUE(mark);
        EXPECT_NEAR(mark->x(), form.Chart1()->xAxis->coordToPixel(energy), 2.0) << energy;
        // above the curve's top, not on the axis
        EXPECT_LT(mark->y(), form.Chart1()->yAxis->coordToPixel(20.0));
    }
}

TEST_F(PeaksWindow, AClickedPeakIsChosenInTheListAndItsCandidatesListed)
{
    form.mnFindPeaksClick();
    const int cu = rowNear(CuKa);
    const std::optional<QPoint> mark = peaks.markPixel(cu);
    ASSERT_TRUE(mark);
    form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, *mark + QPoint(3, 40));
    EXPECT_EQ(peaks.selectedPeak(), cu);
    EXPECT_EQ(panel.selectedPeakRow(), cu);
    EXPECT_TRUE(panel.lbCandidates->text().contains(QStringLiteral("8.04")));
    const QStringList candidates = column(panel.candidates(), 0);
    EXPECT_TRUE(candidates.contains(QStringLiteral("Cu Kα"))) << candidates.join('|').toStdString();

    // The sum of two Cu Kα photons lies at 16.1 keV: the candidates of a
    // peak there name the pile-up; 1.74 keV below Cu Kα, the escape peak.
    const struct {
        double energy;
        const char* line;
    } elsewhere[] = {{2 * CuKa, "Cu Kα + Cu Kα"}, {CuKa - 1.74, "Cu Kα escape"}};
    for (const auto& c : elsewhere) {
        PeakFindings findings = *peaks.findings();
        FoundPeak p = findings.found.peaks[std::size_t(cu)];
        p.position = c.energy;
        findings.found.peaks.push_back(p);
        const QStringList named =
            column(candidateTable(findings, int(findings.found.peaks.size()) - 1), 0);
        EXPECT_TRUE(named.contains(QString::fromUtf8(c.line))) << named.join('|').toStdString();
    }

    // A row picked in the list chooses its peak on the chart.
    const int zn = rowNear(ZnKa);
    panel.tbPeaks->selectRow(zn);
    EXPECT_EQ(peaks.selectedPeak(), zn);
    EXPECT_TRUE(panel.lbCandidates->text().contains(QStringLiteral("8.6")));

    // A click away from every peak chooses nothing and leaves the choice.
    form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier,
                         QPoint(qRound(form.Chart1()->xAxis->coordToPixel(6.5)), 100));
    EXPECT_EQ(peaks.selectedPeak(), zn);
}

TEST_F(PeaksWindow, MarksFollowTheRepresentationAndLeaveWithTheirCurve)
{
    form.mnFindPeaksClick();
    const int cu = rowNear(CuKa);
    form.mnEToNClick(); // channel representation
    form.Chart1()->xAxis->setRange(1, 1024);
    form.Chart1()->repaintNow();
    const std::optional<QPoint> mark = peaks.markPixel(cu);
    ASSERT_TRUE(mark);
    EXPECT_NEAR(mark->x(), form.Chart1()->xAxis->coordToPixel(CuKa / 0.02), 2.0);

    form.store().DeleteCurve(0);
    EXPECT_EQ(peaks.findings(), nullptr);
    EXPECT_FALSE(peaks.markPixel(cu));
    EXPECT_FALSE(peaks.Chart1MouseDown(Qt::LeftButton, *mark));
}

TEST_F(PeaksWindow, PeaksOfCountsThatChangedLeaveTheChartThePanelAndTheReport)
{
    form.mnFindPeaksClick();
    const int cu = rowNear(CuKa);
    ASSERT_GE(cu, 0);
    ASSERT_TRUE(peaks.markPixel(cu));
    // The measurement goes on: one more count in the Cu line.
    const int channel = static_cast<int>(std::lround(form.calibration().channelOf(CuKa))) - 1;
    form.store().addY(0, channel, 1.0);
    form.Chart1()->repaintNow();
    EXPECT_EQ(peaks.findings(), nullptr);
    EXPECT_EQ(peaks.searchedCurve(), -1);
    EXPECT_FALSE(peaks.markPixel(cu));
    EXPECT_EQ(panel.peaks().rowCount(), 0);
    EXPECT_EQ(panel.elements().rowCount(), 0);
}

TEST_F(PeaksWindow, FindPeaksNeedsACurveAndIdleTools)
{
    form.mnDistanceClick(); // a tool waits for clicks
    form.mnFindPeaksClick();
    EXPECT_FALSE(panel.isVisible());
    form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);

    form.store().dataChanged = false;
    form.mnNewFileClick();
    ASSERT_FALSE(form.store().HasRealCurves());
    prompts.clear();
    form.mnFindPeaksClick();
    EXPECT_EQ(prompts.lastText(), PeaksController::NoCurveMessage);
    EXPECT_FALSE(panel.isVisible());
}

} // namespace

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// File > Report writes the curve, its times, the chart and the peaks the user
// found, with the significance the user chose.
TEST_F(PeaksWindow, ReportHoldsTheSampleThePeaksAndTheElements)
{
    form.store().setSlot(0, 1, QStringLiteral("Brass sample; Measurement started at 14:05:00 on "
                                              "12.12.2026; "));
    form.store().setSlot(0, 2, QStringLiteral("120"));
    form.mnFindPeaksClick();
    const QString pdf = dir.filePath(QStringLiteral("brass"));
    prompts.fileName(pdf);
    form.mnReportClick();
    ASSERT_EQ(prompts.shown().back().title, ReportController::Title);
    const QString written = pdf + QStringLiteral(".pdf"); // the extension is added
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(form.statusText(0), QStringLiteral("Report written to ") + written);
    const QString t = pdfText(written);
    for (const char* expected : {"N1", "Brass sample", "2026-12-12 14:05:00", "Real time", "120 s",
                                 "Input rate", "Calibration", "Detector model", "Cu Kα", "Zn Kβ",
                                 "Identified elements"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected << "\n" << t.toStdString();
    // the table in the report is the one in the panel
    for (int r = 0; r < panel.peaks().rowCount(); ++r)
        EXPECT_TRUE(t.contains(panel.peaks().row(r)[1].shown)) << r;

    // cancelled dialog: nothing written; no curve: the reason
    prompts.fileName(QString());
    form.mnReportClick();
    form.store().dataChanged = false;
    form.mnNewFileClick();
    prompts.clear();
    form.mnReportClick();
    EXPECT_EQ(prompts.lastText(), ReportController::NoCurveMessage);
}
