#include "display/chart_view.h"

#include "base/number_format.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarvel {

namespace {

constexpr int LegendIconWidth = 22;
constexpr int LegendIconPadding = 5;

QColor toQColor(Rgb rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb) | 0xFF000000u);
}

QFont pixelFont(const QString& family, int pixels, QFont::StyleHint hint)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    return font;
}

// Labels go through the chart's own filter, so that the log axis can blank
// everything but the decades.
template <class Base> class LabelTicker final : public Base {
public:
    LabelTicker(const ChartView& chart, ChartAxis axis) : chart_(chart), axis_(axis) {}

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar, int) override
    {
        QString text = formatAxisLabel(tick, locale);
        chart_.Chart1GetAxisLabel(axis_, tick, text);
        return text;
    }
    int getSubTickCount(double) override { return 4; }

private:
    const ChartView& chart_;
    ChartAxis axis_;
};

// Appends a pixel to a polyline, dropping repeats and the middle point of a
// straight horizontal or vertical run, so that the drawn pixels stay the same.
void appendPixel(QPolygon& poly, QPoint p)
{
    const auto n = poly.size();
    if (n > 0 && poly[n - 1] == p)
        return;
    if (n > 1) {
        const QPoint a = poly[n - 2];
        QPoint& b = poly[n - 1];
        const bool vertical =
            a.x() == b.x() && b.x() == p.x() && (b.y() - a.y()) * (p.y() - b.y()) >= 0;
        const bool horizontal =
            a.y() == b.y() && b.y() == p.y() && (b.x() - a.x()) * (p.x() - b.x()) >= 0;
        if (vertical || horizontal) {
            b = p;
            return;
        }
    }
    poly.append(p);
}

// A graph whose line is drawn as one integer polyline with a cosmetic pen:
// the library's segment-by-segment drawing costs most of a repaint of a
// hundred curves of 4096 channels. Wider solid pens keep away from the slow
// wide-pen stroker (see drawWide). Printing and vector export keep the
// library's own drawing.
class CurveGraph final : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        if (painter->modes().testFlag(QCPPainter::pmVectorized) || mPen.style() == Qt::NoPen ||
            lines.size() < 2 || mLineStyle == lsImpulse) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        constexpr double limit = 1e6; // pixels; far outside any plot
        QPolygon poly;
        poly.reserve(lines.size());
        for (const QPointF& p : lines) {
            if (qIsNaN(p.x()) || qIsNaN(p.y()))
                continue;
            appendPixel(poly, QPoint(qRound(std::clamp(p.x(), -limit, limit)),
                                     qRound(std::clamp(p.y(), -limit, limit))));
        }
        QPen pen = mPen;
        const int width = std::max(1, qRound(pen.widthF()));
        pen.setWidth(0);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        if (width == 1 || pen.style() != Qt::SolidLine) {
            if (width > 1) {
                pen.setWidth(width);
                painter->setPen(pen);
            }
            painter->drawPolyline(poly);
            return;
        }
        drawWide(painter, poly, width);
    }

