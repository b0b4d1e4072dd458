// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/number_format.h"
#include "display/chart_view.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

class ChartTest : public ::testing::Test {
protected:
    // calAsE false puts the bottom axis in channels; 16 channels keep the data small; the chart is
    // resized and shown so that layout gives real pixel geometry.
    ChartTest()
    {
        calibration.calAsE = false;
        store.chanNum = 16;
        chart.resize(900, 500);
        chart.show();
    }

    // ASSERT_TRUE in a void helper returns from the helper only, so a failed create leaves the
    // calling test running with fewer curves.
    void addCurves(QChar kind, int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(store.CreateNewSpectrum(kind));
    }

    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    // Declaration order matters: the store keeps references to the prompts, settings and
    // calibration above it, and the chart to the store.
    CurveStore store{prompts, settings, calibration};
    ChartView chart{store};
};

TEST_F(ChartTest, LegendMarksOnlyTheActiveCurve)
{
    addCurves(QLatin1Char('N'), 3);
    store.setActive(1);
    chart.repaintNow();
    ASSERT_EQ(chart.legendRowCount(), 3);
    EXPECT_EQ(chart.legendText(0), QStringLiteral("N1"));
    // The active curve, index 1, is the only one with a trailing asterisk.
    EXPECT_EQ(chart.legendText(1), QStringLiteral("N2*"));
    EXPECT_EQ(chart.legendText(2), QStringLiteral("N3"));

    // -1 means no curve is active, so no row is marked.
    store.activeCurve = -1;
    chart.repaintNow();
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(chart.legendText(r).endsWith(QLatin1Char('*'))) << r;
}

TEST_F(ChartTest, LegendGeometryMapsEveryRowBack)
{
    chart.repaintNow();
    // With fewer than two rows there is no distance between rows to measure, so the pitch stays 0.
    EXPECT_EQ(chart.legendItemHeight, 0) << "one entry gives no pitch";

    addCurves(QLatin1Char('N'), 5);
    chart.repaintNow();
    ASSERT_GT(chart.legendItemHeight, 0);
    EXPECT_EQ(chart.legendTop, chart.legend->item(0)->rect().top());
    // 3 percent of the chart height, give or take rounding.
    EXPECT_NEAR(chart.legendTop, 0.03 * chart.height(), 2.0);
    for (int r = 0; r < chart.legendRowCount(); ++r) {
        const QRect item = chart.legend->item(r)->rect();
        // Every pixel row of an entry, from top + 1 to bottom, maps to that entry with (y - 1 -
        // legendTop) / legendItemHeight.
        for (int y : {item.top() + 1, item.center().y(), item.bottom()}) {
            EXPECT_EQ((y - 1 - chart.legendTop) / chart.legendItemHeight, r) << "y " << y;
        }
    }
}

TEST_F(ChartTest, LegendAndPlotPressesGoToTheirOwnSignals)
{
    addCurves(QLatin1Char('N'), 2);
    chart.repaintNow();
    QSignalSpy legendSpy(&chart, &ChartView::legendClicked);
    QSignalSpy downSpy(&chart, &ChartView::chartMouseDown);

    const QPoint onLegend = chart.legend->item(1)->rect().center();
    // A press on the legend emits legendClicked with the button, the modifiers, the position and a
    // double-click flag, and never chartMouseDown.
    QTest::mousePress(&chart, Qt::RightButton, Qt::ControlModifier, onLegend);
    ASSERT_EQ(legendSpy.count(), 1);
    EXPECT_EQ(legendSpy[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(legendSpy[0][1].value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    EXPECT_EQ(legendSpy[0][2].toPoint(), onLegend);
    EXPECT_FALSE(legendSpy[0][3].toBool());
    EXPECT_EQ(downSpy.count(), 0);
    QTest::mouseRelease(&chart, Qt::RightButton, Qt::ControlModifier, onLegend);

    // A double click sends further legend signals; the last carries the flag set.
    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, onLegend);
    ASSERT_GE(legendSpy.count(), 2);
    EXPECT_TRUE(legendSpy.back()[3].toBool());

    // A press inside the plot area goes to chartMouseDown instead.
    const QPoint inPlot = chart.axisRect()->rect().center();
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, inPlot);
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, inPlot);
    ASSERT_EQ(downSpy.count(), 1);
    EXPECT_EQ(downSpy[0][2].toPoint(), inPlot);
}

