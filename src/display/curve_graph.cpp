// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/curve_graph.h"

#include "display/column_reduction.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

// The whole paint device in device pixels. One-pixel segments are cut at its edges, slightly
// widened, before they are stepped.
QRect deviceRect(const QCPPainter* painter)
{
    return {0, 0, painter->device()->width(), painter->device()->height()};
}

// The painter's clip as a whole-pixel rectangle, rounded outward and cut to the device. Without
// clipping, the whole device is kept.
QRect painterClip(const QCPPainter* painter)
{
    const QRect device = deviceRect(painter);
    return painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() & device : device;
}

// Rounds through pixelIndex, which clamps to ±1e9 first, so infinities and huge coordinates still
// give a defined int.
QPoint toPixel(double x, double y)
{
    return {pixelIndex(x), pixelIndex(y)};
}

} // namespace

// Paints the column rectangles in `colour`. Where writing the pixel values gives the same image as
// the painter would, it writes straight into the image's rows; otherwise it fills through
// drawRects.
void fillColumnRects(QPainter& painter, const QColor& colour, const QVector<QRect>& rects)
{
    QPaintDevice* device = painter.device();
    const QPainter::CompositionMode mode = painter.compositionMode();
    QImage* image =
        device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    // An opaque colour under SourceOver gives the same result as Source. With alpha 255, the
    // premultiplied and plain 32-bit formats hold the same value. A detached image lets bits()
    // return its own pixels without a copy. At most one clip rectangle means its bounding
    // rectangle is the exact clip.
    const bool direct =
        image && image->isDetached() && colour.alpha() == 255 &&
        (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
         image->format() == QImage::Format_ARGB32_Premultiplied) &&
        painter.deviceTransform().type() == QTransform::TxNone && painter.opacity() == 1.0 &&
        (mode == QPainter::CompositionMode_SourceOver ||
         mode == QPainter::CompositionMode_Source) &&
        painter.paintEngine() && painter.paintEngine()->systemClip().isEmpty() &&
        (!painter.hasClipping() || painter.clipRegion().rectCount() <= 1);
    if (!direct) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRects(rects.constData(), static_cast<int>(rects.size()));
        return;
    }
    // Clipping is done per rectangle against the image and the single clip rectangle.
    QRect bounds = image->rect();
    if (painter.hasClipping())
        bounds &= painter.clipRegion().boundingRect();
    const QRgb pixel = colour.rgba();
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const QRect& rect : rects) {
        // The rectangles are normalized; most are one column wide.
        const int left = std::max(rect.left(), bounds.left());
        const int right = std::min(rect.right(), bounds.right());
        const int top = std::max(rect.top(), bounds.top());
        const int bottom = std::min(rect.bottom(), bounds.bottom());
        if (left > right || top > bottom)
            continue;
        uchar* line = bits + top * stride;
        // Most rectangles are a single column, so this path writes one pixel per row.
        if (left == right) {
            for (int y = top; y <= bottom; ++y, line += stride)
                reinterpret_cast<QRgb*>(line)[left] = pixel;
            continue;
        }
        for (int y = top; y <= bottom; ++y, line += stride) {
            auto* row = reinterpret_cast<QRgb*>(line);
            std::fill(row + left, row + right + 1, pixel);
        }
    }
}

// The image is allocated at once, so startPainting always has a device to paint on.
ImagePaintBuffer::ImagePaintBuffer(const QSize& size, double devicePixelRatio)
    : QCPAbstractPaintBuffer(size, devicePixelRatio)
{
    ImagePaintBuffer::reallocateBuffer();
}

QCPPainter* ImagePaintBuffer::startPainting()
{
    // Returns a fresh painter on the image on each call; the plot's layer drawing ends it.
    return new QCPPainter(&image_);
}

void ImagePaintBuffer::draw(QCPPainter* painter) const
{
    if (painter && painter->isActive())
        painter->drawImage(0, 0, image_);
}

