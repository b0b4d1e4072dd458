// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <numbers>

namespace quarvel {

namespace {

// Side of the drawing square in logical units; every glyph is drawn in coordinates from 0 to 24.
constexpr int Size = 24;

using Drawing = std::function<void(QPainter&)>;

// Draws into a 48×48 pixmap whose device pixel ratio of 2 lets `draw` work in the 24-unit square:
// a point at (12, 12) lands on pixel (24, 24).
QIcon paintNow(const Drawing& draw)
{
    QPixmap pm(Size * 2, Size * 2);
    pm.setDevicePixelRatio(2.0);
    // A new pixmap's contents are undefined, so it is cleared to transparent before anything is
    // drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

// Draws its picture when it is first shown rather than when the button is
// made: two dozen pictures, some with text, would otherwise be drawn before
// the window can appear. Once drawn, the picture behaves as the plain
// pixmap icon it wraps, disabled and selected looks included.
class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(Drawing draw) : draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Asks for the pixmap at a device pixel ratio of 1, so `size` is taken in pixels.
        return drawn().pixmap(size, 1.0, mode, state);
    }

    // The size the drawn picture would answer, without drawing it.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Answers the drawn 48×48 size, shrunk to fit the request with its aspect kept but never
        // enlarged: a request of 16×32 gives 16×16, one of 64×64 gives 48×48.
        QSize actual(Size * 2, Size * 2);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().availableSizes(mode, state);
    }

    // Reports a picture before one is drawn, so the icon counts as non-empty without drawing it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("quarvelGlyph"); }
    // The copy carries the drawing and any picture already drawn, so a copy made after the first
    // paint does not draw again.
    QIconEngine* clone() const override { return new GlyphEngine(*this); }

private:
    // Draws on the first request and keeps the result in `icon_`; later paints, pixmaps and size
    // lists reuse it.
    const QIcon& drawn()
    {
        // A pixmap icon from paintNow is not null, so this test draws at most once per engine.
        if (icon_.isNull())
            icon_ = paintNow(draw_);
        return icon_;
    }

    Drawing draw_;
    QIcon icon_;
};

// The QIcon takes ownership of the engine; the drawing runs later, when the icon is first painted
// or asked for a pixmap.
QIcon paint(Drawing draw)
{
    return QIcon(new GlyphEngine(std::move(draw)));
}

// Writes `s` centred in the 24-unit square in bold Liberation Serif at `px` pixels, italic when
// asked.
void text(QPainter& p, const QString& s, const QColor& c, int px = 14, bool italic = false)
{
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(px);
    f.setBold(true);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, s);
}

// A Gaussian peak on a baseline at y = 20: 41 points from x = 2 to x = 22 in steps of 0.5, y = 20
// − 15·exp(−((x − 12)/3.2)²), so the top is at (12, 5) and the ends lie a hair above the baseline.
void peak(QPainter& p, const QColor& c, double width = 1.6)
{
    QPainterPath path;
    path.moveTo(2, 20);
    for (int i = 0; i <= 40; ++i) {
        const double x = 2 + i * 0.5;
        const double y = 20 - 15 * std::exp(-std::pow((x - 12) / 3.2, 2));
        path.lineTo(x, y);
    }
    p.setPen(QPen(c, width));
    p.drawPath(path);
}

} // namespace