TEST_F(ChartTest, CursorReadoutClampsOutsideTheChart)
{
    chart.repaintNow();
    const QSize size = chart.size();
    struct Case {
        QPoint mouse;
        QPoint used;
    };
    // A point inside is used as it is; a negative x or y makes the whole point (0, 0); past the
    // width or height makes it (width, height).
    const Case cases[] = {
        {{120, 80}, {120, 80}},
        {{-4, 80}, {0, 0}},
        {{120, -1}, {0, 0}},
        {{size.width() + 7, 80}, {size.width(), size.height()}},
        {{120, size.height() + 1}, {size.width(), size.height()}},
        {{size.width(), size.height()}, {size.width(), size.height()}},
    };
    for (const Case& c : cases) {
        chart.setCursorSource([&] { return c.mouse; });
        // The readout is each axis's coordinate at the used pixel, formatted fixed with two
        // decimals.
        const QString expected =
            QStringLiteral("X=") + formatFixed(chart.xAxis->pixelToCoord(c.used.x()), 2, 6) +
            QStringLiteral("  Y=") + formatFixed(chart.yAxis->pixelToCoord(c.used.y()), 2, 6);
        EXPECT_EQ(chart.tmCursorCoordTimer(), expected) << c.mouse.x() << "," << c.mouse.y();
    }

    // The plot's lower left corner reads as the origin of the initial ranges.
    const QRect plot = chart.axisRect()->rect();
    chart.setCursorSource([&] { return QPoint(plot.left(), plot.bottom()); });
    QSignalSpy spy(&chart, &ChartView::cursorCoordChanged);
    // On the initial ranges the plot's lower left corner reads 0 on both axes.
    const QString zero = formatFixed(0.0, 2, 6);
    EXPECT_EQ(chart.tmCursorCoordTimer(), QStringLiteral("X=%1  Y=%1").arg(zero));
    EXPECT_EQ(spy.count(), 1);
    chart.tmCursorCoordTimer();
    EXPECT_EQ(spy.count(), 1) << "an unchanged readout is not sent again";
}

TEST_F(ChartTest, LogarithmicLeftAxisKeepsOnlyDecadeLabels)
{
    const QLocale loc = chart.locale();
    struct Case {
        double value;
        bool kept;
    };
    // Only the decades from 0.1 to 10000 are kept; 2, 50 and 0.5 fall between decades, and 0.01,
    // 1e5 and 1e6 lie outside that span.
    const Case cases[] = {{0.1, true},  {1, true},       {10, true},   {100, true},
                          {1000, true}, {10000, true},   {2, false},   {50, false},
                          {0.5, false}, {100000, false}, {1e6, false}, {0.01, false}};

    // On a linear axis the filter must leave each label untouched.
    for (const Case& c : cases) {
        QString text = formatAxisLabel(c.value, loc);
        chart.Chart1GetAxisLabel(ChartAxis::Left, c.value, text);
        EXPECT_EQ(text, formatAxisLabel(c.value, loc)) << "linear axis keeps " << c.value;
    }
    chart.setLeftLogarithmic(true);
    for (const Case& c : cases) {
        QString text = formatAxisLabel(c.value, loc);
        chart.Chart1GetAxisLabel(ChartAxis::Left, c.value, text);
        // On the logarithmic left axis a dropped label is emptied, not removed.
        EXPECT_EQ(text.isEmpty(), !c.kept) << c.value;
        QString bottom = formatAxisLabel(c.value, loc);
        chart.Chart1GetAxisLabel(ChartAxis::Bottom, c.value, bottom);
        EXPECT_FALSE(bottom.isEmpty()) << "bottom axis is never filtered";
    }

    // The labels the axis really draws go through the filter too.
    chart.yAxis->setRange(0.01, 1e7);
    chart.repaintNow();
    const QStringList allowed = {formatAxisLabel(0.1, loc),  formatAxisLabel(1, loc),
                                 formatAxisLabel(10, loc),   formatAxisLabel(100, loc),
                                 formatAxisLabel(1000, loc), formatAxisLabel(10000, loc)};
    const QVector<QString> labels = chart.yAxis->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty());
    for (const QString& label : labels)
        EXPECT_TRUE(label.isEmpty() || allowed.contains(label)) << label.toStdString();
}

