// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/element_table_controller.h"

#include "app/status_line.h"
#include "app/undo_controller.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "display/chart_view.h"
#include "display/mca_TM.h"
#include "display/mca_axis.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QCheckBox>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace quarvel {

namespace {

const QColor Maroon(128, 0, 0);
const QColor Olive(128, 128, 0);

QFont markerFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setItalic(true);
    return f;
}

// Each marker line is drawn first and each label after it, so the labels lie on top of the lines;
// every label is set top-left in its own 400 by 20 pixel box at `t.at`.
void paintMarkers(QPainter& painter, const MarkerFigures& figures)
{
    painter.setBrush(Qt::NoBrush);
    painter.setFont(markerFont());
    for (const MarkerLine& l : figures.lines) {
        // Dotted lines are one pixel wide in olive; all other lines are two pixels wide in maroon,
        // the colour the labels use as well.
        painter.setPen(l.dotted ? QPen(Olive, 1, Qt::DotLine) : QPen(Maroon, 2));
        painter.drawLine(l.from, l.to);
    }
    painter.setPen(Maroon);
    for (const MarkerText& t : figures.texts)
        painter.drawText(QRect(t.at, QSize(400, 20)), Qt::AlignLeft | Qt::AlignTop, t.text);
}

} // namespace

// All three drawing steps capture `this`, so the chart must not run them after this controller is
// destroyed.
ElementTableController::ElementTableController(
    ChartView& chart, CurveStore& store, const EnergyCalibration& calibration,
    const Settings& settings, DetectorModel& model, ToolFlags& flags, QTimer& drawTimer,
    const QToolButton& startButton, BuiltOnFirstUse<TFormAxis>& axisDialog, UndoController& undo,
    StatusLine& status, Prompts& prompts, std::function<QPoint(QSize)> besideChart,
    QWidget* dialogParent)
    : chart_(chart), store_(store), calibration_(calibration), settings_(settings), model_(model),
      flags_(flags), drawTimer_(drawTimer), startButton_(startButton), axisDialog_(axisDialog),
      undo_(undo), status_(status), prompts_(prompts), besideChart_(std::move(besideChart)),
      dialogParent_(dialogParent)
{
    chart.setAfterDrawStep(ChartView::AfterDrawStep::KMarkers,
                           [this](QPainter& p) { drawKMarkers(p); });
    chart.setAfterDrawStep(ChartView::AfterDrawStep::LMarkers,
                           [this](QPainter& p) { drawLMarkers(p); });
    chart.setOverlayStep(ChartView::OverlayStep::ElementPreview,
                         [this](ChartFigures& f, QPoint mouse) { drawPreview(f, mouse); });
}

// The table window is owned here even though it has a Qt parent; deleting a QObject also takes it
// out of its parent's children.
ElementTableController::~ElementTableController()
{
    delete FormTM;
}

// Built on the first call only. A change of markers in the table repaints the chart, and the
// table's spectrum button leads to btElSpectrumClick.
TFormTM& ElementTableController::tableForm()
{
    if (!FormTM) {
        FormTM = new TFormTM(dialogParent_);
        FormTM->onMarkersChanged = [this] { chart_.repaintChart(); };
        FormTM->onSpectrum = [this] { btElSpectrumClick(); };
    }
    return *FormTM;
}

// Does nothing while another tool is busy. The window is placed beside the chart only when it was
// hidden, so a window the user has moved stays where it is; showNormal also restores a table that
// btElSpectrumClick had minimized.
void ElementTableController::sbTMClick()
{
    if (!flags_.toolsIdle)
        return;
    TFormTM& table = tableForm();
    if (!table.isVisible()) {
        table.FormShow();
        table.move(besideChart_(table.frameGeometry().size()));
    }
    table.showNormal();
    table.raise();
}

// `energyPixel` holds the x axis pointer and reads the axis when it is called, so it follows the
// current range and is good only while the chart exists.
MarkerGeometry ElementTableController::geometry() const
{
    const ChartView& chart = chart_;
    MarkerGeometry g;
    g.plot = chart.axisRect()->rect();
    g.chartWidth = chart.width();
    g.chartHeight = chart.height();
    QCPAxis* axis = chart.xAxis;
    g.energyPixel = [axis](double e) { return axis->coordToPixel(e); };
    return g;
}

void ElementTableController::drawKMarkers(QPainter& painter)
{
    // No markers can be on before the table was opened.
    if (FormTM && calibration_.calAsE && FormTM->table.showKMarkers)
        paintMarkers(painter, kMarkers(FormTM->table, geometry()));
}

// As with the K markers: a table must exist, the energy calibration must be on, and the table's L
// switch must be set.
void ElementTableController::drawLMarkers(QPainter& painter)
{
    if (FormTM && calibration_.calAsE && FormTM->table.showLMarkers)
        paintMarkers(painter, lMarkers(FormTM->table, geometry()));
}

