// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/metafile_writer.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <uemf.h>
#include <uemf_utf.h>
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quarvel {

namespace {

// All conversions between pixels, millimetres, inches and points assume this resolution, and
// metric reports it as the device's resolution.
constexpr double Dpi = 96.0;
// Readers of the 16-bit formats choke on very long records; long curves are
// split into runs that share their end points.
constexpr int MaxRunPoints = 8000;

// Liang-Barsky: the part of segment a-b inside `clip`, if any.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& clip)
{
    // t0 and t1 bound the visible part as fractions of a→b. They start out covering the whole
    // segment.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // For left, right, top and bottom in turn, the point a + t·(b−a) lies on the inner side of the
    // edge where t·p ≤ q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(),
                         clip.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to an edge is either wholly outside it (q < 0) or is not limited by
        // that edge at all.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // p < 0 means the segment enters across this edge, which raises t0; p > 0 means it leaves,
        // which lowers t1. For example, a=(−10,0), b=(10,0) with clip x from 0 to 5 gives t0 =
        // −10/−20 = 0.5 and t1 = 15/20 = 0.75, so the result is (0,0)–(5,0).
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // a is overwritten first, so both ends are computed from its old value.
    const QPointF start = a;
    a = start + QPointF(dx, dy) * t0;
    b = start + QPointF(dx, dy) * t1;
    return true;
}

std::vector<QPolygon> clipPolyline(const QPolygonF& line, const std::optional<QRectF>& clip)
{
    // Each run is a connected polyline in whole pixels. The caller turns each run into one record.
    std::vector<QPolygon> runs;
    if (line.size() < 2)
        return runs;
    QPolygon run;
    // A run shorter than two points draws nothing and is dropped.
    auto flush = [&] {
        if (run.size() >= 2)
            runs.push_back(run);
        run.clear();
    };
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        QPointF a = line[i];
        QPointF b = line[i + 1];
        // A segment wholly outside the clip ends the current run.
        if (clip && !clipSegment(a, b, *clip)) {
            flush();
            continue;
        }
        const QPoint pa = a.toPoint();
        // The run goes on only if this segment starts at the rounded point where the last one
        // ended. A start moved by the clip begins a new run.
        if (run.isEmpty() || run.last() != pa) {
            if (!run.isEmpty())
                flush();
            run << pa;
        }
        run << b.toPoint();
        // A run that reaches MaxRunPoints is closed, and the next run starts from its last point,
        // so the two parts still join.
        if (run.size() >= MaxRunPoints) {
            const QPoint last = run.last();
            flush();
            run << last;
        }
        // A segment cut at its far end breaks the run.
        if (clip && b != line[i + 1])
            flush();
    }
    // This flush keeps the last run, which no segment closed.
    flush();
    return runs;
}

} // namespace

// Turns what QPainter draws into MetafileOps in device pixels.
class MetafilePaintEngine final : public QPaintEngine {
public:
    // Claiming every feature stops QPainter from emulating any itself, so all drawing reaches the
    // overrides below.
    explicit MetafilePaintEngine(MetafileDevice& device)
        : QPaintEngine(QPaintEngine::AllFeatures), device_(device)
    {
    }