TEST_F(ChartTest, StairsFollowTheCurveFlagNotTheKind)
{
    // Stairs is applied at creation only to the measured kind 'N'; the 'F', 'M' and 'A' curves
    // stay plain lines.
    settings.Stairs = true;
    for (QChar kind : {QLatin1Char('N'), QLatin1Char('F'), QLatin1Char('M'), QLatin1Char('A')})
        ASSERT_TRUE(store.CreateNewSpectrum(kind));
    chart.repaintNow();
    EXPECT_EQ(chart.curveGraph(0)->lineStyle(), QCPGraph::lsStepLeft);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(chart.curveGraph(i)->lineStyle(), QCPGraph::lsLine) << i;

    // "Bar Graph" switched off: the measured curve turns into a plain line.
    store.setStairs(0, false);
    chart.repaintNow();
    EXPECT_EQ(chart.curveGraph(0)->lineStyle(), QCPGraph::lsLine);

    // No line at all wins over stairs.
    store.setStairs(0, true);
    // Line index 3 gives no line, and that wins even with stairs on.
    store.applyListIndex(0, PropList::Line, 3);
    chart.repaintNow();
    EXPECT_EQ(chart.curveGraph(0)->lineStyle(), QCPGraph::lsNone);
}

TEST_F(ChartTest, OnlyChangedCurvesAreCopiedAndDeletionShiftsData)
{
    addCurves(QLatin1Char('N'), 3);
    for (int i = 0; i < 3; ++i)
        store.setY(i, 4, 10.0 * (i + 1));
    chart.repaintNow();
    // The first repaint copies all three curves; the second copies none because nothing changed.
    EXPECT_EQ(chart.lastCopiedCurves(), 3);
    EXPECT_EQ(chart.mirroredCount(), 3);

    chart.repaintNow();
    EXPECT_EQ(chart.lastCopiedCurves(), 0);

    store.addY(1, 4, 5.0);
    chart.repaintNow();
    // Only curve 1 changed, so it alone is copied: 20 + 5 = 25.
    EXPECT_EQ(chart.lastCopiedCurves(), 1);
    EXPECT_DOUBLE_EQ(chart.curveGraph(1)->data()->at(4)->value, 25.0);
    // Point index 4 sits at x = 5, the channel number counted from 1.
    EXPECT_DOUBLE_EQ(chart.curveGraph(1)->data()->at(4)->key, 5.0) << "x is the channel number";

    store.propCurve = 0;
    // Deleting curve 0 moves the other curves' data down by one, and the legend renames follow.
    store.DeleteCurve(0);
    chart.repaintNow();
    ASSERT_EQ(chart.mirroredCount(), 2);
    EXPECT_DOUBLE_EQ(chart.curveGraph(0)->data()->at(4)->value, 25.0);
    EXPECT_DOUBLE_EQ(chart.curveGraph(1)->data()->at(4)->value, 30.0);
    EXPECT_EQ(chart.legendText(0), QStringLiteral("N2"));
}

