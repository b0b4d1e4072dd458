// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The chart draws long curves from their pixel-column reduction: the picture
// against the chart library's own drawing of every point, when it reduces
// them again, and which curves and outputs keep every point.

#include "display/chart_view.h"
#include "spectra/chart_export.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

using namespace quarvel;

namespace {

constexpr int Channels = 4096;

// Column by column, the rows where a colour lies inside the plot.
struct Extent {
    int top = 0;
    int bottom = 0;
};
using Extents = std::vector<std::optional<Extent>>;

Extents columnExtents(const QImage& image, const QRect& plot, const QColor& colour)
{
    Extents extents(static_cast<std::size_t>(image.width()));
    const QRgb wanted = colour.rgb();
    for (int x = plot.left(); x <= plot.right(); ++x) {
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            if (image.pixel(x, y) != wanted)
                continue;
            auto& e = extents[static_cast<std::size_t>(x)];
            if (!e)
                e = Extent{y, y};
            e->bottom = y;
        }
    }
    return extents;
}

// Three curves that a column reduction could get wrong: Poisson noise on a
// falling background with a peak, single-channel spikes on an empty
// spectrum, and a saw tooth of period three channels whose columns hold
// points both ways.
double counts(int curve, int channel, std::mt19937& random)
{
    switch (curve) {
    case 0: {
        const double mean = 400.0 * std::exp(-channel / 1200.0) +
                            700.0 * std::exp(-std::pow((channel - 1700.0) / 9.0, 2));
        return std::poisson_distribution<int>(mean)(random);
    }
    case 1:
        return channel % 397 == 11 ? 900.0 - channel / 8.0 : (channel % 5 == 0 ? 1.0 : 0.0);
    default:
        return 150.0 + 20.0 * (channel % 3) * (channel % 3); // no three in a line
    }
}

class CurveDrawingTest : public ::testing::Test {
protected:
    CurveDrawingTest()
    {
        calibration.calAsE = false;
        settings.Stairs = true;
        store.chanNum = Channels;
        std::mt19937 random(23);
        const int colours[] = {1, 3, 4}; // red, blue, magenta
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(store.CreateNewSpectrum(QLatin1Char('N')));
            for (int k = 0; k < Channels; ++k)
                store.setY(i, k, counts(i, k, random));
            store.applyListIndex(i, PropList::Color, colours[i]);
        }
        chart.resize(900, 500);
        chart.show();
    }

    CurveGraph* graph(int i) const { return dynamic_cast<CurveGraph*>(chart.curveGraph(i)); }

    // The chart with only curve `shown` visible, as the screen shows it.
    QImage render(int shown, bool fast)
    {
        for (int i = 0; i < store.count(); ++i) {
            graph(i)->setFastDrawing(fast);
            graph(i)->setVisible(i == shown);
        }
        chart.replot(QCustomPlot::rpImmediateRefresh);
        return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    ChartView chart{store};
};

struct PictureCase {
    const char* name;
    bool stairs;
    int width;
    bool log;
    QCPRange x;
    QCPRange y;
};

// Each column's run of each curve's colour, reduced against every point drawn
// by the library, within one pixel at both ends.
TEST_F(CurveDrawingTest, ReducedCurvesCoverTheSameColumnsAsEveryPointDrawn)
{
    const PictureCase cases[] = {
        {"lines", false, 1, false, {0, 4097}, {0, 1000}},
        {"stairs", true, 1, false, {0, 4097}, {0, 1000}},
        {"lines width 3", false, 3, false, {0, 4097}, {0, 1000}},
        {"stairs width 3", true, 3, false, {0, 4097}, {0, 1000}},
        {"lines width 2", false, 2, false, {0, 4097}, {0, 1000}},
        {"log axis", false, 1, true, {0, 4097}, {0.5, 2000}},
        {"log axis stairs width 3", true, 3, true, {0, 4097}, {0.5, 2000}},
        // Counts far above the window: segments leave the plot and the device.
        {"zoomed window", false, 1, false, {1500.5, 3300.5}, {120, 260}},
        {"zoomed window width 3", false, 3, false, {1500.5, 3300.5}, {120, 260}},
        {"zoomed window stairs", true, 2, false, {1500.5, 3300.5}, {120, 260}},
    };
    for (const PictureCase& c : cases) {
        for (int i = 0; i < store.count(); ++i) {
            store.setStairs(i, c.stairs);
            store.applyListIndex(i, PropList::Width, c.width - 1);
        }
        chart.setLeftLogarithmic(c.log);
        chart.xAxis->setRange(c.x);
        chart.yAxis->setRange(c.y);
        std::vector<int> reductions;
        for (int i = 0; i < store.count(); ++i)
            reductions.push_back(graph(i)->reductionCount());
        chart.repaintNow();
        const QRect plot = chart.axisRect()->rect();
        for (int i = 0; i < store.count(); ++i) {
            const QImage fast = render(i, true);
            ASSERT_GT(graph(i)->reductionCount(), reductions[static_cast<std::size_t>(i)])
                << c.name << ": not reduced";
            const QImage full = render(i, false);
            const QColor colour = graph(i)->pen().color();
            const Extents a = columnExtents(fast, plot, colour);
            const Extents b = columnExtents(full, plot, colour);
            int drawn = 0;
            int faults = 0;
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const auto& e = a[static_cast<std::size_t>(x)];
                const auto& f = b[static_cast<std::size_t>(x)];
                drawn += f ? 1 : 0;
                const bool same = e.has_value() == f.has_value() &&
                                  (!e || (std::abs(e->top - f->top) <= 1 &&
                                          std::abs(e->bottom - f->bottom) <= 1));
                if (!same && ++faults <= 3) {
                    ADD_FAILURE() << c.name << ", curve " << i << ", column " << x << ": reduced "
                                  << (e ? e->top : -1) << ".." << (e ? e->bottom : -1)
                                  << ", every point " << (f ? f->top : -1) << ".."
                                  << (f ? f->bottom : -1);
                }
            }
            // The comparison means something only where the curve shows (in
            // the zoomed window, of the spikes only the spikes).
            EXPECT_GT(drawn, 0) << c.name << ", curve " << i;
        }
    }
}

