// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/element_table_controller.h"

#include "app/desktop_controller.h"
#include "app/mca_main.h"
#include "app/undo_controller.h"
#include "base/prompts.h"
#include "display/chart_view.h"
#include "display/mca_TM.h"
#include "display/mca_axis.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QCheckBox>
#include <QPainter>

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

void paintMarkers(QPainter& painter, const MarkerFigures& figures)
{
    painter.setBrush(Qt::NoBrush);
    painter.setFont(markerFont());
    for (const MarkerLine& l : figures.lines) {
        painter.setPen(l.dotted ? QPen(Olive, 1, Qt::DotLine) : QPen(Maroon, 2));
        painter.drawLine(l.from, l.to);
    }
    painter.setPen(Maroon);
    for (const MarkerText& t : figures.texts)
        painter.drawText(QRect(t.at, QSize(400, 20)), Qt::AlignLeft | Qt::AlignTop, t.text);
}

} // namespace

ElementTableController::ElementTableController(TForm1& form, Prompts& prompts, DetectorModel& model)
    : form_(form), prompts_(prompts), model_(model)
{
    ChartView& chart = *form_.Chart1;
    chart.setAfterDrawStep(ChartView::AfterDrawStep::KMarkers,
                           [this](QPainter& p) { drawKMarkers(p); });
    chart.setAfterDrawStep(ChartView::AfterDrawStep::LMarkers,
                           [this](QPainter& p) { drawLMarkers(p); });
    chart.setOverlayStep(ChartView::OverlayStep::ElementPreview,
                         [this](ChartFigures& f, QPoint mouse) { drawPreview(f, mouse); });
}

ElementTableController::~ElementTableController()
{
    delete FormTM;
}

TFormTM& ElementTableController::tableForm()
{
    if (!FormTM) {
        FormTM = new TFormTM(&form_);
        FormTM->onMarkersChanged = [this] { form_.Chart1->repaintChart(); };
        FormTM->onSpectrum = [this] { btElSpectrumClick(); };
    }
    return *FormTM;
}

void ElementTableController::sbTMClick()
{
    if (!form_.flags().toolsIdle)
        return;
    TFormTM& table = tableForm();
    if (!table.isVisible()) {
        table.FormShow();
        table.move(form_.desktop().besideChart(table.frameGeometry().size()));
    }
    table.showNormal();
    table.raise();
}

MarkerGeometry ElementTableController::geometry() const
{
    const ChartView& chart = *form_.Chart1;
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
    if (FormTM && form_.calibration().calAsE && FormTM->table.showKMarkers)
        paintMarkers(painter, kMarkers(FormTM->table, geometry()));
}

void ElementTableController::drawLMarkers(QPainter& painter)
{
    if (FormTM && form_.calibration().calAsE && FormTM->table.showLMarkers)
        paintMarkers(painter, lMarkers(FormTM->table, geometry()));
}

void ElementTableController::btElSpectrumClick()
{
    const EnergyCalibration& cal = form_.calibration();
    if (!cal.calAsE) {
        prompts_.message(ElementPreview::NoCalibrationMessage);
        return;
    }
    if (form_.sbStart->isChecked() || form_.store().elementPreviewActive)
        return;

    ChartView& chart = *form_.Chart1;
    form_.tmDraw.stop();
    chart.setLeftLogarithmic(false);
    form_.FormAxis->chbLog->setChecked(false);
    chart.repaintNow();

    const bool noiseCalibrated = form_.settings().NoiseCalibrated;
    ElementPreview::calibrate(model_, cal.n1, cal.n2, cal.E1, cal.E2, noiseCalibrated);
    if (!noiseCalibrated)
        prompts_.message(ElementPreview::NoFitMessage);
    preview_.setLines(tableForm().table.energies, model_);

    form_.flags().toolsIdle = false;
    const int chanNum = form_.store().chanNum;
    const QRect plot = chart.axisRect()->rect();
    const int zero = qRound(chart.xAxis->coordToPixel(0.0));
    const int full = qRound(chart.xAxis->coordToPixel(model_.Slope * chanNum));
    preview_.setRange(zero, full, chanNum, plot.left(), plot.right());
    chart.channelZeroPixel = preview_.channelZeroPixel;
    chart.pixelsPerChannel = preview_.pixelsPerChannel;

    form_.store().elementPreviewActive = true;
    preview_.setBaseline(model_, qRound(chart.yAxis->coordToPixel(0.0)),
                         qRound(chart.yAxis->coordToPixel(model_.B)));
    form_.setStatusText(0, ElementPreview::ClickPrompt);
    form_.tmDraw.start();
    tableForm().showMinimized();
}

void ElementTableController::drawPreview(ChartFigures& figures, QPoint mouse)
{
    if (!form_.store().elementPreviewActive)
        return;
    const QRect plot = form_.Chart1->axisRect()->rect();
    const QPen pen(Qt::black, 1);
    figures.line({plot.left(), preview_.zeroLinePixel}, {plot.right(), preview_.zeroLinePixel},
                 pen);
    preview_.follow(mouse.y());
    const QVector<QPoint> points = preview_.polyline(model_);
    figures.add([points, pen](QPainter& p) {
        p.setPen(pen);
        p.drawPolyline(points.constData(), static_cast<int>(points.size()));
    });
}

bool ElementTableController::Chart1MouseDown(Qt::MouseButton button, QPoint pos)
{
    CurveStore& store = form_.store();
    if (!store.elementPreviewActive)
        return false;
    if (button == Qt::LeftButton) {
        form_.tmDraw.stop();
        form_.setStatusText(0, {});
        // the amplitude the figure showed when the button went down
        preview_.follow(pos.y());
        QCPAxis* axis = form_.Chart1->yAxis;
        const std::vector<double> y = preview_.curve(
            model_, store.chanNum, [axis](double pixel) { return axis->pixelToCoord(pixel); });
        const QString title = tableForm().table.elementSymbol + QStringLiteral(": K");
        const UndoStep step = form_.undo().step(QStringLiteral("Element Spectrum %1"));
        if (store.CreateNewSpectrum(QLatin1Char('E'), title)) {
            const int c = store.count() - 1;
            std::span<double> counts = store.writableCounts(c);
            std::copy_n(y.begin(), std::min(y.size(), counts.size()), counts.begin());
            store.touch(c);
            store.setSlot(c, Comment, {});
            store.setSlot(c, TElapsed, QStringLiteral("0"));
            store.setSlot(c, TFull, QStringLiteral("0"));
        }
        store.fitCompCount = 0;
        endPreview();
        return true;
    }
    if (button == Qt::RightButton) {
        form_.tmDraw.stop();
        form_.setStatusText(0, {});
        endPreview();
        return true;
    }
    return true;
}

void ElementTableController::endPreview()
{
    form_.flags().toolsIdle = true;
    form_.store().elementPreviewActive = false;
    form_.Chart1->clearOverlay();
    form_.Chart1->repaintChart();
    tableForm().showNormal();
}

} // namespace quarvel