void ImagePaintBuffer::clear(const QColor& colour)
{
    image_.fill(colour);
}

void ImagePaintBuffer::reallocateBuffer()
{
    // Marks the buffer so the plot repaints it, since the new image holds nothing yet.
    setInvalidated();
    // The image is sized in device pixels; for example, 800×600 at ratio 2 gives 1600×1200. This
    // premultiplied 32-bit format is one that fillColumnRects can write directly.
    image_ = QImage(mSize * mDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(mDevicePixelRatio);
}

// The fallbacks after each switch cover values outside the enumerators.
QCPScatterStyle::ScatterShape toScatterShape(SymbolShape shape)
{
    switch (shape) {
    case SymbolShape::Square:
        return QCPScatterStyle::ssSquare;
    case SymbolShape::Circle:
        return QCPScatterStyle::ssCircle;
    case SymbolShape::Triangle:
        return QCPScatterStyle::ssTriangle;
    case SymbolShape::DownTriangle:
        return QCPScatterStyle::ssTriangleInverted;
    case SymbolShape::Cross:
        return QCPScatterStyle::ssPlus;
    case SymbolShape::DiagCross:
        return QCPScatterStyle::ssCross;
    }
    return QCPScatterStyle::ssSquare;
}

Qt::PenStyle toPenStyle(LineStyle style)
{
    switch (style) {
    case LineStyle::Solid:
        return Qt::SolidLine;
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::None:
        return Qt::NoPen;
    }
    return Qt::SolidLine;
}

// When the graph cannot be reduced, the library draws it. That drawing still reaches drawLinePlot
// below, which can use the column drawing on the library's own line points.
void CurveGraph::draw(QCPPainter* painter)
{
    if (!drawReduced(painter))
        QCPGraph::draw(painter);
}

// The column drawing sets the pixels of the library's fast segment-by-segment
// drawing on a raster device: no antialiasing, no scaling, a solid opaque
// pen of whole pixels with square caps. Anything else, vector outputs and
// pictures the library renders without its fast path included, goes to the
// library.
int CurveGraph::columnPenWidth(const QCPPainter* painter, const QPen& pen) const
{
    // A result of 0 means "leave it to the library". Any positive value is the whole-pixel pen
    // width for ColumnExtents.
    if (!fastDrawing_ || !mParentPlot ||
        !mParentPlot->plottingHints().testFlag(QCP::phFastPolylines))
        return 0;
    if (painter->modes().testFlag(QCPPainter::pmVectorized) ||
        painter->modes().testFlag(QCPPainter::pmNoCaching) ||
        painter->testRenderHint(QPainter::Antialiasing) ||
        painter->deviceTransform().type() != QTransform::TxNone || !painter->paintEngine() ||
        painter->paintEngine()->type() != QPaintEngine::Raster)
        return 0;
    if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::SquareCap ||
        pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255)
        return 0;
    const double width = pen.widthF();
    // Width 0 is Qt's one-pixel cosmetic pen, so it is stepped like width 1.
    if (width == 0.0 || width == 1.0)
        return 1;
    // A width of 2.5, a cosmetic wide pen or a width above 64 gives 0.
    if (pen.isCosmetic() || width != std::round(width) || width > 64.0)
        return 0;
    return static_cast<int>(width);
}

