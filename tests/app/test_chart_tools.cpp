// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/chart_tools_controller.h"
#include "app/mca_main.h"
#include "app/results_controller.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_axis.h"
#include "display/mca_prop.h"
#include "report/results_panel.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quarvel;

namespace {

// The main window offscreen with one measured curve of 32 channels in channel
// representation: 10 counts everywhere and a peak on channels 9 to 13.
struct ToolsWindow : testing::Test {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    QPoint mouse{0, 0};
    int axisDialogs = 0;
    struct FitCall {
        std::vector<double> peaks;
        int first = -1;
        int last = -1;
    };
    std::vector<FitCall> fits;
    std::function<void(const std::vector<double>&, int, int)> windowFit;

    ToolsWindow()
    {
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        form.FormAxis()->setExecHook([this](TFormAxis&) {
            ++axisDialogs;
            return 0;
        });
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        form.Chart1()->setCursorSource([this] { return mouse; });
        form.resize(941, 460);
        form.show();
        form.FormResize();
        form.mnEToNClick();
        CurveStore& store = form.store();
        store.chanNum = 32;
        EXPECT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
        const std::vector<double> counts{10, 10, 10, 10, 10, 10, 10, 10, 20, 60, 100, 60, 20, 10};
        for (int i = 0; i < 32; ++i)
            store.setY(0, i, i < int(counts.size()) ? counts[std::size_t(i)] : 10);
        form.Chart1()->xAxis->setRange(0, 33);
        form.Chart1()->yAxis->setRange(0, 120);
        form.Chart1()->repaintNow();
        windowFit = form.chartTools().runFit;
        form.chartTools().runFit = [this](const std::vector<double>& peaks, int first, int last) {
            // the text is on screen while the fit runs
            EXPECT_EQ(form.statusText(0), QStringLiteral("Performing iterations."));
            fits.push_back({peaks, first, last});
        };
    }

