// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/export_rules.h"

#include <gtest/gtest.h>

using namespace quarvel;

// For all six indexes, filter i must give the format whose extension pictureExtension returns and
// the filter text shows as "*<ext>". Indexes -1 and 6 give no format.
TEST(ExportRules, FilterEntriesInDialogOrderDecideTheFormat)
{
    const QStringList filters = pictureFilters();
    ASSERT_EQ(filters.size(), 6);
    EXPECT_EQ(filters[0], QStringLiteral("Bitmaps (*.bmp)"));
    EXPECT_EQ(filters[1], QStringLiteral("Windows Metafiles (*.wmf)"));
    EXPECT_EQ(filters[2], QStringLiteral("Enhanced Metafiles (*.emf)"));
    const char* extensions[] = {".bmp", ".wmf", ".emf", ".png", ".svg", ".pdf"};
    for (int i = 0; i < 6; ++i) {
        const auto format = formatOfFilter(i);
        ASSERT_TRUE(format.has_value()) << i;
        EXPECT_EQ(pictureExtension(*format), QLatin1String(extensions[i]));
        EXPECT_TRUE(filters[i].contains(QLatin1Char('*') + QLatin1String(extensions[i])));
    }
    EXPECT_FALSE(formatOfFilter(-1));
    EXPECT_FALSE(formatOfFilter(6));
}

// "plot.emf" with Bmp loses ".emf" and gets ".bmp". The folder in "/tmp/x/plot.txt" is kept, and a
// name already ending in the chosen extension stays as typed.
TEST(ExportRules, TypedThreeLetterExtensionGivesWayToTheFilter)
{
    struct Case {
        const char* typed;
        PictureFormat format;
        const char* written;
    };
    const Case cases[] = {
        {"plot.emf", PictureFormat::Bmp, "plot.bmp"},
        {"plot", PictureFormat::Wmf, "plot.wmf"},
        {"/tmp/x/plot.txt", PictureFormat::Emf, "/tmp/x/plot.emf"},
        {"plot.bmp", PictureFormat::Bmp, "plot.bmp"},
        // Only a dot fourth from the end marks an extension to drop.
        {"plot.jpeg", PictureFormat::Png, "plot.jpeg.png"},
        {"plot.gz", PictureFormat::Svg, "plot.gz.svg"},
        {"a.b", PictureFormat::Pdf, "a.b.pdf"},
        {".svg", PictureFormat::Svg, ".svg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportFileName(QString::fromLatin1(c.typed), c.format),
                  QString::fromLatin1(c.written))
            << c.typed;
}

// The extension is matched without regard to case ("Plot.EMF") and only in the last path part, so
// "dir.png/plot" has no format. Unknown or missing extensions give none either.
TEST(ExportRules, CommandLineFormatComesFromTheExtension)
{
    EXPECT_EQ(formatOfPath(QStringLiteral("out/Plot.EMF")), PictureFormat::Emf);
    EXPECT_EQ(formatOfPath(QStringLiteral("plot.wmf")), PictureFormat::Wmf);
    EXPECT_EQ(formatOfPath(QStringLiteral("a.pdf")), PictureFormat::Pdf);
    EXPECT_FALSE(formatOfPath(QStringLiteral("plot.jpg")));
    EXPECT_FALSE(formatOfPath(QStringLiteral("plot")));
    EXPECT_FALSE(formatOfPath(QStringLiteral("dir.png/plot")));
}

TEST(ExportRules, ChartTwiceAsWideAsHighFillsTheWidthOfLandscapeA4)
{
    // A4 landscape at 600 dpi: 297 mm by 210 mm.
    const QSize page(7016, 4961);
    // Margins are 5 % of each side, rounded: 0.05 × 7016 = 350.8 gives 351, and 0.05 × 4961 =
    // 248.05 gives 248. The usable area is 6314 by 4465. Half of 6314 is 3157, which is below
    // 4465, so the width limits the chart.
    const QRect r = printRectangle(page, QSize(800, 400));
    // Margins 351 and 248 pixels; usable width 6314, so the chart is 3157 high.
    EXPECT_EQ(r.left(), 351);
    EXPECT_EQ(r.right() + 1, 7016 - 351);
    EXPECT_EQ(r.width(), 6314);
    EXPECT_EQ(r.height(), 3157);
    EXPECT_EQ(r.top(), 4961 - (r.bottom() + 1)) << "centred vertically";
    // (4961 − 3157) / 2 = 902, leaving equal gaps above and below.
    EXPECT_EQ(r.top(), 902);
}

TEST(ExportRules, PageGeometryCentresEitherWayAndRoundsTiesToEven)
{
    struct Case {
        QSize page, chart;
        QRect expected; // left, top, width, height
    };
    // Each edge is rounded on its own. In the first case the right edge 50 + 337.5 + 225 = 612.5
    // rounds to 612, so the width is 612 − 388 = 224, not 225.
    const Case cases[] = {
        // Tall chart on a wide page: full usable height, centred horizontally;
        // c = (900 - 225) / 2 = 337.5 rounds to 338.
        {QSize(1000, 500), QSize(100, 200), QRect(388, 25, 224, 450)},
        // 0.05 * 30 = 1.5 rounds to 2, 0.05 * 10 = 0.5 rounds to 0.
        {QSize(30, 10), QSize(1, 1), QRect(10, 0, 10, 10)},
        // Same shape as the usable area: the margins alone.
        {QSize(200, 100), QSize(180, 90), QRect(10, 5, 180, 90)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printRectangle(c.page, c.chart), c.expected) << c.page.width();
    // A page of zero size leaves no usable area and gives an empty rectangle.
    EXPECT_TRUE(printRectangle(QSize(0, 0), QSize(10, 10)).isEmpty());
}
