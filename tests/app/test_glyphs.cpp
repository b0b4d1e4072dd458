// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/glyphs.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

using namespace quarvel;

namespace {

int inkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return n;
}

QImage picture(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage();
}

const Glyph AllGlyphs[] = {
    Glyph::Start,      Glyph::Reset,    Glyph::Spectrum,     Glyph::Pulses,
    Glyph::Energy,     Glyph::Channel,  Glyph::ZoomPrevious, Glyph::ZoomAll,
    Glyph::ZoomWindow, Glyph::Fit,      Glyph::Calculator,   Glyph::Integral,
    Glyph::Baseline,   Glyph::Distance, Glyph::Table,        Glyph::Freeze,
};

} // namespace

// The pictures are drawn when they are first shown, long after the call that
// made them: each must still show its own ink at the button's size and at
// twice that, and a greyed look when its button is disabled.
TEST(Glyphs, EveryPictureIsDrawnWhenFirstShownWithItsDisabledLook)
{
    std::vector<QIcon> icons;
    for (Glyph g : AllGlyphs)
        icons.push_back(makeGlyph(g));
    for (const QIcon& frame : makeStartGlyphs())
        icons.push_back(frame);

    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        const QIcon& icon = icons[i];
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.actualSize(QSize(24, 24)), QSize(24, 24));
        for (int size : {24, 48}) {
            const QImage normal = picture(icon, size);
            ASSERT_EQ(normal.size(), QSize(size, size));
            EXPECT_GT(inkPixels(normal), size) << size;
        }
        const QImage normal = picture(icon, 24);
        const QImage disabled = picture(icon, 24, QIcon::Disabled);
        EXPECT_GT(inkPixels(disabled), 24);
        EXPECT_NE(disabled, normal);
    }
}

// Colours of the button pictures, as their designs give them, at a point
// well inside a filled shape (24-pixel grid).
TEST(Glyphs, PicturesKeepTheirColoursWhenDrawnLater)
{
    struct Case {
        Glyph glyph;
        QPoint at;
        QColor colour;
    };
    const Case cases[] = {
        {Glyph::Start, {10, 12}, QColor(20, 150, 60)},  // the green triangle
        {Glyph::Table, {4, 17}, QColor(250, 210, 120)}, // a cell of the bottom row
        {Glyph::Table, {4, 7}, QColor(160, 200, 250)},  // a cell of the top row
    };
    for (const Case& c : cases) {
        const QIcon icon = makeGlyph(c.glyph);
        // other pictures drawn in between must not change this one
        for (Glyph g : AllGlyphs)
            (void)picture(makeGlyph(g), 24);
        EXPECT_EQ(picture(icon, 24).pixelColor(c.at), c.colour) << int(c.glyph);
    }
}
