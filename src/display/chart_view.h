// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main chart of the window: the curves of the store, legend, cursor readout and overlays.
#pragma once

#include "display/chart_overlay.h"
#include "display/chart_rules.h"
#include "display/curve_graph.h"
#include "spectra/curve_store.h"

#include <qcustomplot.h>

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarvel {

class CurveLegendItem;

// The main chart, `Chart1`: one graph per curve of the store, mirrored on
// every repaint, with the legend, the cursor readout, the program's own
// drawing after each paint and the rubber-band overlay of the chart tools.
class ChartView : public QCustomPlot {
    Q_OBJECT

public:
    // Rubber-band figures and the figures that stay until the next full
    // repaint share this layer, so that the tools never force a repaint of
    // every curve.
    static inline const QString OverlayLayer = QStringLiteral("quarvelOverlay");
    static inline const QString AfterDrawLayer = QStringLiteral("quarvelAfterDraw");
    static constexpr double HiddenAxisMin = -2000.0;
    static constexpr double HiddenAxisMax = -1000.0;

    // Steps of the overlay timer, in the order they run on each tick.
    enum class OverlayStep { Zoom, ElementPreview, Baseline, FitIntegral, Count };
    // Steps of the after-paint drawing, in the order they run.
    enum class AfterDrawStep { KMarkers, LMarkers, PeakMarks, Count };

    using OverlayFn = std::function<void(ChartFigures& figures, QPoint mouse)>;
    using AfterDrawFn = std::function<void(QPainter& painter)>;

    explicit ChartView(CurveStore& store, QWidget* parent = nullptr);
    ~ChartView() override;

    // Repaints: data-driven repaints are queued so that several changes in one
    // handler cost one paint; repaintNow draws at once (print, export, tests).
    void repaintChart();
    void repaintNow();
    // Recomputes the ranges of the axes marked automatic, then repaints.
    void refreshChart();
    // While held, the layout a window on its way to the screen owes the chart
    // (fonts, tick labels, legend: the costly part of showing the window) is
    // only noted; releasing the hold lays the chart out at once. The window
    // holds it while it asks to be mapped, so that the layout runs while the
    // window manager maps the window, and is done before show() returns.
    void holdFirstLayout(bool hold);

    // The graph that shows curve `index` (nullptr when there is none yet).
    QCPGraph* curveGraph(int index) const;
    int mirroredCount() const { return static_cast<int>(graphs_.size()); }
    // How many curves had their points copied by the last mirror.
    int lastCopiedCurves() const { return lastCopied_; }

    // Axes.
    QCPAxis* chartAxis(ChartAxis axis) const;
    double axisMinimum(ChartAxis axis) const;
    double axisMaximum(ChartAxis axis) const;
    // A minimum above the current maximum (or a maximum below the current
    // minimum) is refused and returns false, as the axis range stays ordered.
    bool setAxisMinimum(ChartAxis axis, double value);
    bool setAxisMaximum(ChartAxis axis, double value);
    void setAxisAutomatic(ChartAxis axis, bool automatic);
    bool axisAutomatic(ChartAxis axis) const;
    void setLeftLogarithmic(bool logarithmic);
    bool leftLogarithmic() const { return leftLog_; }

    // The right-hand axis of the detection efficiency, 0 to 1: the response
    // curve is drawn against it, so that it can be seen beside counts in the
    // thousands. Shown while such a curve is on the chart.
    QCPAxis* efficiencyAxis() const { return efficiencyAxis_; }
    static inline const QString EfficiencyAxisTitle = QStringLiteral("Detection efficiency");

    // View-dependent looks: titles, grid and legend.
    void setView(ChartViewKind view);
    ChartViewKind view() const { return view_; }
    // Takes every curve off the visible axes and out of sight (the pulse
    // view), or puts them back as the store describes them.
    void setCurvesParked(bool parked);
    bool curvesParked() const { return curvesParked_; }
    void setEnergyRepresentation(bool calAsE);
    // The "Show Grid" setting; the pulse view always shows the grid.
    void setGrid(bool on);
    bool gridShown() const;

    // Legend.
    int legendTop = 0;
    int legendItemHeight = 0;
    int legendRowCount() const { return static_cast<int>(legendCurves_.size()); }
    // The text legend row `row` shows now.
    QString legendText(int row) const;
    QRect legendRect() const;
    void Chart1GetLegendText(int index, QString& text) const;
    void Chart1GetLegendPos(int index, int top);

    // Axis labels.
    void Chart1GetAxisLabel(ChartAxis axis, double value, QString& text) const;

    // Cursor readout. The source gives the mouse position relative to the
    // chart; by default the real cursor, in tests a fixed point.
    void setCursorSource(std::function<QPoint()> source) { cursorSource_ = std::move(source); }
    QPoint cursorPosition() const;
    QString tmCursorCoordTimer();
    QString cursorText() const { return cursorText_; }

    // Overlay: each tick of the tools' timer clears the rubber-band figures
    // and lets every step draw its figures for the current mouse position.
    void setOverlayStep(OverlayStep step, OverlayFn fn);
    void tmDrawTimer();
    void clearOverlay();
    const ChartFigures& overlayFigures() const;
    // Figures that stay until the next full repaint (integral bars).
    void drawUntilRepaint(ChartFigures::Figure figure);
    const ChartFigures& repaintFigures() const;
    // Draws the points of curve `index` whose x lies in [xFrom, xTo] in
    // `color` over the curve; clearPointHighlight gives them their colour back.
    void setPointHighlight(int index, double xFrom, double xTo, const QColor& color);
    void clearPointHighlight();
    QCPGraph* highlightGraph() const { return highlight_; }

    // After-paint drawing.
    void setAfterDrawStep(AfterDrawStep step, AfterDrawFn fn);
    void Chart1AfterDraw(QPainter& painter);
    // The fit's peak marks: a 21-pixel vertical line at each peak position
    // (point-index units) on curve `index`, in `color`, 3 pixels wide.
    void drawPeakMarks(QPainter& painter, int index, const QColor& color,
                       const std::vector<double>& peakPos) const;

    // Linear mapping from point index to pixel x for the overlay drawing.
    int channelZeroPixel = 0;
    double pixelsPerChannel = 1.0;
    int pointIndexPixel(double p) const;
    // Sets the mapping above from the current pixel positions of curve `index`.
    void captureChannelPixelMapping(int index);
    // Pixel position of point `point` of curve `index` on its axes.
    QPointF pointPixel(int index, int point) const;

    void Chart1Scroll();

signals:
    // A press on the legend (the second press of a double click reports
    // doubleClick true).
    void legendClicked(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos,
                       bool doubleClick);
    // A press anywhere on the chart except on the legend.
    void chartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void axisClicked(ChartAxis axis, Qt::MouseButton button);
    // The user has panned the chart.
    void scrolled();
    void cursorCoordChanged(const QString& text);
    // After every full paint; the window lets the info panel follow the plot.
    void afterDraw(const QRect& plotRect);
    // A turn of the mouse wheel over the chart, in wheel units (120 a notch).
    void wheelTurned(int delta, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Mirrored {
        std::uint64_t id = 0;
        std::uint64_t revision = 0;
    };

    void configure();
    void syncCurves();
    // The chart's window is shown but the chart not yet painted.
    bool awaitingScreen() const;
    void layOutForFirstPaint();
    void queueReplot();
    void applyStyle(QCPGraph* graph, const Curve& curve) const;
    static void copyPoints(CurveGraph* graph, const Curve& curve);
    void rebuildLegend(const std::vector<int>& rows);
    void updateMargins();
    void applyViewLooks();
    void installTicker(ChartAxis axis, bool logarithmic);
    bool onLegend(QPoint pos) const;
    void onBeforeReplot();
    void onAfterLayout();
    void replotOverlay();

    const CurveStore& store_;
    std::vector<CurveGraph*> graphs_;
    std::vector<Mirrored> mirrored_;
    std::vector<int> legendCurves_;
    std::vector<CurveLegendItem*> legendItems_;
    QCPLayoutGrid* legendColumn_ = nullptr;
    CurveGraph* highlight_ = nullptr;
    QCPAxis* efficiencyAxis_ = nullptr;
    FigureItem* marks_ = nullptr;
    FigureItem* rubber_ = nullptr;
    AfterDrawItem* afterDrawItem_ = nullptr;
    std::array<OverlayFn, static_cast<std::size_t>(OverlayStep::Count)> overlaySteps_;
    std::array<AfterDrawFn, static_cast<std::size_t>(AfterDrawStep::Count)> afterDrawSteps_;
    std::array<bool, 4> automatic_{};
    std::function<QPoint()> cursorSource_;
    QString cursorText_;
    ChartViewKind view_ = ChartViewKind::Spectrum;
    bool calAsE_ = false;
    bool grid_ = false;
    bool leftLog_ = false;
    bool curvesParked_ = false;
    bool panning_ = false;
    bool panArmed_ = false;
    QPoint panStart_;
    QCPRange panRange_;
    bool overlayReplot_ = false;
    int lastCopied_ = 0;

    // Repaints asked for before the first paint are left to it.
    bool painted_ = false;
    bool replotOnPaint_ = false;
    bool replotQueued_ = false;
    bool layoutHeld_ = false;
    bool layoutOwed_ = false;

    friend class CurveLegendItem;
};

} // namespace quarvel