TEST_F(CurveDrawingTest, OnlyChangedCurvesAreReducedAgain)
{
    chart.xAxis->setRange(0, Channels + 1);
    chart.yAxis->setRange(0, 1000);
    chart.repaintNow();
    std::vector<int> before;
    for (int i = 0; i < store.count(); ++i)
        before.push_back(graph(i)->reductionCount());

    chart.repaintNow();
    store.addY(1, 100, 5.0);
    chart.repaintNow();
    for (int i = 0; i < store.count(); ++i)
        EXPECT_EQ(graph(i)->reductionCount(), before[i] + (i == 1 ? 1 : 0)) << "curve " << i;

    // Moving the axes moves every curve under the columns.
    chart.xAxis->setRange(10, Channels + 11);
    chart.repaintNow();
    for (int i = 0; i < store.count(); ++i)
        EXPECT_EQ(graph(i)->reductionCount(), before[i] + (i == 1 ? 2 : 1)) << "curve " << i;
}

TEST_F(CurveDrawingTest, ShortCurvesSymbolsAndDashesAreNotReduced)
{
    chart.yAxis->setRange(0, 1000);
    // Zoomed in so far that the plot has more columns than the curve points.
    chart.xAxis->setRange(1000, 1400);
    chart.repaintNow();
    const int before[] = {graph(0)->reductionCount(), graph(1)->reductionCount(),
                          graph(2)->reductionCount()};
    chart.yAxis->setRange(0, 900);
    chart.repaintNow();
    EXPECT_EQ(graph(0)->reductionCount(), before[0]);

    chart.xAxis->setRange(0, Channels + 1);
    store.applyListIndex(1, PropList::Symbol, 1);
    store.applyListIndex(2, PropList::Line, 1); // dashed
    chart.repaintNow();
    EXPECT_EQ(graph(0)->reductionCount(), before[0] + 1);
    EXPECT_EQ(graph(1)->reductionCount(), before[1]);
    EXPECT_EQ(graph(2)->reductionCount(), before[2]);
}

// Columns set straight into an image must be the pixels the painter's own
// fill sets on a pixmap, under the clips and transformations the chart's
// painters meet; the painter's state after the fill must not matter.
TEST(FillColumnRects, SetsThePixelsThePainterFills)
{
    const QVector<QRect> rects = {
        QRect(10, 5, 1, 30),   QRect(11, 20, 1, 1),  QRect(12, 0, 6, 4),  // inside
        QRect(-3, 40, 5, 2),   QRect(78, 50, 9, 3),  QRect(30, 58, 2, 9), // past the edges
        QRect(40, 10, 1, 200), QRect(50, -5, 3, 120)};                    // past two edges
    const struct {
        const char* name;
        QRect clip; // empty: none
        QPoint offset;
        QImage::Format format;
    } cases[] = {
        {"no clip", {}, {}, QImage::Format_ARGB32_Premultiplied},
        {"clip", QRect(8, 3, 40, 50), {}, QImage::Format_ARGB32_Premultiplied},
        {"clip, opaque image", QRect(8, 3, 40, 50), {}, QImage::Format_RGB32},
        {"moved painter", QRect(8, 3, 40, 50), QPoint(3, -2), QImage::Format_ARGB32_Premultiplied},
    };
    const QColor colour(0x20, 0x90, 0xE0);
    for (const auto& c : cases) {
        const auto paint = [&](QPaintDevice& device) {
            QPainter painter(&device);
            painter.translate(c.offset);
            if (!c.clip.isEmpty())
                painter.setClipRect(c.clip);
            fillColumnRects(painter, colour, rects);
        };
        QImage image(80, 60, c.format);
        image.fill(Qt::white);
        paint(image);
        QPixmap pixmap(80, 60);
        pixmap.fill(Qt::white);
        paint(pixmap);
        const QImage direct = image.convertToFormat(QImage::Format_RGB32);
        const QImage painted = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        int set = 0;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                set += painted.pixel(x, y) == colour.rgb() ? 1 : 0;
                ASSERT_EQ(direct.pixel(x, y), painted.pixel(x, y))
                    << c.name << ": pixel " << x << "," << y;
            }
        }
        EXPECT_GT(set, 50) << c.name;
    }
}