    // The pixel on the curve at fractional point index p.
    QPoint at(double p) const
    {
        const QPointF a = form.Chart1()->pointPixel(0, static_cast<int>(p));
        return {qRound(a.x() + (p - static_cast<int>(p)) * form.Chart1()->pixelsPerChannel),
                qRound(a.y())};
    }
    void click(Qt::MouseButton button, QPoint pos)
    {
        form.Chart1MouseDown(button, Qt::NoModifier, pos);
    }
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint pos)
    {
        QMouseEvent e(type, QPointF(pos), QPointF(form.Chart1()->mapToGlobal(pos)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(form.Chart1(), &e);
    }
    // A press, a move by `dx` with the button held, and the release.
    void drag(Qt::MouseButton button, QPoint from, int dx)
    {
        send(QEvent::MouseButtonPress, button, button, from);
        send(QEvent::MouseMove, Qt::NoButton, button, from + QPoint(dx / 2, 0));
        send(QEvent::MouseMove, Qt::NoButton, button, from + QPoint(dx, 0));
        send(QEvent::MouseButtonRelease, button, Qt::NoButton, from + QPoint(dx, 0));
    }
    QCPRange xRange() const { return form.Chart1()->xAxis->range(); }
};

TEST_F(ToolsWindow, FitTakesThePeaksAndTheIntervalInEitherOrder)
{
    for (const auto& [firstEnd, secondEnd] : {std::pair{20.5, 6.5}, std::pair{6.5, 20.5}}) {
        QCoreApplication::processEvents(); // the window repaints between two fits
        form.mnGaussFitClick();
        ASSERT_TRUE(form.sbFit()->isChecked());
        EXPECT_EQ(form.statusText(0),
                  QStringLiteral("Click to set peak positions! Right mouse button = ready."));
        EXPECT_TRUE(form.tmDraw().isActive());
        mouse = at(11);
        form.tmDrawTimer(); // the cursor line follows the mouse
        EXPECT_EQ(form.Chart1()->overlayFigures().size(), 1);
        click(Qt::LeftButton, at(10.0));
        click(Qt::LeftButton, at(12.5));
        EXPECT_EQ(form.Chart1()->repaintFigures().size(), 2); // a mark at each peak
        click(Qt::RightButton, at(12.5));
        EXPECT_EQ(form.statusText(0), QStringLiteral("Click on the fitting interval!"));
        EXPECT_FALSE(form.tmDraw().isActive());

        click(Qt::LeftButton, at(firstEnd));
        EXPECT_TRUE(form.tmDraw().isActive());
        mouse = at(13.5);
        form.tmDrawTimer();
        EXPECT_TRUE(form.Chart1()->highlightGraph()->visible()); // the interval so far in yellow
        click(Qt::LeftButton, at(secondEnd));

        ASSERT_EQ(fits.size(), 1U);
        EXPECT_EQ(fits[0].first, 6);
        EXPECT_EQ(fits[0].last, 20);
        ASSERT_EQ(fits[0].peaks.size(), 2U);
        EXPECT_NEAR(fits[0].peaks[0], 10.0, 0.05);
        EXPECT_NEAR(fits[0].peaks[1], 12.5, 0.05);
        EXPECT_FALSE(form.sbFit()->isChecked());
        EXPECT_TRUE(form.flags().toolsIdle);
        EXPECT_FALSE(form.Chart1()->highlightGraph()->visible());
        EXPECT_EQ(form.statusText(0), QString());
        fits.clear();
    }
}

TEST_F(ToolsWindow, IntegralClampsClicksToTheCurveAndUsesTheFirstCountAsLevel)
{
    form.mnIntegralClick();
    ASSERT_TRUE(form.sbIntegral()->isChecked());
    EXPECT_EQ(form.statusText(0), QStringLiteral("Choose the integration interval!"));
    // right of the last channel first, then left of the first one
    click(Qt::LeftButton, QPoint(form.Chart1()->width() - 2, 100));
    click(Qt::LeftButton, QPoint(1, 100));
    // channels 1 to 31 over the level of channel 31 (10 counts): the peak alone
    EXPECT_EQ(form.statusText(0),
              QStringLiteral("Integral from N1 on Interval from Channel 1 to Channel 31 = 210 "
                             "Counts"));
    EXPECT_FALSE(form.sbIntegral()->isChecked());
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_EQ(form.Chart1()->repaintFigures().size(), 1); // the bars

    // from the top of the peak down to its foot: every channel lies below 100
    form.sbIntegral()->setChecked(true);
    form.sbIntegralClick();
    click(Qt::LeftButton, at(10.5));
    click(Qt::LeftButton, at(8.5));
    EXPECT_EQ(form.statusText(0),
              QStringLiteral("Integral from N1 on Interval from Channel 9 to Channel 11 = -120 "
                             "Counts"));
}

TEST_F(ToolsWindow, BaselineThroughClickedPointsMakesACorrectedCopy)
{
    form.sbBLine()->setChecked(true);
    form.sbBLineClick();
    EXPECT_EQ(form.statusText(0),
              QStringLiteral("Click to set points! Right mouse button = ready."));
    click(Qt::LeftButton, at(13)); // right to left: the order does not matter
    EXPECT_TRUE(form.tmDraw().isActive());
    mouse = at(10);
    form.tmDrawTimer();
    EXPECT_EQ(form.Chart1()->overlayFigures().size(), 1); // the rubber band
    click(Qt::LeftButton, at(7));
    click(Qt::RightButton, at(7));

    CurveStore& store = form.store();
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.activeCurve, 1);
    EXPECT_EQ(store.title(1), QStringLiteral("N1,cor."));
    EXPECT_FALSE(form.sbBLine()->isChecked());
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_EQ(form.statusText(0), QString());
    // the clicked points lie on the flat part at 10 counts
    for (int i : {0, 5, 15, 31})
        EXPECT_DOUBLE_EQ(store.y(1, i), store.y(0, i)) << i;
    for (int i : {8, 9, 10, 11, 12})
        EXPECT_NEAR(store.y(1, i), store.y(0, i) - 10, 1.0) << i;
}

TEST_F(ToolsWindow, DistanceFromRightToLeftIsNegative)
{
    form.mnDistanceClick();
    EXPECT_EQ(form.statusText(0), QStringLiteral("Choose initial point."));
    auto pixel = [this](double x, double y) {
        return QPoint(qRound(form.Chart1()->xAxis->coordToPixel(x)),
                      qRound(form.Chart1()->yAxis->coordToPixel(y)));
    };
    click(Qt::RightButton, pixel(20, 30));
    EXPECT_EQ(form.statusText(0), QStringLiteral("Click on the second point!"));
    click(Qt::LeftButton, pixel(10, 90));
    const QString text = form.statusText(0);
    // the numbers of the two clicks, read back as the user reads them
    const QStringList parts = text.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 8) << text.toStdString();
    EXPECT_EQ(parts[0] + parts[3] + parts[4] + parts[5] + parts[7],
              QStringLiteral("X-DistanceChannels,Y-Distance=Counts."));
    EXPECT_NEAR(QLocale().toDouble(parts[2]), -10.0, 0.06);
    EXPECT_NEAR(QLocale().toDouble(parts[6]), 60.0, 1.0);
    EXPECT_FALSE(form.sbDistance()->isChecked());
    EXPECT_TRUE(form.flags().toolsIdle);
}