private:
    // A wide solid line as the one-pixel line swept by a cross-shaped brush
    // `width` pixels across, which is as thick as a round pen in every
    // direction. The pixels a monotonic polyline covers in each column form one
    // run, so the wide line is one vertical run per column: a few thousand
    // short runs instead of `width` strokes of every segment.
    void drawWide(QCPPainter* painter, const QPolygon& poly, int width) const
    {
        const QRect plot = mKeyAxis->axisRect()->rect();
        const int left = plot.left() - width;
        const int right = plot.right() + width;
        const int columns = right - left + 1;
        std::vector<int> lo(static_cast<std::size_t>(columns), std::numeric_limits<int>::max());
        std::vector<int> hi(static_cast<std::size_t>(columns), std::numeric_limits<int>::min());
        const auto cover = [&](int x, int y0, int y1) {
            const auto i = static_cast<std::size_t>(x - left);
            lo[i] = std::min(lo[i], std::min(y0, y1));
            hi[i] = std::max(hi[i], std::max(y0, y1));
        };
        for (qsizetype k = 1; k < poly.size(); ++k) {
            QPoint a = poly[k - 1];
            QPoint b = poly[k];
            if (a.x() > b.x())
                std::swap(a, b);
            if (b.x() < left || a.x() > right)
                continue;
            if (a.x() == b.x()) {
                cover(a.x(), a.y(), b.y());
                continue;
            }
            const double dx = b.x() - a.x();
            const double dy = b.y() - a.y();
            for (int x = std::max(a.x(), left); x <= std::min(b.x(), right); ++x) {
                const double t0 = std::clamp((x - 0.5 - a.x()) / dx, 0.0, 1.0);
                const double t1 = std::clamp((x + 0.5 - a.x()) / dx, 0.0, 1.0);
                cover(x, qRound(a.y() + t0 * dy), qRound(a.y() + t1 * dy));
            }
        }

        const int from = -(width - 1) / 2;
        const int to = width / 2;
        const int top = plot.top() - width;
        const int bottom = plot.bottom() + width;
        QVector<QLine> runs;
        runs.reserve(columns);
        const auto at = [&](int x) { return static_cast<std::size_t>(x - left); };
        for (int x = left; x <= right; ++x) {
            // The column itself, thickened up and down...
            int a = lo[at(x)] == std::numeric_limits<int>::max() ? lo[at(x)] : lo[at(x)] + from;
            int b = hi[at(x)] == std::numeric_limits<int>::min() ? hi[at(x)] : hi[at(x)] + to;
            // ...and its neighbours, carried sideways.
            for (int c = std::max(left, x - to); c <= std::min(right, x - from); ++c) {
                a = std::min(a, lo[at(c)]);
                b = std::max(b, hi[at(c)]);
            }
            if (a > b)
                continue;
            a = std::max(a, top);
            b = std::min(b, bottom);
            if (a <= b)
                runs.append(QLine(x, a, x, b));
        }
        painter->drawLines(runs);
    }
};

} // namespace

// ---------------------------------------------------------------------------

QString formatAxisLabel(double value, const QLocale& locale)
{
    QString text = formatFixed(value, 3, 15, locale);
    const QString sep = locale.decimalPoint();
    if (text.contains(sep) && !text.contains(QLatin1Char('E'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(sep))
            text.chop(sep.size());
    }
    if (text == locale.negativeSign() + QLatin1Char('0'))
        text = QStringLiteral("0");
    return text;
}

QPoint clampCursor(QPoint pos, QSize size)
{
    if (pos.x() < 0 || pos.y() < 0)
        return {0, 0};
    if (pos.x() > size.width() || pos.y() > size.height())
        return {size.width(), size.height()};
    return pos;
}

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

void ChartFigures::line(QPoint from, QPoint to, const QPen& pen)
{
    add([from, to, pen](QPainter& p) {
        p.setPen(pen);
        p.drawLine(from, to);
    });
}

void ChartFigures::rectangle(const QRect& rect, const QPen& pen, const QBrush& brush)
{
    add([rect, pen, brush](QPainter& p) {
        p.setPen(pen);
        p.setBrush(brush);
        p.drawRect(rect);
    });
}

void ChartFigures::text(QPoint at, const QString& text, const QFont& font, const QColor& color)
{
    add([at, text, font, color](QPainter& p) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(at, text);
    });
}

void ChartFigures::paint(QPainter& painter) const
{
    for (const Figure& f : figures_) {
        painter.save();
        f(painter);
        painter.restore();
    }
}

// ---------------------------------------------------------------------------

class FigureItem final : public QCPLayerable {
public:
    FigureItem(QCustomPlot* plot, const QString& layer) : QCPLayerable(plot, layer) {}
    ChartFigures figures;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter* painter) override { figures.paint(*painter); }
};