// The vector outputs as SVG text, read back by their own independent readers.
QString vectorAsSvg(const QString& file, PictureFormat format, const QString& svg)
{
    QStringList arguments;
    QString program;
    switch (format) {
    case PictureFormat::Emf:
        program = QStringLiteral("emf2svg-conv");
        arguments = {QStringLiteral("-i"), file, QStringLiteral("-o"), svg};
        break;
    case PictureFormat::Wmf:
        program = QStringLiteral("wmf2svg");
        arguments = {QStringLiteral("-o"), svg, file};
        break;
    case PictureFormat::Pdf:
        program = QStringLiteral("pdftocairo");
        arguments = {QStringLiteral("-svg"), file, svg};
        break;
    default:
        break;
    }
    if (!program.isEmpty()) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForStarted(30000) || !process.waitForFinished(60000) ||
            process.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << " failed: run tools/deps.sh";
            return {};
        }
    }
    QFile f(program.isEmpty() ? file : svg);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The points of the lines and paths drawn in one colour, whether the colour
// is on the element or on an enclosing group; the readers spell it each
// their own way.
int pointsInColour(const QString& svg, const QStringList& spellings)
{
    const QRegularExpression element(QStringLiteral(R"re(<(/?)(\w+)([^>]*)>)re"));
    const QRegularExpression shape(QStringLiteral(R"re(\b(?:d|points)="([^"]*)")re"));
    const QRegularExpression pair(
        QStringLiteral(R"re(-?\d+(?:\.\d+)?\s*[, ]\s*-?\d+(?:\.\d+)?)re"));
    std::vector<bool> groups;
    int points = 0;
    for (auto e = element.globalMatch(svg); e.hasNext();) {
        const auto m = e.next();
        const QString name = m.captured(2);
        const QString attributes = m.captured(3);
        bool coloured = !groups.empty() && groups.back();
        for (const QString& spelling : spellings)
            coloured = coloured || attributes.contains(spelling, Qt::CaseInsensitive);
        if (name == QLatin1String("g")) {
            if (!m.captured(1).isEmpty()) {
                if (!groups.empty())
                    groups.pop_back();
            } else if (!attributes.endsWith(QLatin1Char('/'))) {
                groups.push_back(coloured);
            }
            continue;
        }
        if (!coloured || !m.captured(1).isEmpty())
            continue;
        const QString list = shape.match(attributes).captured(1);
        for (auto p = pair.globalMatch(list); p.hasNext(); p.next())
            ++points;
    }
    return points;
}

// A vector picture is scaled by whoever views it, so it carries every point
// of the curve as a line, not the screen's pixel columns as rectangles; so
// does a printed page.
TEST_F(CurveDrawingTest, VectorOutputsDrawEveryPoint)
{
    chart.xAxis->setRange(0, Channels + 1);
    chart.yAxis->setRange(0, 1000);
    // The saw tooth alone: its colour is then only in its own line.
    for (int i = 0; i < store.count(); ++i)
        store.setStairs(i, false);
    chart.repaintNow();
    graph(0)->setVisible(false);
    graph(1)->setVisible(false);
    const QStringList magenta = {QStringLiteral("#ff00ff"), QStringLiteral("rgb(100%,0%,100%)"),
                                 QStringLiteral("fuchsia")};
    QTemporaryDir dir;
    const struct {
        const char* file;
        PictureFormat format;
        bool print;
    } outputs[] = {{"chart.svg", PictureFormat::Svg, false},
                   {"chart.pdf", PictureFormat::Pdf, false},
                   {"chart.emf", PictureFormat::Emf, false},
                   {"chart.wmf", PictureFormat::Wmf, false},
                   {"printed.pdf", PictureFormat::Pdf, true}};
    for (const auto& out : outputs) {
        const QString file = dir.filePath(QString::fromLatin1(out.file));
        if (out.print) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            ASSERT_EQ(printChart(chart, printer, QRect(QPoint(0, 0), chart.size() * 2)), QString());
        } else {
            ASSERT_EQ(writeChartPicture(chart, file, out.format), QString()) << out.file;
        }
        const QString svg = vectorAsSvg(file, out.format, file + QStringLiteral(".svg"));
        // Neighbouring points share the ends of their segments: at least
        // one point per channel.
        EXPECT_GE(pointsInColour(svg, magenta), Channels) << out.file;
    }
}

} // namespace