    bool begin(QPaintDevice*) override
    {
        // Each painting session starts with no recorded operations, so MetafileDevice::write
        // writes only what the last session drew.
        device_.ops_.clear();
        clip_.reset();
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only the parts of the state that changed are copied. The others keep their earlier
        // values.
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            pen_ = state.pen();
        if (flags & DirtyBrush)
            brush_ = state.brush();
        if (flags & DirtyFont)
            font_ = state.font();
        if (flags & DirtyTransform)
            transform_ = state.transform();
        // The clip is kept in device pixels, so it has to be mapped again when the transform
        // changes as well. Only its bounding box is kept, so a clip that is not a rectangle cuts
        // to that box.
        if (flags & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled | DirtyTransform)) {
            if (painter()->hasClipping())
                clip_ = painter()->transform().mapRect(painter()->clipBoundingRect());
            else
                clip_.reset();
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        // The subpath polygons are flattened and already mapped to device pixels. A subpath counts
        // as closed only if it ends where it starts.
        for (const QPolygonF& polygon : path.toSubpathPolygons(transform_))
            shape(polygon, polygon.isClosed());
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // No points means no operation, and none is recorded.
        if (count <= 0)
            return;
        QPolygonF polygon(count);
        std::copy(points, points + count, polygon.begin());
        polygon = transform_.map(polygon);
        // Only PolylineMode is an open line. The other modes are filled and outlined, and the
        // writers always fill with the winding rule.
        if (mode == PolylineMode)
            stroke(polygon);
        else
            shape(polygon, true);
    }

    void drawLines(const QLineF* lines, int count) override
    {
        // Each line becomes its own two-point stroke, so separate lines never join into one
        // polyline.
        for (int i = 0; i < count; ++i)
            stroke(transform_.map(QPolygonF({lines[i].p1(), lines[i].p2()})));
    }

    void drawRects(const QRectF* rects, int count) override
    {
        // QPolygonF from a rectangle is closed, and mapping its corners keeps a rotated or sheared
        // rectangle right.
        for (int i = 0; i < count; ++i)
            shape(transform_.map(QPolygonF(rects[i])), true);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QPointF at = transform_.map(p);
        // Text is kept whole if its anchor lies within the clip widened by one pixel, and is
        // dropped otherwise. It is never cut at the clip.
        if (clip_ && !clip_->adjusted(-1, -1, 1, 1).contains(at))
            return;
        // Like QPainter, text takes its colour from the pen, so with no visible pen there is no
        // text.
        if (pen_.style() == Qt::NoPen || pen_.color().alpha() == 0)
            return;
        MetafileOp op;
        op.kind = MetafileOp::Kind::Text;
        // The single point is the baseline anchor in device pixels, which matches the baseline
        // alignment the writers set.
        op.points << at.toPoint();
        op.text = item.text();
        op.font = item.font();
        op.color = pen_.color();
        // The angle is in degrees, counterclockwise on screen. For example, QPainter's rotate(90)
        // turns clockwise with y pointing down and gives m11 = 0, m12 = 1, so the angle is −90.
        op.angle = -std::atan2(transform_.m12(), transform_.m11()) * 180.0 / M_PI;
        device_.ops_.push_back(std::move(op));
    }

    // Pictures inside the chart (none in the export path) are left out
    // rather than turned into bitmaps.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

private:
    // Cosmetic and zero-width pens draw one pixel wide. Other widths scale by the square root of
    // the transform's area factor, so width 1.5 under a scale of 2 becomes 3. The result is never
    // below 1.
    int penWidth() const
    {
        if (pen_.isCosmetic() || pen_.widthF() <= 0.0)
            return 1;
        const double scale = std::sqrt(std::abs(transform_.determinant()));
        return std::max(1, static_cast<int>(std::lround(pen_.widthF() * scale)));
    }

    void stroke(const QPolygonF& line)
    {
        if (pen_.style() == Qt::NoPen || pen_.color().alpha() == 0)
            return;
        // Each visible run becomes its own Stroke operation with the same pen.
        for (QPolygon& run : clipPolyline(line, clip_)) {
            MetafileOp op;
            op.kind = MetafileOp::Kind::Stroke;
            op.points = std::move(run);
            op.color = pen_.color();
            op.width = penWidth();
            op.style = pen_.style();
            device_.ops_.push_back(std::move(op));
        }
    }