bool CurveGraph::drawReduced(QCPPainter* painter)
{
    // Only plain lines and left-hand stairs, with no symbols, no fill and no selection look, are
    // reduced here.
    const int width = columnPenWidth(painter, mPen);
    if (width == 0 || (mLineStyle != lsLine && mLineStyle != lsStepLeft) ||
        !mScatterStyle.isNone() || mBrush.style() != Qt::NoBrush || selected())
        return false;
    if (!mKeyAxis || !mValueAxis || mKeyAxis->orientation() != Qt::Horizontal ||
        mValueAxis->orientation() != Qt::Vertical || mKeyAxis->range().size() <= 0 ||
        mDataContainer->isEmpty())
        return false;
    // Curves with fewer points than columns are not reduced (drawLinePlot).
    const QRect plot = mKeyAxis->axisRect()->rect();
    const QCPRange keys = mKeyAxis->range();
    const auto begin = mDataContainer->findBegin(keys.lower);
    const auto end = mDataContainer->findEnd(keys.upper);
    // For example, with an 800-pixel plot, 4096 points in range are reduced, while 500 points go
    // to the library, whose line drawing uses drawLinePlot.
    if (end - begin <= plot.width())
        return false;

    // A change in any of these fields makes the column rectangles stale. If nothing changed, the
    // rectangles of the last reduction are filled again without walking the points.
    const ReducedFor now{mDataContainer.data(),
                         mDataContainer->size(),
                         revision_,
                         mKeyAxis.data(),
                         mValueAxis.data(),
                         keys,
                         mValueAxis->range(),
                         mKeyAxis->scaleType(),
                         mValueAxis->scaleType(),
                         mKeyAxis->rangeReversed(),
                         mValueAxis->rangeReversed(),
                         plot,
                         painterClip(painter),
                         deviceRect(painter),
                         width,
                         mLineStyle};
    if (!(now == reducedFor_)) {
        // The outcome is kept with the key, so a curve that failed (a non-finite point) goes to
        // the library until something in the key changes.
        reducedOk_ = reduce(begin, end, now.clip, now.device, width);
        reducedFor_ = now;
    }
    if (!reducedOk_)
        return false;
    fillColumnRects(*painter, mPen.color(), rects_);
    return true;
}

// The points in the order the library draws them (left to right on the
// screen), as whole pixels, stairs with their corner points. A point without
// a finite position leaves the curve to the library, which has its own way
// with gaps.
bool CurveGraph::reduce(QCPGraphDataContainer::const_iterator begin,
                        QCPGraphDataContainer::const_iterator end, QRect clip, QRect device,
                        int width)
{
    ++reductions_;
    rects_.clear();
    ColumnExtents extents(clip, device, width);
    // On a reversed key axis, the points are walked from the end, so they still arrive left to
    // right on screen.
    const bool reversed = mKeyAxis->rangeReversed();
    const bool stairs = mLineStyle == lsStepLeft;
    const auto n = end - begin;
    int level = 0;
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const QCPGraphData& p = *(reversed ? end - 1 - k : begin + k);
        const double x = mKeyAxis->coordToPixel(p.key);
        const double y = mValueAxis->coordToPixel(p.value);
        // Giving up here sends the whole curve to the library.
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        const QPoint at = toPixel(x, y);
        // Each stair adds its corner at the new x with the previous y. Points (10,50) then (11,40)
        // become (10,50), (10,50), (11,50), (11,40); the first point has no previous level.
        if (stairs)
            extents.lineTo(QPoint(at.x(), k == 0 ? at.y() : level));
        extents.lineTo(at);
        level = at.y();
    }
    extents.toRects(rects_);
    return true;
}

void CurveGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    const QPen pen = painter->pen();
    const int width = columnPenWidth(painter, pen);
    // Impulse lines come as separate pairs of points, not a polyline, so they stay with the
    // library.
    if (width == 0 || mLineStyle == lsImpulse) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    ColumnExtents extents(painterClip(painter), deviceRect(painter), width);
    for (const QPointF& p : lines) {
        // A NaN point in the library's line list marks a gap, so the polyline is broken there
        // rather than joined across it.
        if (std::isnan(p.x()) || std::isnan(p.y()))
            extents.breakLine();
        else
            extents.lineTo(toPixel(p.x(), p.y()));
    }
    QVector<QRect> rects;
    extents.toRects(rects);
    fillColumnRects(*painter, pen.color(), rects);
}

} // namespace quarvel