class AfterDrawItem final : public QCPLayerable {
public:
    AfterDrawItem(ChartView& chart, const QString& layer)
        : QCPLayerable(&chart, layer), chart_(chart)
    {
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter* painter) override
    {
        painter->save();
        chart_.Chart1AfterDraw(*painter);
        painter->restore();
    }

private:
    ChartView& chart_;
};

// One legend row: the swatch of the curve's graph and its text, which the
// chart's legend-text hook may change (the "*" of the active curve). Rows
// keep their height, so that every row has the same pitch and a click
// position maps to a row by arithmetic.
class CurveLegendItem final : public QCPAbstractLegendItem {
public:
    CurveLegendItem(QCPLegend* legend, ChartView& chart, int row, int curve)
        : QCPAbstractLegendItem(legend), chart_(chart), row_(row), curve_(curve)
    {
        setMargins(QMargins(4, 1, 6, 1));
    }

    int row() const { return row_; }

protected:
    void draw(QCPPainter* painter) override
    {
        QCPGraph* graph = chart_.curveGraph(curve_);
        if (!graph)
            return;
        const QString text = chart_.legendText(row_);
        const QRect r = mRect;
        const int midY = r.top() + r.height() / 2;
        const QRectF icon(r.left(), r.top(), LegendIconWidth, r.height());

        painter->save();
        painter->setClipRect(icon);
        if (graph->lineStyle() != QCPGraph::lsNone) {
            painter->setPen(graph->pen());
            painter->drawLine(QLineF(icon.left(), midY, icon.right(), midY));
        }
        if (!graph->scatterStyle().isNone()) {
            graph->scatterStyle().applyTo(painter, graph->pen());
            graph->scatterStyle().drawShape(painter, icon.center().x(), midY);
        }
        painter->restore();

        painter->setFont(mFont);
        painter->setPen(mTextColor);
        painter->drawText(QRect(r.left() + LegendIconWidth + LegendIconPadding, r.top(),
                                r.width() - LegendIconWidth - LegendIconPadding, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
    }

    QSize minimumOuterSizeHint() const override
    {
        const QFontMetrics fm(mFont);
        const QSize textSize = fm.size(Qt::TextSingleLine, chart_.legendText(row_));
        return {LegendIconWidth + LegendIconPadding + textSize.width() + mMargins.left() +
                    mMargins.right(),
                fm.height() + mMargins.top() + mMargins.bottom()};
    }
    QSize maximumOuterSizeHint() const override
    {
        return {QWIDGETSIZE_MAX, minimumOuterSizeHint().height()};
    }

private:
    ChartView& chart_;
    int row_;
    int curve_;
};

// ---------------------------------------------------------------------------

ChartView::ChartView(CurveStore& store, QWidget* parent) : QCustomPlot(parent), store_(store)
{
    setObjectName(QStringLiteral("Chart1"));
    configure();
    connect(&store_, &CurveStore::repaintRequested, this, &ChartView::repaintChart);
    connect(this, &QCustomPlot::beforeReplot, this, &ChartView::onBeforeReplot);
    connect(this, &QCustomPlot::afterLayout, this, &ChartView::onAfterLayout);
    connect(this, &QCustomPlot::afterReplot, this, [this] { emit afterDraw(axisRect()->rect()); });
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (panning_)
            Chart1Scroll();
    });
    repaintChart();
}

ChartView::~ChartView() = default;