QIcon makeGlyph(Glyph g)
{
    // The colours are captured by value in each lambda, so they are still there when the picture
    // is drawn after this call returns.
    const QColor ink(40, 40, 40);
    const QColor blue(30, 90, 200);
    const QColor red(200, 40, 40);
    const QColor green(20, 150, 60);
    switch (g) {
    case Glyph::Start:
        return paint([=](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)}));
        });
    case Glyph::Reset:
        return paint([=](QPainter& p) {
            p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree: the arc starts at 60° and runs 280°
            // counter-clockwise, leaving an 80° gap at the upper right where the arrowhead sits.
            p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
            p.setBrush(red);
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygonF({QPointF(15, 1), QPointF(20, 6), QPointF(13, 8)}));
        });
    case Glyph::Spectrum:
        return paint([=](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(blue);
            // Ten bars 1.6 wide at a 2-unit pitch from x = 2, standing on y = 21; the tallest, 16,
            // reaches y = 5.
            const int h[] = {2, 4, 9, 16, 9, 5, 3, 6, 3, 1};
            for (int i = 0; i < 10; ++i)
                p.drawRect(QRectF(2 + i * 2, 21 - h[i], 1.6, h[i]));
        });
    case Glyph::Pulses:
        return paint([=](QPainter& p) {
            QPainterPath path;
            path.moveTo(2, 18);
            path.lineTo(7, 18);
            path.lineTo(8, 5);
            // After the rising edge the pen decays from y = 5 at x = 8 to about 17.6 at x = 22,
            // close to the baseline at 18.
            for (int i = 0; i <= 14; ++i)
                path.lineTo(8 + i, 18 - 13 * std::exp(-i / 4.0));
            p.setPen(QPen(green, 1.8));
            p.drawPath(path);
        });
    case Glyph::Energy:
        return paint([=](QPainter& p) { text(p, QStringLiteral("E"), blue, 16, true); });
    case Glyph::Channel:
        return paint([=](QPainter& p) { text(p, QStringLiteral("N"), blue, 16, true); });
    // The three zoom glyphs share the lens and handle and differ in the mark inside: a red left
    // arrow, a blue square or a blue cross.
    case Glyph::ZoomPrevious:
    case Glyph::ZoomAll:
    case Glyph::ZoomWindow:
        return paint([=](QPainter& p) {
            p.setPen(QPen(ink, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 3, 12, 12));
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(14, 14), QPointF(21, 21));
            p.setPen(QPen(g == Glyph::ZoomPrevious ? red : blue, 1.6));
            if (g == Glyph::ZoomPrevious) {
                p.drawLine(QPointF(6, 9), QPointF(12, 9));
                p.drawLine(QPointF(6, 9), QPointF(9, 6));
                p.drawLine(QPointF(6, 9), QPointF(9, 12));
            } else if (g == Glyph::ZoomAll) {
                p.drawRect(QRectF(6, 6, 6, 6));
            } else {
                p.drawLine(QPointF(9, 6), QPointF(9, 12));
                p.drawLine(QPointF(6, 9), QPointF(12, 9));
            }
        });
    case Glyph::Fit:
        return paint([=](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(160, 160, 160));
            // A grey histogram with the red peak curve drawn over it.
            const int h[] = {1, 2, 5, 10, 14, 10, 5, 2, 1};
            for (int i = 0; i < 9; ++i)
                p.drawRect(QRectF(3 + i * 2, 20 - h[i], 1.5, h[i]));
            peak(p, red);
        });
    case Glyph::Calculator:
        return paint([=](QPainter& p) { text(p, QStringLiteral("±"), ink, 18); });
    case Glyph::Integral:
        return paint([=](QPainter& p) { text(p, QStringLiteral("∫"), ink, 20, true); });
    case Glyph::Baseline:
        return paint([=](QPainter& p) {
            peak(p, blue);
            // A dashed sloping line under the peak, from (2, 17) to (22, 13).
            p.setPen(QPen(red, 1.6, Qt::DashLine));
            p.drawLine(QPointF(2, 17), QPointF(22, 13));
        });
    case Glyph::Distance:
        // A span with bars at both ends and an arrowhead at each end pointing outward.
        return paint([=](QPainter& p) {
            p.setPen(QPen(ink, 1.6));
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            p.drawLine(QPointF(3, 7), QPointF(3, 17));
            p.drawLine(QPointF(21, 7), QPointF(21, 17));
            p.drawLine(QPointF(3, 12), QPointF(7, 9));
            p.drawLine(QPointF(3, 12), QPointF(7, 15));
            p.drawLine(QPointF(21, 12), QPointF(17, 9));
            p.drawLine(QPointF(21, 12), QPointF(17, 15));
        });
    case Glyph::Table:
        return paint([=](QPainter& p) {
            p.setPen(QPen(ink, 1));
            // A 3 by 4 grid of 5-unit cells from (2, 5); the top row keeps only its two end cells,
            // the bottom row is orange and the rest light blue.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    if (r > 0 || c == 0 || c == 3) {
                        p.setBrush(r == 2 ? QColor(250, 210, 120) : QColor(160, 200, 250));
                        p.drawRect(QRectF(2 + c * 5, 5 + r * 5, 5, 5));
                    }
        });
    case Glyph::Freeze:
        return paint([=](QPainter& p) {
            p.setPen(QPen(blue, 1.8, Qt::SolidLine, Qt::RoundCap));
            // Three lines of length 18 through the centre at 0°, 60° and 120° make a six-armed
            // star.
            for (int k = 0; k < 3; ++k) {
                const double a = k * std::numbers::pi / 3;
                p.drawLine(QPointF(12 - 9 * std::cos(a), 12 - 9 * std::sin(a)),
                           QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
            }
        });
    }
    // Reached only when `g` holds a value no case names; the icon is then null.
    return {};
}

// Each frame is drawn lazily like the other glyphs, only when first used.
std::array<QIcon, 8> makeStartGlyphs()
{
    std::array<QIcon, 8> frames;
    for (int i = 0; i < 8; ++i) {
        frames[static_cast<std::size_t>(i)] = paint([i](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 40, 40));
            p.drawRect(QRectF(8, 8, 8, 8));
            // The dot steps 45° per frame from the top: frame 0 has a = −π/2 and sits at (12,
            // 3.5), frame 2 has a = 0 and sits at (20.5, 12), so with y pointing down it circles
            // clockwise round the square.
            const double a = i * std::numbers::pi / 4 - std::numbers::pi / 2;
            p.setBrush(QColor(20, 150, 60));
            p.drawEllipse(QPointF(12 + 8.5 * std::cos(a), 12 + 8.5 * std::sin(a)), 2.5, 2.5);
        });
    }
    return frames;
}

} // namespace quarvel