// Needs an energy calibration and is ignored while a measurement runs or a preview is already
// shown.
void ElementTableController::btElSpectrumClick()
{
    const EnergyCalibration& cal = calibration_;
    if (!cal.calAsE) {
        prompts_.message(ElementPreview::NoCalibrationMessage);
        return;
    }
    if (startButton_.isChecked() || store_.elementPreviewActive)
        return;

    ChartView& chart = chart_;
    // The preview's baseline sits at amplitude 0, which a logarithmic left axis cannot place, so
    // the axis is made linear before any pixel is read.
    drawTimer_.stop();
    chart.setLeftLogarithmic(false);
    // A dialog not built yet takes the box from the axis when it opens.
    if (axisDialog_.built())
        axisDialog_->chbLog->setChecked(false);
    // Painted at once so the axis rectangle and ranges read below are the ones on screen.
    chart.repaintNow();

    const bool noiseCalibrated = settings_.NoiseCalibrated;
    // The model is calibrated from the two calibration points. Without a noise calibration the
    // user is told, but the preview still goes on.
    ElementPreview::calibrate(model_, cal.n1, cal.n2, cal.E1, cal.E2, noiseCalibrated);
    if (!noiseCalibrated)
        prompts_.message(ElementPreview::NoFitMessage);
    preview_.setLines(tableForm().table.energies, model_);

    // Other tools stay blocked until endPreview sets this back.
    flags_.toolsIdle = false;
    const int chanNum = store_.chanNum;
    const QRect plot = chart.axisRect()->rect();
    // The channel range runs from the pixel of x = 0 to the pixel of x = Slope × chanNum; with a
    // Slope of 0.01 and 2048 channels, the right end is x = 20.48.
    const int zero = qRound(chart.xAxis->coordToPixel(0.0));
    const int full = qRound(chart.xAxis->coordToPixel(model_.Slope * chanNum));
    preview_.setRange(zero, full, chanNum, plot.left(), plot.right());
    // The chart takes the same channel-to-pixel mapping as the preview, so both agree.
    chart.channelZeroPixel = preview_.channelZeroPixel;
    chart.pixelsPerChannel = preview_.pixelsPerChannel;

    store_.elementPreviewActive = true;
    // The baseline runs between the pixel of amplitude 0 and the pixel of model_.B.
    preview_.setBaseline(model_, qRound(chart.yAxis->coordToPixel(0.0)),
                         qRound(chart.yAxis->coordToPixel(model_.B)));
    status_.setText(0, ElementPreview::ClickPrompt);
    drawTimer_.start();
    // The table is minimized to uncover the chart; endPreview brings it back.
    tableForm().showMinimized();
}

// On each overlay pass while the preview is active, a baseline is drawn across the plot and the
// spectrum figure is scaled to the mouse's height.
void ElementTableController::drawPreview(ChartFigures& figures, QPoint mouse)
{
    if (!store_.elementPreviewActive)
        return;
    const QRect plot = chart_.axisRect()->rect();
    const QPen pen(Qt::black, 1);
    figures.line({plot.left(), preview_.zeroLinePixel}, {plot.right(), preview_.zeroLinePixel},
                 pen);
    preview_.follow(mouse.y());
    const QVector<QPoint> points = preview_.polyline(model_);
    // The points are captured by value, so the drawing step keeps its own copy after this function
    // returns.
    figures.add([points, pen](QPainter& p) {
        p.setPen(pen);
        p.drawPolyline(points.constData(), static_cast<int>(points.size()));
    });
}

// Returns false only when no preview is active. While a preview runs, every button press is taken;
// only the left and right buttons end the preview.
bool ElementTableController::Chart1MouseDown(Qt::MouseButton button, QPoint pos)
{
    CurveStore& store = store_;
    if (!store.elementPreviewActive)
        return false;
    if (button == Qt::LeftButton) {
        drawTimer_.stop();
        status_.setText(0, {});
        // the amplitude the figure showed when the button went down
        preview_.follow(pos.y());
        // Pixel heights are turned back into amplitudes through the y axis, so the new spectrum
        // holds values in the chart's units.
        QCPAxis* axis = chart_.yAxis;
        const std::vector<double> y = preview_.curve(
            model_, store.chanNum, [axis](double pixel) { return axis->pixelToCoord(pixel); });
        const QString title = tableForm().table.elementSymbol + QStringLiteral(": K");
        const UndoStep step = undo_.step(QStringLiteral("Element Spectrum %1"));
        // If no spectrum can be created, nothing is written, but the preview still ends.
        if (store.CreateNewSpectrum(QLatin1Char('E'), title)) {
            const int c = store.count() - 1;
            std::span<double> counts = store.writableCounts(c);
            // Only the shorter of the two lengths is copied, so neither the source nor the target
            // is overrun.
            std::copy_n(y.begin(), std::min(y.size(), counts.size()), counts.begin());
            store.touch(c);
            store.setSlot(c, Comment, {});
            // The elapsed and full times are "0", since this spectrum was not measured.
            store.setSlot(c, TElapsed, QStringLiteral("0"));
            store.setSlot(c, TFull, QStringLiteral("0"));
        }
        store.fitCompCount = 0;
        endPreview();
        return true;
    }
    // The right button cancels and creates no spectrum.
    if (button == Qt::RightButton) {
        drawTimer_.stop();
        status_.setText(0, {});
        endPreview();
        return true;
    }
    // Other buttons are swallowed and the preview stays on.
    return true;
}

// Undoes the state set by btElSpectrumClick. The draw timer is not started again here; the callers
// stop it before this is called.
void ElementTableController::endPreview()
{
    flags_.toolsIdle = true;
    store_.elementPreviewActive = false;
    chart_.clearOverlay();
    chart_.repaintChart();
    tableForm().showNormal();
}

} // namespace quarvel