TEST_F(ChartTest, CurveLooksAndHiddenAxis)
{
    addCurves(QLatin1Char('N'), 2);
    // Width index 2 is a 3-pixel pen, line index 1 a dashed line, symbol index 4 a hollow inverted
    // triangle filled white.
    store.applyListIndex(1, PropList::Width, 2);
    store.applyListIndex(1, PropList::Line, 1);
    store.applyListIndex(1, PropList::Symbol, 4); // hollow downward triangle
    chart.repaintNow();
    const QCPGraph* g = chart.curveGraph(1);
    EXPECT_EQ(g->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(g->pen().width(), 3);
    EXPECT_EQ(g->pen().style(), Qt::DashLine);
    EXPECT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssTriangleInverted);
    EXPECT_EQ(g->scatterStyle().brush().color(), QColor(Qt::white));
    EXPECT_EQ(g->scatterStyle().pen().color(), QColor(255, 0, 0));
    EXPECT_TRUE(chart.plottingHints().testFlag(QCP::phFastPolylines));

    // A hidden curve moves onto yAxis2, kept invisible with a range of -2000 to -1000.
    ASSERT_TRUE(store.hideCurve(0));
    chart.repaintNow();
    EXPECT_EQ(chart.curveGraph(0)->valueAxis(), chart.yAxis2);
    EXPECT_FALSE(chart.yAxis2->visible());
    EXPECT_DOUBLE_EQ(chart.yAxis2->range().lower, -2000.0);
    EXPECT_DOUBLE_EQ(chart.yAxis2->range().upper, -1000.0);
    // Automatic scaling of the left axis must not touch yAxis2.
    chart.setAxisAutomatic(ChartAxis::Left, true);
    chart.refreshChart();
    EXPECT_DOUBLE_EQ(chart.yAxis2->range().lower, -2000.0) << "the hidden axis never rescales";
    store.showCurve(0);
    chart.repaintNow();
    EXPECT_EQ(chart.curveGraph(0)->valueAxis(), chart.yAxis);
}

TEST_F(ChartTest, AxisRangesStayOrdered)
{
    // A minimum above the current bottom maximum is refused, as is a left maximum below its
    // minimum; raising the maximum first lets the same minimum through.
    EXPECT_FALSE(chart.setAxisMinimum(ChartAxis::Bottom, 3000.0));
    EXPECT_DOUBLE_EQ(chart.axisMinimum(ChartAxis::Bottom), 0.0);
    EXPECT_FALSE(chart.setAxisMaximum(ChartAxis::Left, -1.0));
    EXPECT_DOUBLE_EQ(chart.axisMaximum(ChartAxis::Left), 1000.0);
    EXPECT_TRUE(chart.setAxisMaximum(ChartAxis::Bottom, 4096.0));
    EXPECT_TRUE(chart.setAxisMinimum(ChartAxis::Bottom, 3000.0));
    EXPECT_DOUBLE_EQ(chart.axisMinimum(ChartAxis::Bottom), 3000.0);
}

TEST_F(ChartTest, ViewDecidesTitlesGridAndLegend)
{
    struct Case {
        ChartViewKind view;
        bool calAsE;
        bool gridSetting;
        const char* bottom;
        const char* left;
        bool grid;
        bool legend;
    };
    const Case cases[] = {
        {ChartViewKind::Spectrum, false, false, "MCA Channel", "Counts", false, true},
        {ChartViewKind::Spectrum, true, true, "Energy E, keV", "Counts", true, true},
        {ChartViewKind::Pulse, true, false, "Time, microsecond", "Voltage, mV", true, false},
        {ChartViewKind::Spectrum, false, false, "MCA Channel", "Counts", false, true},
    };
    addCurves(QLatin1Char('N'), 2);
    for (const Case& c : cases) {
        chart.setView(c.view);
        chart.setEnergyRepresentation(c.calAsE);
        chart.setGrid(c.gridSetting);
        chart.repaintNow();
        EXPECT_EQ(chart.xAxis->label(), QString::fromLatin1(c.bottom));
        EXPECT_EQ(chart.yAxis->label(), QString::fromLatin1(c.left));
        EXPECT_EQ(chart.gridShown(), c.grid) << c.bottom;
        EXPECT_EQ(chart.legendRect().isValid(), c.legend) << c.bottom;
    }
}