    void shape(const QPolygonF& polygon, bool closed)
    {
        // A fill needs a visible brush and at least three points. It is cut to the clip rectangle
        // by polygon intersection.
        if (brush_.style() != Qt::NoBrush && brush_.color().alpha() != 0 && polygon.size() > 2) {
            QPolygonF area = polygon;
            if (clip_)
                area = area.intersected(QPolygonF(*clip_));
            // An intersection can come out with fewer than three points when the shape lies
            // outside the clip.
            if (area.size() > 2) {
                MetafileOp op;
                op.kind = MetafileOp::Kind::Fill;
                op.points = area.toPolygon();
                op.color = brush_.color();
                device_.ops_.push_back(std::move(op));
            }
        }
        // A closed shape gets its first point added again, so the outline returns to its start.
        // stroke skips it when there is no visible pen.
        QPolygonF outline = polygon;
        if (closed && !outline.isEmpty() && !outline.isClosed())
            outline << outline.first();
        stroke(outline);
    }

    MetafileDevice& device_;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QTransform transform_;
    // This holds the clip's bounding box in device pixels, or no value when nothing is clipped.
    std::optional<QRectF> clip_;
};

// ---------------------------------------------------------------------------

MetafileDevice::MetafileDevice(QSize size)
    : size_(size), engine_(std::make_unique<MetafilePaintEngine>(*this))
{
}

// The destructor is defined here, where MetafilePaintEngine is complete, as the unique_ptr needs a
// complete type to delete it.
MetafileDevice::~MetafileDevice() = default;

QPaintEngine* MetafileDevice::paintEngine() const
{
    return engine_.get();
}

// Sizes are reported in pixels at Dpi. For example, 960 pixels is 960 × 25.4 / 96 = 254 mm.
int MetafileDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmWidthMM:
        return static_cast<int>(std::lround(size_.width() * 25.4 / Dpi));
    case PdmHeightMM:
        return static_cast<int>(std::lround(size_.height() * 25.4 / Dpi));
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return static_cast<int>(Dpi);
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // The device pixel ratio is 1, so the scaled ratio is the scale factor itself.
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