void ChartView::configure()
{
    setBackground(Qt::white);
    setCursor(Qt::CrossCursor);
    setLocale(QLocale());
    // Wide pens on thousands of stair points are slow without the fast
    // polyline path; curves are drawn without antialiasing for the same reason.
    setPlottingHint(QCP::phFastPolylines, true);
    setNotAntialiasedElements(QCP::aePlottables | QCP::aeScatters | QCP::aeFills);
    setAutoAddPlottableToLegend(false);
    setInteractions(QCP::iRangeDrag);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeDragAxes(xAxis, nullptr);
    axisRect()->setRangeZoom(Qt::Orientations());

    const QFont axisFont = pixelFont(QStringLiteral("Arial"), 13, QFont::SansSerif);
    const QPen gridPen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::SolidLine);
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setTickLabelFont(axisFont);
        axis->setLabelFont(axisFont);
        axis->setTickLabelColor(Qt::black);
        axis->setLabelColor(Qt::black);
        axis->setBasePen(QPen(Qt::black));
        axis->setTickPen(QPen(Qt::black));
        axis->setSubTickPen(QPen(Qt::black));
        axis->setTickLength(0, 5);
        axis->setSubTickLength(0, 3);
        axis->grid()->setPen(gridPen);
        axis->grid()->setSubGridVisible(false);
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }
    installTicker(ChartAxis::Bottom, false);
    installTicker(ChartAxis::Left, false);
    xAxis->setRange(0, 2048);
    yAxis->setRange(0, 1000);
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);
    yAxis2->setRange(HiddenAxisMin, HiddenAxisMax);

    // The legend stands right of the plot, its rows packed from the top.
    legend->setVisible(true);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    legend->setFont(pixelFont(QStringLiteral("Courier"), 11, QFont::Monospace));
    legend->setTextColor(Qt::black);
    legend->setRowSpacing(0);
    legend->setMargins(QMargins(0, 0, 0, 0));
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
    axisRect()->insetLayout()->take(legend);
    legendColumn_ = new QCPLayoutGrid;
    plotLayout()->addElement(0, 1, legendColumn_);
    legendColumn_->addElement(0, 0, legend);
    legendColumn_->addElement(1, 0, new QCPLayoutElement(this));
    legendColumn_->setRowStretchFactor(0, 0.001);
    legendColumn_->setRowStretchFactor(1, 1);
    legendColumn_->setRowSpacing(0);
    plotLayout()->setColumnStretchFactor(0, 1);
    plotLayout()->setColumnStretchFactor(1, 0.001);
    plotLayout()->setColumnSpacing(0);

    // QCustomPlot's own "overlay" layer would cost a second paint buffer the
    // size of the chart; ours replaces it.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    addLayer(AfterDrawLayer, layer(QStringLiteral("overlay")), limAbove);
    addLayer(OverlayLayer, layer(AfterDrawLayer), limAbove);
    layer(OverlayLayer)->setMode(QCPLayer::lmBuffered);
    afterDrawItem_ = new AfterDrawItem(*this, AfterDrawLayer);
    highlight_ = new CurveGraph(xAxis, yAxis);
    highlight_->setLayer(OverlayLayer);
    highlight_->setAdaptiveSampling(false);
    highlight_->setVisible(false);
    marks_ = new FigureItem(this, OverlayLayer);
    rubber_ = new FigureItem(this, OverlayLayer);

    applyViewLooks();
    updateMargins();
}

void ChartView::installTicker(ChartAxis axis, bool logarithmic)
{
    QCPAxis* a = chartAxis(axis);
    if (logarithmic) {
        auto ticker = QSharedPointer<LabelTicker<QCPAxisTickerLog>>::create(*this, axis);
        a->setTicker(ticker);
    } else {
        a->setTicker(QSharedPointer<LabelTicker<QCPAxisTicker>>::create(*this, axis));
    }
}

// ---------------------------------------------------------------------------
// Mirroring the curve store

QCPGraph* ChartView::curveGraph(int index) const
{
    if (index < 0 || index >= static_cast<int>(graphs_.size()))
        return nullptr;
    return graphs_[static_cast<std::size_t>(index)];
}