TEST_F(ToolsWindow, EscapeCancelsEveryTool)
{
    for (QToolButton* b : {form.sbFit(), form.sbIntegral(), form.sbBLine(), form.sbDistance()}) {
        b->click(); // the user's press puts it down and runs its handler
        ASSERT_TRUE(b->isChecked()) << b->objectName().toStdString();
        ASSERT_FALSE(form.flags().toolsIdle);
        if (b == form.sbFit())
            click(Qt::RightButton, at(5));
        click(Qt::LeftButton, at(5.5));
        form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
        EXPECT_FALSE(b->isChecked());
        EXPECT_TRUE(form.flags().toolsIdle);
        EXPECT_TRUE(form.flags().awaitingFirstPoint);
        EXPECT_FALSE(form.tmDraw().isActive());
        EXPECT_EQ(form.statusText(0), QString());
        EXPECT_EQ(form.store().count(), 1); // a baseline started is not applied
    }
    EXPECT_TRUE(fits.empty());
}

TEST_F(ToolsWindow, AToolWaitsForTheOthersAndForTheMeasurement)
{
    form.sbZoom()->setChecked(true);
    form.sbZoomClick();
    form.sbFit()->setChecked(true);
    form.sbFitClick();
    EXPECT_FALSE(form.sbFit()->isChecked()); // springs back
    form.mnDistanceClick();
    EXPECT_FALSE(form.sbDistance()->isChecked());
    form.sbZoom()->setChecked(false);
    form.sbZoomClick();

    form.sbStart()->setChecked(true); // a measurement runs
    form.mnBaselineClick();
    EXPECT_FALSE(form.sbBLine()->isChecked());
    form.sbStart()->setChecked(false);

    form.store().activeCurve = -1;
    form.mnIntegralClick();
    EXPECT_FALSE(form.sbIntegral()->isChecked());
    EXPECT_TRUE(form.flags().toolsIdle);
}

TEST_F(ToolsWindow, TheLeftButtonNeverPansTheRightButtonDoes)
{
    const QCPRange before = xRange();
    const AxisRanges slot0 = form.zoomHistory()[0];
    form.mnGaussFitClick();
    drag(Qt::LeftButton, at(10), 40); // a peak click with a shaky hand
    EXPECT_EQ(xRange(), before);
    EXPECT_EQ(form.Chart1()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form.chartTools().clicks().peakPositions().size(), 1U);
    form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);

    drag(Qt::RightButton, at(10), 3); // a right click that jitters is no pan
    EXPECT_EQ(xRange(), before);
    drag(Qt::RightButton, at(10), -60);
    EXPECT_GT(xRange().lower, before.lower);
    EXPECT_NEAR(xRange().size(), before.size(), 1e-9);
    EXPECT_EQ(form.Chart1()->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(form.zoomHistory()[0].xMin, slot0.xMin); // panning leaves the history alone
    EXPECT_EQ(form.zoomHistory()[0].xMax, slot0.xMax);

    // a right click on the bottom axis still opens the axis dialog
    const QRect plot = form.Chart1()->axisRect()->rect();
    const QCPRange panned = xRange();
    drag(Qt::RightButton, QPoint(plot.center().x(), plot.bottom() + 2), 0);
    EXPECT_EQ(axisDialogs, 1);
    EXPECT_EQ(xRange(), panned);
}

} // namespace

// The tool hands its clicks to the fit engine the window owns: the clicked
// peak comes back as a fit curve through the counts.
TEST_F(ToolsWindow, TheFitToolFitsThroughTheWindowsEngine)
{
    form.chartTools().runFit = windowFit;
    for (const FitAlgorithm method : {FitAlgorithm::StepSearch, FitAlgorithm::LeastSquares}) {
        SCOPED_TRACE(static_cast<int>(method));
        form.settings().FitMethod = method;
        const int fitsBefore = form.store().fitCounter;
        form.mnGaussFitClick();
        click(Qt::LeftButton, at(10.0));
        click(Qt::RightButton, at(10.0));
        click(Qt::LeftButton, at(6.0));
        click(Qt::LeftButton, at(16.0));
        ASSERT_EQ(form.store().fitCounter, fitsBefore + 1);
        int index = -1;
        for (int i = 0; i < form.store().count(); ++i)
            if (form.store().title(i) == QStringLiteral("Fit%1").arg(fitsBefore + 1))
                index = i;
        ASSERT_GE(index, 0);
        const Curve& fit = form.store().curve(index);
        EXPECT_NEAR(fit.y[10], 100.0, 10.0);
        EXPECT_NEAR(fit.y[7], 10.0, 5.0);
        // fitted in channels: the detector model, kept in keV, is left alone
        EXPECT_FALSE(form.settings().NoiseCalibrated);
        EXPECT_TRUE(form.flags().toolsIdle);
    }
}

