// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/chart_view.h"

#include "display/chart_legend.h"
#include "display/chart_rules.h"
#include "display/view_rules.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace quarvel {

namespace {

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

} // namespace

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
    // The left button belongs to the chart tools and the zoom window, so the
    // chart pans with the right button (mouseMoveEvent), not the library's
    // left-button drag.
    setInteractions(QCP::Interactions());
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
    efficiencyAxis_ = axisRect()->addAxis(QCPAxis::atRight);
    efficiencyAxis_->setTickLabelFont(axisFont);
    efficiencyAxis_->setLabelFont(axisFont);
    efficiencyAxis_->setTickLength(0, 5);
    efficiencyAxis_->setSubTickLength(0, 3);
    efficiencyAxis_->grid()->setVisible(false);
    efficiencyAxis_->setLabel(EfficiencyAxisTitle);
    efficiencyAxis_->setRange(0, 1.05);
    efficiencyAxis_->setVisible(false);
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
    // Images in place of the library's pixmaps, so that the curves can set
    // their pixels directly (fillColumnRects).
    setupPaintBuffers();
    for (QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers)
        buffer.reset(new ImagePaintBuffer(buffer->size(), buffer->devicePixelRatio()));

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
    // Parked curves leave the visible axes, so that what spans the data of an
    // axis sees only the series drawn there.
    QCPAxis* keyAxis = curvesParked_ ? xAxis2 : xAxis;
    if (graph->keyAxis() != keyAxis)
        graph->setKeyAxis(keyAxis);
    QCPAxis* valueAxis = curve.onHiddenAxis || curvesParked_   ? yAxis2
                         : drawnAgainstEfficiency(curve.title) ? efficiencyAxis_
                                                               : yAxis;
    if (graph->valueAxis() != valueAxis)
        graph->setValueAxis(valueAxis);
    graph->setVisible(!curvesParked_);
    graph->setName(curve.title);
}

void ChartView::copyPoints(CurveGraph* graph, const Curve& curve)
{
    graph->pointsChanged();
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
        CurveGraph* graph = graphs_[static_cast<std::size_t>(i)];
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
    efficiencyAxis_->setVisible(!efficiencyAxis_->graphs().isEmpty());
}

void ChartView::repaintChart()
{
    syncCurves();
    queueReplot();
}

// As the library's queued replot (one replot for all the requests of a
// handler), but left to the first paint while the window is on its way to
// the screen.
void ChartView::queueReplot()
{
    if (replotQueued_)
        return;
    replotQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            replotQueued_ = false;
            if (awaitingScreen())
                layOutForFirstPaint();
            else
                replot();
        },
        Qt::QueuedConnection);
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
    queueReplot();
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
    updateMargins();
}

void ChartView::setCurvesParked(bool parked)
{
    curvesParked_ = parked;
    syncCurves();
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
    const AxisTitles titles = axisTitles(view_, calAsE_);
    xAxis->setLabel(titles.bottom);
    yAxis->setLabel(titles.left);
    const bool grid = gridVisible(view_, grid_);
    xAxis->grid()->setVisible(grid);
    yAxis->grid()->setVisible(grid);

    // An invisible layout element still takes its room, so the legend leaves
    // the layout in the pulse view.
    const bool wantLegend = legendVisible(view_);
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
    const ChartMargins m = chartMargins(height());
    const int right = view_ == ChartViewKind::Pulse ? 4 : 0;
    plotLayout()->setMargins(QMargins(0, m.top, right, 0));
    legendColumn_->setMargins(QMargins(6, std::max(0, m.legendTop - m.top), 4, 0));
}

void ChartView::resizeEvent(QResizeEvent* event)
{
    updateMargins();
    // A window on its way to the screen is laid out and resized a few times
    // before it is mapped; drawing the chart for each size would only delay
    // the window.
    if (awaitingScreen()) {
        setViewport(rect());
        layOutForFirstPaint();
        return;
    }
    QCustomPlot::resizeEvent(event);
}

// The axes and the legend take their places at once, so that the mouse and
// the tools map positions as the coming paint will show them.
void ChartView::layOutForFirstPaint()
{
    replotOnPaint_ = true;
    if (layoutHeld_) {
        layoutOwed_ = true;
        return;
    }
    updateLayout();
}

void ChartView::holdFirstLayout(bool hold)
{
    layoutHeld_ = hold;
    if (hold || !layoutOwed_)
        return;
    layoutOwed_ = false;
    if (awaitingScreen())
        updateLayout();
}

void ChartView::paintEvent(QPaintEvent* event)
{
    painted_ = true;
    if (replotOnPaint_) {
        replotOnPaint_ = false;
        replot(QCustomPlot::rpQueuedRefresh);
    }
    QCustomPlot::paintEvent(event);
}

bool ChartView::awaitingScreen() const
{
    // Hidden is cleared as soon as the window is asked to show, before it is
    // laid out for the first time.
    return !painted_ && !window()->isHidden();
}

// ---------------------------------------------------------------------------
// Axis labels

void ChartView::Chart1GetAxisLabel(ChartAxis axis, double value, QString& text) const
{
    Q_UNUSED(value);
    if (!axisLabelKept(axis, leftLog_, text, locale()))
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
    const QString text = cursorReadout(x, y);
    if (text != cursorText_) {
        cursorText_ = text;
        emit cursorCoordChanged(cursorText_);
    }
    return cursorText_;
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
        panning_ = false;
        panArmed_ = event->button() == Qt::RightButton && axisRect()->rect().contains(pos);
        panStart_ = pos;
        panRange_ = xAxis->range();
        emit chartMouseDown(event->button(), event->modifiers(), pos);
    }
    QCustomPlot::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::RightButton))
        panArmed_ = panning_ = false;
    const int dx = event->position().toPoint().x() - panStart_.x();
    // A right click that jitters is still a click (it ends a tool), not a pan.
    if (panArmed_ && !panning_ && std::abs(dx) >= QApplication::startDragDistance())
        panning_ = true;
    if (panning_ && axisRect()->width() > 0) {
        const double shift = -dx * panRange_.size() / axisRect()->width();
        xAxis->setRange(panRange_.lower + shift, panRange_.upper + shift);
        replot(QCustomPlot::rpQueuedReplot);
    }
    QCustomPlot::mouseMoveEvent(event);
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
    panArmed_ = panning_ = false;
    QCustomPlot::mouseReleaseEvent(event);
}

void ChartView::wheelEvent(QWheelEvent* event)
{
    // Touchpads send vertical scrolling in small steps; they add up alike.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        emit wheelTurned(delta, event->modifiers(), event->position().toPoint());
    event->accept();
}

} // namespace quarvel