void ChartView::applyStyle(QCPGraph* graph, const Curve& curve) const
{
    const QColor colour = toQColor(curve.color);
    QPen pen(colour, std::max(1, curve.lineWidth),
             curve.lineStyle == LineStyle::None ? Qt::SolidLine : toPenStyle(curve.lineStyle));
    graph->setPen(pen);
    if (curve.lineStyle == LineStyle::None)
        graph->setLineStyle(QCPGraph::lsNone);
    else
        graph->setLineStyle(curve.stairs ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
    if (curve.symbolVisible) {
        // Symbol sizes count pixels from the centre, so size s is 2s+1 wide.
        graph->setScatterStyle(
            QCPScatterStyle(toScatterShape(curve.symbol), QPen(toQColor(curve.symbolOutline)),
                            QBrush(toQColor(curve.symbolFill)), 2.0 * curve.symbolSize + 1.0));
    } else {
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
    QCPAxis* valueAxis = curve.onHiddenAxis ? yAxis2 : yAxis;
    if (graph->valueAxis() != valueAxis)
        graph->setValueAxis(valueAxis);
    graph->setName(curve.title);
}

void ChartView::copyPoints(QCPGraph* graph, const Curve& curve)
{
    const QSharedPointer<QCPGraphDataContainer> data = graph->data();
    const std::size_t n = std::min(curve.x.size(), curve.y.size());
    const bool sorted = std::is_sorted(curve.x.begin(), curve.x.begin() + static_cast<long>(n));
    if (sorted && static_cast<std::size_t>(data->size()) == n) {
        auto it = data->begin();
        for (std::size_t k = 0; k < n; ++k, ++it) {
            it->key = curve.x[k];
            it->value = curve.y[k];
        }
        return;
    }
    QVector<QCPGraphData> points(static_cast<qsizetype>(n));
    for (std::size_t k = 0; k < n; ++k)
        points[static_cast<qsizetype>(k)] = QCPGraphData(curve.x[k], curve.y[k]);
    data->set(points, sorted);
}

void ChartView::syncCurves()
{
    const int n = store_.count();
    while (static_cast<int>(graphs_.size()) > n) {
        removePlottable(graphs_.back());
        graphs_.pop_back();
        mirrored_.pop_back();
    }
    while (static_cast<int>(graphs_.size()) < n) {
        auto* graph = new CurveGraph(xAxis, yAxis);
        // Every channel is drawn; no points are merged.
        graph->setAdaptiveSampling(false);
        graphs_.push_back(graph);
        mirrored_.push_back({});
    }

    lastCopied_ = 0;
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Curve& curve = store_.curve(i);
        QCPGraph* graph = graphs_[static_cast<std::size_t>(i)];
        applyStyle(graph, curve);
        Mirrored& m = mirrored_[static_cast<std::size_t>(i)];
        if (m.id != curve.id || m.revision != curve.revision) {
            copyPoints(graph, curve);
            m = {curve.id, curve.revision};
            ++lastCopied_;
        }
        if (curve.inLegend)
            rows.push_back(i);
    }
    if (rows != legendCurves_)
        rebuildLegend(rows);
}

void ChartView::rebuildLegend(const std::vector<int>& rows)
{
    legend->clearItems();
    legendItems_.clear();
    legendCurves_ = rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto* item = new CurveLegendItem(legend, *this, static_cast<int>(r), rows[r]);
        item->setFont(legend->font());
        item->setTextColor(legend->textColor());
        legend->addItem(item);
        legendItems_.push_back(item);
    }
}

void ChartView::repaintChart()
{
    syncCurves();
    replot(QCustomPlot::rpQueuedReplot);
}

void ChartView::repaintNow()
{
    syncCurves();
    replot(QCustomPlot::rpImmediateRefresh);
}

void ChartView::refreshChart()
{
    syncCurves();
    for (ChartAxis a : {ChartAxis::Bottom, ChartAxis::Left, ChartAxis::Top}) {
        if (automatic_[static_cast<std::size_t>(a)])
            chartAxis(a)->rescale(false);
    }
    replot(QCustomPlot::rpQueuedReplot);
}

void ChartView::onBeforeReplot()
{
    // A full repaint wipes what the tools drew "until the next repaint".
    if (!overlayReplot_)
        marks_->figures.clear();
}

void ChartView::replotOverlay()
{
    overlayReplot_ = true;
    layer(OverlayLayer)->replot();
    overlayReplot_ = false;
}