namespace {

// The cells of the last `n` rows of the panel's tool results, as shown.
std::vector<QStringList> lastToolRows(TForm1& form, int n)
{
    const ResultTable& t = form.results().panel().toolResults();
    std::vector<QStringList> rows;
    for (int r = std::max(0, t.rowCount() - n); r < t.rowCount(); ++r) {
        QStringList cells;
        for (const ResultTable::Cell& c : t.row(r))
            cells << c.shown;
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

// Each tool's result also lands in the Results panel, with the numbers the
// status bar or the fit comment shows: the user may compare them.
TEST_F(ToolsWindow, ToolResultsReachTheResultsPanelAsTheirTextsShowThem)
{
    // The fixture's peak over its flat 10 counts: 10 + 50 + 90 + 50 + 10.
    form.mnIntegralClick();
    click(Qt::LeftButton, QPoint(form.Chart1()->width() - 2, 100));
    click(Qt::LeftButton, QPoint(1, 100));
    ASSERT_EQ(lastToolRows(form, 1).size(), 1U);
    EXPECT_EQ(lastToolRows(form, 1)[0],
              (QStringList{"Integral", "N1", "1", "31", "Integral", "210", "", "Counts"}));

    form.mnDistanceClick();
    auto pixel = [this](double x, double y) {
        return QPoint(qRound(form.Chart1()->xAxis->coordToPixel(x)),
                      qRound(form.Chart1()->yAxis->coordToPixel(y)));
    };
    click(Qt::LeftButton, pixel(20, 30));
    click(Qt::LeftButton, pixel(10, 90));
    const QStringList said = form.statusText(0).split(QLatin1Char(' '));
    ASSERT_EQ(said.size(), 8);
    const std::vector<QStringList> distance = lastToolRows(form, 2);
    ASSERT_EQ(distance.size(), 2U);
    EXPECT_EQ(distance[0].mid(4), (QStringList{"X-Distance", said[2], "", "Channels"}));
    EXPECT_EQ(distance[1].mid(4), (QStringList{"Y-Distance", said[6], "", "Counts"}));

    form.chartTools().runFit = windowFit;
    form.settings().FitMethod = FitAlgorithm::LeastSquares;
    form.mnGaussFitClick();
    click(Qt::LeftButton, at(10.0));
    click(Qt::RightButton, at(10.0));
    click(Qt::LeftButton, at(6.0));
    click(Qt::LeftButton, at(16.0));
    const QString comment = form.store().curve(form.store().count() - 2).meta[0];
    ASSERT_TRUE(comment.startsWith(QStringLiteral("Fit for N1: "))) << comment.toStdString();
    // A1, μ1, σ1, B, σ_el and χ²/dof of one peak over channels 7 to 17
    const std::vector<QStringList> fit = lastToolRows(form, 6);
    ASSERT_EQ(fit.size(), 6U);
    for (const QStringList& row : fit) {
        EXPECT_EQ(row.mid(0, 4), (QStringList{"Gauss-Fit", "N1", "7", "17"}));
        if (row[4] == QStringLiteral("σ1"))
            continue; // the per-peak width is in the component's comment
        const QString written = row[4] == QStringLiteral("σ_el") ? QStringLiteral("σ1")
                                                                   : row[4];
        const QString value = row[6].isEmpty() ? row[5] : row[5] + QStringLiteral("±") + row[6];
        EXPECT_TRUE(comment.contains(written + QLatin1Char('=') + value))
            << row.join(QLatin1Char('|')).toStdString() << "\n" << comment.toStdString();
    }
    EXPECT_EQ(fit[1][4], QStringLiteral("μ1"));
    EXPECT_EQ(fit[1][7], QStringLiteral("Channel"));
    EXPECT_NEAR(QLocale().toDouble(fit[1][5]), 11.0, 0.1); // point index 10 is channel 11
}