TEST_F(ChartTest, OverlayStepsRunInOrderAndSurviveRepaints)
{
    addCurves(QLatin1Char('N'), 1);
    chart.repaintNow();
    const QPoint mouse(200, 150);
    chart.setCursorSource([&] { return mouse; });
    std::vector<int> order;
    std::vector<QPoint> seen;
    // Registered out of order, the steps still run in step order, Zoom before FitIntegral, each
    // getting the cursor source's point.
    chart.setOverlayStep(ChartView::OverlayStep::FitIntegral, [&](ChartFigures& f, QPoint m) {
        order.push_back(3);
        f.line(QPoint(m.x(), 0), QPoint(m.x(), 10), QPen(Qt::black));
    });
    chart.setOverlayStep(ChartView::OverlayStep::Zoom, [&](ChartFigures& f, QPoint m) {
        order.push_back(0);
        seen.push_back(m);
        f.rectangle(QRect(QPoint(10, 10), m), QPen(Qt::black));
    });

    chart.tmDrawTimer();
    chart.tmDrawTimer();
    EXPECT_EQ(order, (std::vector<int>{0, 3, 0, 3}));
    EXPECT_EQ(seen.back(), mouse);
    EXPECT_EQ(chart.overlayFigures().size(), 2) << "each tick replaces the previous figures";

    // Figures drawn until repaint last only until the next full repaint, while the overlay figures
    // persist.
    chart.drawUntilRepaint([](QPainter& p) { p.drawRect(1, 1, 5, 5); });
    EXPECT_EQ(chart.repaintFigures().size(), 1);
    chart.repaintNow();
    EXPECT_EQ(chart.repaintFigures().size(), 0) << "a full repaint wipes them";
    EXPECT_EQ(chart.overlayFigures().size(), 2) << "the rubber band stays";

    chart.setPointHighlight(0, 3.0, 6.0, Qt::yellow);
    EXPECT_TRUE(chart.highlightGraph()->visible());
    // The highlight covers channels 3 to 6, four points.
    EXPECT_EQ(chart.highlightGraph()->data()->size(), 4) << "channels 3 to 6";
    chart.clearOverlay();
    EXPECT_EQ(chart.overlayFigures().size(), 0);
    EXPECT_FALSE(chart.highlightGraph()->visible());
}

TEST_F(ChartTest, AfterDrawRunsOnEveryPaintAndPeakMarksSitOnTheCurve)
{
    addCurves(QLatin1Char('N'), 1);
    store.setY(0, 7, 500.0);
    int runs = 0;
    std::vector<QLine> drawn;
    // The after-draw step runs once per repaint, and afterDraw carries the plot area rectangle.
    chart.setAfterDrawStep(ChartView::AfterDrawStep::PeakMarks, [&](QPainter&) { ++runs; });
    QSignalSpy spy(&chart, &ChartView::afterDraw);
    chart.repaintNow();
    chart.repaintNow();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.back()[0].toRect(), chart.axisRect()->rect());

    // Captures the channel-to-pixel map of curve 0, which pointIndexPixel uses, including for
    // fractional indices such as 7.2.
    chart.captureChannelPixelMapping(0);
    EXPECT_EQ(chart.pointIndexPixel(7), qRound(chart.pointPixel(0, 7).x()));
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.drawPeakMarks(painter, 0, Qt::red, {7.2});
    painter.end();
    const QPointF peak = chart.pointPixel(0, 7);
    const int x = chart.pointIndexPixel(7.2);
    // The mark runs vertically through the curve point: red 9 pixels above and below, but white 14
    // below.
    EXPECT_EQ(image.pixelColor(x, qRound(peak.y()) - 9), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(x, qRound(peak.y()) + 9), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(x, qRound(peak.y()) + 14), QColor(Qt::white));
}

} // namespace