// ---------------------------------------------------------------------------
// Axes and views

QCPAxis* ChartView::chartAxis(ChartAxis axis) const
{
    switch (axis) {
    case ChartAxis::Bottom:
        return xAxis;
    case ChartAxis::Left:
        return yAxis;
    case ChartAxis::Top:
        return xAxis2;
    case ChartAxis::Right:
        return yAxis2;
    }
    return xAxis;
}

double ChartView::axisMinimum(ChartAxis axis) const
{
    return chartAxis(axis)->range().lower;
}

double ChartView::axisMaximum(ChartAxis axis) const
{
    return chartAxis(axis)->range().upper;
}

bool ChartView::setAxisMinimum(ChartAxis axis, double value)
{
    QCPAxis* a = chartAxis(axis);
    if (value > a->range().upper)
        return false;
    a->setRangeLower(value);
    return true;
}

bool ChartView::setAxisMaximum(ChartAxis axis, double value)
{
    QCPAxis* a = chartAxis(axis);
    if (value < a->range().lower)
        return false;
    a->setRangeUpper(value);
    return true;
}

void ChartView::setAxisAutomatic(ChartAxis axis, bool automatic)
{
    // The hidden axis keeps its fixed range below every count.
    if (axis == ChartAxis::Right)
        return;
    automatic_[static_cast<std::size_t>(axis)] = automatic;
}

bool ChartView::axisAutomatic(ChartAxis axis) const
{
    return automatic_[static_cast<std::size_t>(axis)];
}

void ChartView::setLeftLogarithmic(bool logarithmic)
{
    leftLog_ = logarithmic;
    yAxis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    installTicker(ChartAxis::Left, logarithmic);
}

void ChartView::setView(ChartViewKind view)
{
    view_ = view;
    applyViewLooks();
}

void ChartView::setEnergyRepresentation(bool calAsE)
{
    calAsE_ = calAsE;
    applyViewLooks();
}

void ChartView::setGrid(bool on)
{
    grid_ = on;
    applyViewLooks();
}

bool ChartView::gridShown() const
{
    return xAxis->grid()->visible();
}

void ChartView::applyViewLooks()
{
    const bool pulse = view_ == ChartViewKind::Pulse;
    xAxis->setLabel(pulse     ? QStringLiteral("Time, microsecond")
                    : calAsE_ ? QStringLiteral("Energy E, keV")
                              : QStringLiteral("MCA Channel"));
    yAxis->setLabel(pulse ? QStringLiteral("Voltage, mV") : QStringLiteral("Counts"));
    const bool grid = pulse || grid_;
    xAxis->grid()->setVisible(grid);
    yAxis->grid()->setVisible(grid);

    // An invisible layout element still takes its room, so the legend leaves
    // the layout in the pulse view.
    const bool wantLegend = !pulse;
    const bool hasLegend = plotLayout()->hasElement(0, 1);
    if (wantLegend && !hasLegend) {
        plotLayout()->addElement(0, 1, legendColumn_);
        plotLayout()->setColumnStretchFactor(1, 0.001);
    } else if (!wantLegend && hasLegend) {
        plotLayout()->take(legendColumn_);
        plotLayout()->simplify();
    }
    legend->setVisible(wantLegend);
    legendColumn_->setVisible(wantLegend);
}

void ChartView::updateMargins()
{
    const int h = height();
    const int top = static_cast<int>(std::lround(0.02 * h));
    plotLayout()->setMargins(QMargins(0, top, 0, 0));
    const int legendTopPx = static_cast<int>(std::lround(0.03 * h));
    legendColumn_->setMargins(QMargins(6, std::max(0, legendTopPx - top), 4, 0));
}

void ChartView::resizeEvent(QResizeEvent* event)
{
    updateMargins();
    QCustomPlot::resizeEvent(event);
}

// ---------------------------------------------------------------------------
// Legend

