// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The column extents of a polyline against QPainter drawing the same
// segments one by one on an image, pixel row for pixel row.

#include "display/column_reduction.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quarvel;

namespace {

const QRect Device(0, 0, 300, 200);
const QRect Clip(20, 15, 250, 160);

// Draws as the chart library's fast line drawing does: one segment at a time,
// no antialiasing, clipped to the plot.
QImage drawn(const std::vector<QPoint>& points, int width)
{
    QImage image(Device.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(Clip);
    painter.setPen(QPen(Qt::red, width));
    for (std::size_t k = 1; k < points.size(); ++k)
        painter.drawLine(points[k - 1], points[k]);
    return image;
}

// The first column whose run differs, as text; empty when all agree.
std::string firstDifference(const QImage& image, const ColumnExtents& extents)
{
    for (int x = Clip.left(); x <= Clip.right(); ++x) {
        int top = Clip.bottom() + 1;
        int bottom = Clip.top() - 1;
        for (int y = Clip.top(); y <= Clip.bottom(); ++y) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        const bool shown = top <= bottom;
        const bool kept = extents.top(x) <= extents.bottom(x);
        if (shown != kept || (shown && (top != extents.top(x) || bottom != extents.bottom(x)))) {
            return "column " + std::to_string(x) + ": drawn " + std::to_string(shown ? top : -1) +
                   ".." + std::to_string(shown ? bottom : -1) + ", kept " +
                   std::to_string(kept ? extents.top(x) : -1) + ".." +
                   std::to_string(kept ? extents.bottom(x) : -1);
        }
    }
    return {};
}

class ColumnExtentsTest : public ::testing::TestWithParam<int> {};

// Single segments of every slope, many of them leaving the plot or the
// device, where both drawings cut them before they step.
TEST_P(ColumnExtentsTest, SegmentsSetTheDrawnPixels)
{
    const int width = GetParam();
    std::mt19937 random(7 + width);
    std::uniform_int_distribution<int> x(-10, 310);
    std::uniform_int_distribution<int> y(-300, 500);
    std::uniform_int_distribution<int> dx(-3, 3);
    std::uniform_int_distribution<int> dy(-60, 60);
    for (int k = 0; k < 600; ++k) {
        const QPoint a(x(random), y(random) % 240);
        // Mostly the short steps of a curve, some long lines across.
        const QPoint b =
            k % 3 == 0 ? QPoint(x(random), y(random)) : a + QPoint(dx(random), dy(random));
        ColumnExtents extents(Clip, Device, width);
        extents.segment(a, b);
        const std::string difference = firstDifference(drawn({a, b}, width), extents);
        ASSERT_EQ(difference, "") << "segment (" << a.x() << "," << a.y() << ")-(" << b.x() << ","
                                  << b.y() << ")";
    }
}

// Polylines with several points per column, noisy and smooth, and spikes
// that leave the plot: the columns keep first, lowest, highest and last
// point only, and the picture stays the same.
TEST_P(ColumnExtentsTest, ReducedPolylinesSetTheDrawnPixels)
{
    const int width = GetParam();
    std::mt19937 random(11 + width);
    std::uniform_real_distribution<double> advance(0.1, 0.9);
    for (int k = 0; k < 40; ++k) {
        std::normal_distribution<double> step(0.0, k % 2 ? 3.0 : 25.0);
        std::vector<QPoint> points;
        double px = 10.0;
        double py = 100.0;
        while (px < Device.width() - 10) {
            px += advance(random);
            py += step(random);
            const bool spike = k % 5 == 0 && random() % 40 == 0;
            points.emplace_back(qRound(px), qRound(spike ? py - 150.0 : py));
        }
        ColumnExtents extents(Clip, Device, width);
        for (const QPoint& p : points)
            extents.lineTo(p);
        extents.breakLine();
        EXPECT_EQ(firstDifference(drawn(points, width), extents), "") << "polyline " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(PenWidths, ColumnExtentsTest, ::testing::Values(1, 2, 3, 4, 5));

} // namespace