namespace {

// Alpha is dropped, because these formats have opaque colours only.
U_COLORREF colorRef(const QColor& c)
{
    return colorref3_set(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                         static_cast<uint8_t>(c.blue()));
}

// Any other style, such as a custom dash pattern, is written as a solid line.
uint16_t penStyle(Qt::PenStyle style)
{
    switch (style) {
    case Qt::DashLine:
        return U_PS_DASH;
    case Qt::DotLine:
        return U_PS_DOT;
    case Qt::DashDotLine:
        return U_PS_DASHDOT;
    case Qt::DashDotDotLine:
        return U_PS_DASHDOTDOT;
    default:
        return U_PS_SOLID;
    }
}

// The height comes from the pixel size if one is set, or else from points at Dpi. For example, 12
// pt gives 16 px and so a height of −16.
int fontHeight(const QFont& font)
{
    const int pixels = font.pixelSize() > 0
                           ? font.pixelSize()
                           : static_cast<int>(std::lround(font.pointSizeF() * Dpi / 72.0));
    // A negative height asks for the character height, as pixel sizes are meant.
    return -std::max(1, pixels);
}

// A pen is identified by colour, width and style. When these are equal, the pen already selected
// is used again.
struct PenKey {
    QColor color;
    int width = 0;
    Qt::PenStyle style = Qt::NoPen;
    bool operator==(const PenKey&) const = default;
};

struct FontKey {
    QFont font;
    int angle = 0;
    bool operator==(const FontKey& o) const { return font == o.font && angle == o.angle; }
};

// QRect's right and bottom are inclusive, so the bounds cover the last pixel column and row that
// are used.
U_RECTL boundsOf(const QPolygon& points)
{
    const QRect r = points.boundingRect();
    return rectl_set(point32_set(r.left(), r.top()), point32_set(r.right(), r.bottom()));
}

QString writeEmf(const QString& path, QSize size, const std::vector<MetafileOp>& ops)
{
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    // If either the output or the handle table cannot be set up, the earlier tracker is freed and
    // no records are written.
    if (emf_start(QFile::encodeName(path).constData(), 1000000, 250000, &et) != 0 ||
        htable_create(128, 128, &eht) != 0) {
        emf_free(&et);
        return QStringLiteral("Cannot create the file %1.").arg(path);
    }
    const int w = size.width();
    const int h = size.height();
    // The bounds are inclusive pixels. The frame is in hundredths of a millimetre, so 960 px gives
    // 25400.
    const U_RECTL bounds = rectl_set(point32_set(0, 0), point32_set(w - 1, h - 1));
    const auto hundredthsMm = [](int px) {
        return static_cast<int32_t>(std::lround(px * 2540.0 / Dpi));
    };
    const U_RECTL frame =
        rectl_set(point32_set(0, 0), point32_set(hundredthsMm(w), hundredthsMm(h)));
    // A reference device of 320 by 240 mm at the drawing's resolution.
    const U_SIZEL deviceMm = sizel_set(320, 240);
    const U_SIZEL devicePx = sizel_set(static_cast<int32_t>(std::lround(320 * Dpi / 25.4)),
                                       static_cast<int32_t>(std::lround(240 * Dpi / 25.4)));
    size_t descLen = 0;
    // \1 marks where the description's inner terminators go, because a real null would end the
    // input string. They are changed to 0 after conversion, and descLen + 1 counts the final
    // terminator.
    uint16_t* desc = U_Utf8ToUtf16le("Quarvel\1Chart1\1", 0, &descLen);
    for (size_t i = 0; i < descLen; ++i)
        if (desc[i] == 1)
            desc[i] = 0;
    emf_append(reinterpret_cast<PU_ENHMETARECORD>(U_EMRHEADER_set(bounds, frame, nullptr,
                                                                  static_cast<U_CBSTR>(descLen + 1),
                                                                  desc, devicePx, deviceMm, 0)),
               et, U_REC_FREE);
    std::free(desc);

    auto append = [et](char* record) {
        emf_append(reinterpret_cast<PU_ENHMETARECORD>(record), et, U_REC_FREE);
    };
    // Text map mode makes one unit one device pixel. Text is drawn without a background box and
    // anchored at its baseline, and polygons fill by the winding rule.
    append(U_EMRSETMAPMODE_set(U_MM_TEXT));
    append(U_EMRSETBKMODE_set(U_TRANSPARENT));
    append(U_EMRSETTEXTALIGN_set(U_TA_BASELINE));
    append(U_EMRSETPOLYFILLMODE_set(U_WINDING));

    // These are the handles of the objects created last, with 0 meaning none yet. The keys
    // remember their settings, so operations that repeat a pen, brush, font or text colour add no
    // records.
    uint32_t pen = 0;
    uint32_t brush = 0;
    uint32_t font = 0;
    std::optional<PenKey> penKey;
    std::optional<QColor> brushColor;
    std::optional<FontKey> fontKey;
    std::optional<QColor> textColor;
    // nullPen is set while a fill has the stock null pen selected. The stored pen key still
    // matches then, so this flag forces a pen to be selected again.
    bool nullPen = false;
    bool nullBrush = false;

    auto selectPen = [&](const PenKey& key) {
        // After a fill, a fresh pen with the same settings is created even when the key matches.
        if (penKey == key && !nullPen)
            return;
        uint32_t next = 0;
        // A pen wider than one pixel is written solid, since in these formats dash styles take
        // effect only at width 1.
        const U_LOGPEN logPen = logpen_set(key.width > 1 ? U_PS_SOLID : penStyle(key.style),
                                           point_set(key.width, 0), colorRef(key.color));
        // The new object is selected before the old one is deleted, so the deleted object is never
        // the one in use.
        append(createpen_set(&next, eht, logPen));
        append(selectobject_set(next, eht));
        if (pen)
            append(deleteobject_set(&pen, eht));
        pen = next;
        penKey = key;
        nullPen = false;
    };
    auto selectBrush = [&](const QColor& color) {
        if (brushColor == color && !nullBrush)
            return;
        uint32_t next = 0;
        append(createbrushindirect_set(&next, eht, logbrush_set(U_BS_SOLID, colorRef(color), 0)));
        append(selectobject_set(next, eht));
        if (brush)
            append(deleteobject_set(&brush, eht));
        brush = next;
        brushColor = color;
        nullBrush = false;
    };

    for (const MetafileOp& op : ops) {
        switch (op.kind) {
        case MetafileOp::Kind::Stroke: {
            selectPen({op.color, op.width, op.style});
            std::vector<U_POINTL> pts;
            pts.reserve(static_cast<std::size_t>(op.points.size()));
            for (const QPoint& p : op.points)
                pts.push_back(point32_set(p.x(), p.y()));
            append(U_EMRPOLYLINE_set(boundsOf(op.points), static_cast<uint32_t>(pts.size()),
                                     pts.data()));
            break;
        }
        case MetafileOp::Kind::Fill: {
            selectBrush(op.color);
            // Fills have no outline of their own. Outlines arrive as separate Stroke operations
            // with the pen they need.
            if (!nullPen) {
                append(selectobject_set(U_NULL_PEN, eht));
                nullPen = true;
            }
            std::vector<U_POINTL> pts;
            for (const QPoint& p : op.points)
                pts.push_back(point32_set(p.x(), p.y()));
            append(U_EMRPOLYGON_set(boundsOf(op.points), static_cast<uint32_t>(pts.size()),
                                    pts.data()));
            break;
        }
        case MetafileOp::Kind::Text: {
            // The angle is stored in tenths of a degree, rounded, as the font's escapement and
            // orientation. A change of font or angle makes a new font.
            const FontKey key{op.font, static_cast<int>(std::lround(op.angle * 10.0))};
            if (fontKey != key) {
                // The face name field holds 32 UTF-16 units including its terminator, hence at
                // most 31 characters.
                const QByteArray face = op.font.family().left(31).toUtf8();
                uint16_t* face16 = U_Utf8ToUtf16le(face.constData(), 0, nullptr);
                const U_LOGFONT logFont = logfont_set(
                    fontHeight(op.font), 0, key.angle, key.angle,
                    op.font.bold() ? U_FW_BOLD : U_FW_NORMAL, op.font.italic() ? 1 : 0, 0, 0,
                    U_DEFAULT_CHARSET, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                    U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_DONTCARE, face16);
                std::free(face16);
                uint32_t next = 0;
                append(extcreatefontindirectw_set(
                    &next, eht, reinterpret_cast<const char*>(&logFont), nullptr));
                append(selectobject_set(next, eht));
                if (font)
                    append(deleteobject_set(&font, eht));
                font = next;
                fontKey = key;
            }
            if (textColor != op.color) {
                append(U_EMRSETTEXTCOLOR_set(colorRef(op.color)));
                textColor = op.color;
            }
            const std::u16string text = op.text.toStdU16String();
            if (text.empty())
                break;
            // Each character's advance, so that readers space the text as drawn.
            const QFontMetricsF metrics(op.font);
            std::vector<uint32_t> dx;
            std::vector<uint16_t> chars;
            for (const char16_t c : text) {
                chars.push_back(static_cast<uint16_t>(c));
                dx.push_back(
                    static_cast<uint32_t>(std::lround(metrics.horizontalAdvance(QChar(c)))));
            }
            const QPoint at = op.points.first();
            // The right side is below the left, so the rectangle is empty. It serves both as the
            // record bounds and as the text's clip and opaque rectangle, and so imposes neither.
            const U_RECTL none = rectl_set(point32_set(0, 0), point32_set(-1, -1));
            char* emrText =
                emrtext_set(point32_set(at.x(), at.y()), static_cast<U_NUM_STR>(chars.size()), 2,
                            chars.data(), U_ETO_NONE, none, dx.data());
            // Compatible graphics mode with unit scales keeps the text in the same pixel units as
            // the lines.
            append(U_EMREXTTEXTOUTW_set(none, U_GM_COMPATIBLE, 1.0f, 1.0f,
                                        reinterpret_cast<PU_EMRTEXT>(emrText)));
            std::free(emrText);
            break;
        }
        }
    }
    // Objects still selected are deleted before the end record, so a reader holds no handles
    // afterwards.
    if (pen)
        append(deleteobject_set(&pen, eht));
    if (brush)
        append(deleteobject_set(&brush, eht));
    if (font)
        append(deleteobject_set(&font, eht));
    append(U_EMREOF_set(0, nullptr, et));
    // Only emf_finish writes the file. Its result decides whether an empty string, meaning
    // success, is returned.
    const int finished = emf_finish(et, eht);
    emf_free(&et);
    htable_free(&eht);
    return finished == 0 ? QString() : QStringLiteral("Cannot write the file %1.").arg(path);
}

QString writeWmf(const QString& path, QSize size, const std::vector<MetafileOp>& ops)
{
    WMFTRACK* wt = nullptr;
    WMFHANDLES* wht = nullptr;
    if (wmf_start(QFile::encodeName(path).constData(), 1000000, 250000, &wt) != 0 ||
        wmf_htable_create(128, 128, &wht) != 0) {
        wmf_free(&wt);
        return QStringLiteral("Cannot create the file %1.").arg(path);
    }
    // Placeable header: the picture's size in inches at the drawing's resolution.
    U_PAIRF inches{static_cast<float>(size.width() / Dpi), static_cast<float>(size.height() / Dpi)};
    wmf_header_append(
        reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(&inches, static_cast<unsigned int>(Dpi))),
        wt, U_REC_FREE);
    auto append = [wt](char* record) {
        wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, U_REC_FREE);
    };
    // Coordinates in this format are 16-bit. Out-of-range values are clamped, so 40000 becomes
    // 32767 rather than wrapping around.
    const auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    // The window spans the picture in pixels, so one unit is one pixel, as in the EMF output.
    append(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
    append(U_WMRSETWINDOWEXT_set(point16_set(clamp16(size.width()), clamp16(size.height()))));
    append(U_WMRSETBKMODE_set(U_TRANSPARENT));
    append(U_WMRSETTEXTALIGN_set(U_TA_BASELINE));
    append(U_WMRSETPOLYFILLMODE_set(U_WINDING));

    // The 16-bit format has no stock objects: the empty pen and brush are
    // objects of their own.
    uint32_t nullPen = 0;
    uint32_t nullBrush = 0;
    // The null pen and null brush are created once, and the null brush is selected until the first
    // fill selects a real one.
    append(wcreatepenindirect_set(&nullPen, wht, U_PEN_set(U_PS_NULL, 0, colorRef(Qt::black))));
    append(wcreatebrushindirect_set(&nullBrush, wht,
                                    U_WLOGBRUSH_set(U_BS_NULL, colorRef(Qt::black), 0)));
    append(wselectobject_set(nullBrush, wht));

    uint32_t pen = 0;
    uint32_t brush = 0;
    uint32_t font = 0;
    std::optional<PenKey> penKey;
    std::optional<QColor> brushColor;
    std::optional<FontKey> fontKey;
    std::optional<QColor> textColor;
    // penSelected is false while the null pen is selected for a fill. It is true while the last
    // created pen is selected.
    bool penSelected = false;

    auto points16 = [&](const QPolygon& polygon) {
        std::vector<U_POINT16> pts;
        pts.reserve(static_cast<std::size_t>(polygon.size()));
        for (const QPoint& p : polygon)
            pts.push_back(point16_set(clamp16(p.x()), clamp16(p.y())));
        return pts;
    };

    for (const MetafileOp& op : ops) {
        switch (op.kind) {
        case MetafileOp::Kind::Stroke: {
            const PenKey key{op.color, op.width, op.style};
            // After a fill, the existing pen is selected again rather than recreated. A new pen is
            // made only when its settings change.
            if (penKey != key || !penSelected) {
                if (penKey != key) {
                    uint32_t next = 0;
                    append(wcreatepenindirect_set(
                        &next, wht,
                        U_PEN_set(op.width > 1 ? U_PS_SOLID : penStyle(op.style),
                                  static_cast<uint16_t>(op.width), colorRef(op.color))));
                    append(wselectobject_set(next, wht));
                    if (pen)
                        append(wdeleteobject_set(&pen, wht));
                    pen = next;
                    penKey = key;
                } else {
                    append(wselectobject_set(pen, wht));
                }
                penSelected = true;
            }
            const std::vector<U_POINT16> pts = points16(op.points);
            append(U_WMRPOLYLINE_set(static_cast<uint16_t>(pts.size()), pts.data()));
            break;
        }
        case MetafileOp::Kind::Fill: {
            if (brushColor != op.color) {
                uint32_t next = 0;
                append(wcreatebrushindirect_set(
                    &next, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorRef(op.color), 0)));
                append(wselectobject_set(next, wht));
                if (brush)
                    append(wdeleteobject_set(&brush, wht));
                brush = next;
                brushColor = op.color;
            }
            // The null pen is selected before the polygon, so the fill draws no outline.
            if (penSelected) {
                append(wselectobject_set(nullPen, wht));
                penSelected = false;
            }
            const std::vector<U_POINT16> pts = points16(op.points);
            append(U_WMRPOLYGON_set(static_cast<uint16_t>(pts.size()), pts.data()));
            break;
        }
        case MetafileOp::Kind::Text: {
            const FontKey key{op.font, static_cast<int>(std::lround(op.angle * 10.0))};
            if (fontKey != key) {
                // The face name is 8-bit, and Qt's Latin-1 conversion turns characters outside
                // Latin-1 into "?".
                QByteArray face = op.font.family().left(31).toLatin1();
                U_FONT* logFont =
                    U_FONT_set(static_cast<int16_t>(fontHeight(op.font)), 0,
                               static_cast<int16_t>(key.angle), static_cast<int16_t>(key.angle),
                               static_cast<int16_t>(op.font.bold() ? U_FW_BOLD : U_FW_NORMAL),
                               op.font.italic() ? 1 : 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                               U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                               U_DEFAULT_PITCH | U_FF_DONTCARE, face.data());
                uint32_t next = 0;
                append(wcreatefontindirect_set(&next, wht, logFont));
                std::free(logFont);
                append(wselectobject_set(next, wht));
                if (font)
                    append(wdeleteobject_set(&font, wht));
                font = next;
                fontKey = key;
            }
            if (textColor != op.color) {
                append(U_WMRSETTEXTCOLOR_set(colorRef(op.color)));
                textColor = op.color;
            }
            // The 16-bit format carries 8-bit text.
            QByteArray text = op.text.toLatin1();
            if (text.isEmpty())
                break;
            const QPoint at = op.points.first();
            append(U_WMRTEXTOUT_set(point16_set(clamp16(at.x()), clamp16(at.y())), text.data()));
            break;
        }
        }
    }
    // Every object created, including the null pen and null brush, is deleted before the end
    // record.
    for (uint32_t* object : {&pen, &brush, &font, &nullPen, &nullBrush})
        if (*object)
            append(wdeleteobject_set(object, wht));
    append(U_WMREOF_set());
    const int finished = wmf_finish(wt);
    wmf_free(&wt);
    wmf_htable_free(&wht);
    return finished == 0 ? QString() : QStringLiteral("Cannot write the file %1.").arg(path);
}

} // namespace

// Both formats write the operations recorded by the last painting session, with the size given at
// construction.
QString MetafileDevice::write(const QString& path, Format format) const
{
    return format == Format::Emf ? writeEmf(path, size_, ops_) : writeWmf(path, size_, ops_);
}

} // namespace quarvel