QString ChartView::legendText(int row) const
{
    if (row < 0 || row >= legendRowCount())
        return {};
    QString text = store_.title(legendCurves_[static_cast<std::size_t>(row)]);
    Chart1GetLegendText(row, text);
    return text;
}

void ChartView::Chart1GetLegendText(int index, QString& text) const
{
    if (index == store_.activeCurve && index >= 0 && index < store_.count())
        text = store_.title(index) + QLatin1Char('*');
}

void ChartView::Chart1GetLegendPos(int index, int top)
{
    if (index == 0)
        legendTop = top;
    else if (index == 1)
        legendItemHeight = top - legendTop;
}

void ChartView::onAfterLayout()
{
    for (CurveLegendItem* item : legendItems_) {
        if (item->row() > 1)
            break;
        Chart1GetLegendPos(item->row(), item->rect().top());
    }
}

QRect ChartView::legendRect() const
{
    if (!legend->visible() || !plotLayout()->hasElement(0, 1))
        return {};
    return legend->outerRect();
}

bool ChartView::onLegend(QPoint pos) const
{
    return legendRect().contains(pos);
}

// ---------------------------------------------------------------------------
// Axis labels

void ChartView::Chart1GetAxisLabel(ChartAxis axis, double value, QString& text) const
{
    Q_UNUSED(value);
    if (axis != ChartAxis::Left || !leftLog_)
        return;
    for (double decade : {0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        if (text == formatAxisLabel(decade, locale()))
            return;
    }
    text.clear();
}

// ---------------------------------------------------------------------------
// Cursor readout

QPoint ChartView::cursorPosition() const
{
    if (cursorSource_)
        return cursorSource_();
    return mapFromGlobal(QCursor::pos());
}

QString ChartView::tmCursorCoordTimer()
{
    const QPoint p = clampCursor(cursorPosition(), size());
    const double x = xAxis->pixelToCoord(p.x());
    const double y = yAxis->pixelToCoord(p.y());
    const QString text =
        QStringLiteral("X=") + formatFixed(x, 2, 6) + QStringLiteral("  Y=") + formatFixed(y, 2, 6);
    if (text != cursorText_) {
        cursorText_ = text;
        emit cursorCoordChanged(cursorText_);
    }
    return cursorText_;
}

// ---------------------------------------------------------------------------
// Overlay and after-paint drawing

void ChartView::setOverlayStep(OverlayStep step, OverlayFn fn)
{
    overlaySteps_[static_cast<std::size_t>(step)] = std::move(fn);
}

void ChartView::tmDrawTimer()
{
    const QPoint mouse = cursorPosition();
    rubber_->figures.clear();
    for (const OverlayFn& step : overlaySteps_) {
        if (step)
            step(rubber_->figures, mouse);
    }
    replotOverlay();
}

void ChartView::clearOverlay()
{
    rubber_->figures.clear();
    highlight_->setVisible(false);
    highlight_->data()->clear();
    replotOverlay();
}

const ChartFigures& ChartView::overlayFigures() const
{
    return rubber_->figures;
}

void ChartView::drawUntilRepaint(ChartFigures::Figure figure)
{
    marks_->figures.add(std::move(figure));
    replotOverlay();
}

const ChartFigures& ChartView::repaintFigures() const
{
    return marks_->figures;
}

void ChartView::setPointHighlight(int index, double xFrom, double xTo, const QColor& color)
{
    QCPGraph* graph = curveGraph(index);
    if (!graph || index >= store_.count())
        return;
    const Curve& curve = store_.curve(index);
    QVector<QCPGraphData> points;
    const std::size_t n = std::min(curve.x.size(), curve.y.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (curve.x[k] >= xFrom && curve.x[k] <= xTo)
            points.push_back(QCPGraphData(curve.x[k], curve.y[k]));
    }
    highlight_->data()->set(points, false);
    QPen pen = graph->pen();
    pen.setColor(color);
    highlight_->setPen(pen);
    highlight_->setLineStyle(graph->lineStyle() == QCPGraph::lsNone ? QCPGraph::lsLine
                                                                    : graph->lineStyle());
    QCPScatterStyle ss = graph->scatterStyle();
    if (!ss.isNone()) {
        ss.setPen(QPen(color));
        ss.setBrush(color);
    }
    highlight_->setScatterStyle(ss);
    highlight_->setValueAxis(graph->valueAxis());
    highlight_->setVisible(true);
    replotOverlay();
}

void ChartView::clearPointHighlight()
{
    highlight_->setVisible(false);
    highlight_->data()->clear();
    replotOverlay();
}

void ChartView::setAfterDrawStep(AfterDrawStep step, AfterDrawFn fn)
{
    afterDrawSteps_[static_cast<std::size_t>(step)] = std::move(fn);
}

void ChartView::Chart1AfterDraw(QPainter& painter)
{
    // The single border around the chart.
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    for (const AfterDrawFn& step : afterDrawSteps_) {
        if (step) {
            painter.save();
            step(painter);
            painter.restore();
        }
    }
}

void ChartView::drawPeakMarks(QPainter& painter, int index, const QColor& color,
                              const std::vector<double>& peakPos) const
{
    if (index < 0 || index >= store_.count())
        return;
    const int points = static_cast<int>(store_.curve(index).y.size());
    if (points == 0)
        return;
    painter.setPen(QPen(color, 3));
    for (double p : peakPos) {
        const int x = pointIndexPixel(p);
        const int k = std::clamp(static_cast<int>(std::lround(p)), 0, points - 1);
        const int y = static_cast<int>(std::lround(pointPixel(index, k).y()));
        painter.drawLine(x, y - 10, x, y + 10);
    }
}

int ChartView::pointIndexPixel(double p) const
{
    return static_cast<int>(std::lround(p * pixelsPerChannel + channelZeroPixel));
}

QPointF ChartView::pointPixel(int index, int point) const
{
    if (index < 0 || index >= store_.count())
        return {};
    const Curve& curve = store_.curve(index);
    if (point < 0 || point >= static_cast<int>(curve.y.size()))
        return {};
    QCPAxis* valueAxis = curve.onHiddenAxis ? yAxis2 : yAxis;
    const auto k = static_cast<std::size_t>(point);
    return {xAxis->coordToPixel(curve.x[k]), valueAxis->coordToPixel(curve.y[k])};
}

void ChartView::captureChannelPixelMapping(int index)
{
    if (index < 0 || index >= store_.count())
        return;
    const int n = static_cast<int>(store_.curve(index).x.size());
    if (n < 2)
        return;
    const double first = pointPixel(index, 0).x();
    const double last = pointPixel(index, n - 1).x();
    channelZeroPixel = static_cast<int>(std::lround(first));
    pixelsPerChannel = (last - first) / (n - 1);
}

// ---------------------------------------------------------------------------
// Mouse

void ChartView::Chart1Scroll()
{
    setCursor(Qt::SizeHorCursor);
    emit scrolled();
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (onLegend(pos)) {
        emit legendClicked(event->button(), event->modifiers(), pos, false);
    } else {
        for (ChartAxis a : {ChartAxis::Bottom, ChartAxis::Left}) {
            const double d = chartAxis(a)->selectTest(pos, false);
            if (d >= 0 && d < selectionTolerance())
                emit axisClicked(a, event->button());
        }
        panning_ = event->button() == Qt::LeftButton && axisRect()->rect().contains(pos);
        emit chartMouseDown(event->button(), event->modifiers(), pos);
    }
    QCustomPlot::mousePressEvent(event);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (onLegend(pos))
        emit legendClicked(event->button(), event->modifiers(), pos, true);
    else
        emit chartMouseDown(event->button(), event->modifiers(), pos);
    QCustomPlot::mouseDoubleClickEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    panning_ = false;
    QCustomPlot::mouseReleaseEvent(event);
}

} // namespace quarvel