// Lies outside the anonymous namespace, but the fixture is still visible in this file.
TEST_F(ChartTest, WideLinesAreAsWideAsTheirPenInEveryDirection)
{
    store.chanNum = 64;
    addCurves(QLatin1Char('N'), 1);
    for (int k = 0; k < 64; ++k)
        store.setY(0, k, k < 40 ? 200.0 : 800.0); // flat, a steep jump, flat
    store.applyListIndex(0, PropList::Color, 1);
    chart.xAxis->setRange(0, 65);
    chart.yAxis->setRange(0, 1000);
    const QColor red(Qt::red);
    for (const bool stairs : {false, true}) {
        for (const int width : {1, 2, 3, 5}) {
            // List index width - 1 gives a pen of `width` pixels.
            store.applyListIndex(0, PropList::Width, width - 1);
            store.setStairs(0, stairs);
            chart.repaintNow();
            const QImage image = chart.toPixmap().toImage();
            // A column in the middle of the first flat stretch must cross exactly `width` red
            // pixels.
            const int flatX = qRound(chart.xAxis->coordToPixel(10.5));
            int flat = 0;
            for (int y = 0; y < image.height(); ++y)
                flat += image.pixelColor(flatX, y) == red ? 1 : 0;
            EXPECT_EQ(flat, width) << "stairs " << stairs << ", width " << width;
            // The row halfway up the jump crosses the vertical segment; rounding allows one extra
            // pixel.
            const int jumpY = qRound(chart.yAxis->coordToPixel(500.0));
            int steep = 0;
            for (int x = 0; x < image.width(); ++x)
                steep += image.pixelColor(x, jumpY) == red ? 1 : 0;
            EXPECT_GE(steep, width) << "stairs " << stairs << ", width " << width;
            EXPECT_LE(steep, width + 1) << "stairs " << stairs << ", width " << width;
        }
    }
}

// A window on its way to the screen is laid out, resized and asked to
// repaint before it is mapped: none of that draws the chart, and its first
// paint shows the curve as it is by then.
TEST(ChartOnItsWayToTheScreen, IsDrawnByItsFirstPaint)
{
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    calibration.calAsE = false;
    CurveStore store{prompts, settings, calibration};
    store.chanNum = 16;
    QWidget window;
    window.resize(700, 400);
    // The chart is a child of a window not yet shown, unlike the fixture's chart.
    ChartView chart(store, &window);
    chart.setGeometry(0, 0, 700, 400);
    chart.xAxis->setRange(0, 17);
    chart.yAxis->setRange(0, 100);
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);

    window.show();
    // Resizes before the window is mapped, which must not replot.
    for (const QSize size : {QSize(800, 450), QSize(900, 500)}) {
        window.resize(size);
        chart.resize(size);
    }
    ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
    for (int k = 0; k < 16; ++k)
        store.setY(0, k, 50.0);
    store.applyListIndex(0, PropList::Color, 1); // red
    store.applyListIndex(0, PropList::Width, 2);
    chart.repaintChart();
    // Requesting a repaint before the window is exposed must not replot either.
    EXPECT_EQ(replots.count(), 0);

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return replots.count() > 0; }, 5000));
    // The short wait lets the first paint finish before grabbing.
    QTest::qWait(20);
    const QImage shown = chart.grab().toImage();
    EXPECT_EQ(shown.size(), QSize(900, 500));
    const QRect plot = chart.axisRect()->rect();
    // More than half the plot row at y = 50 must be red, showing the curve as it was set before
    // the first paint.
    const int row = static_cast<int>(chart.yAxis->coordToPixel(50.0));
    int red = 0;
    for (int x = plot.left(); x <= plot.right(); ++x)
        red += shown.pixelColor(x, row) == QColor(Qt::red) ? 1 : 0;
    EXPECT_GT(red, plot.width() / 2);
}
