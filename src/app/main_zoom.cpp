// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's zoom, axis and representation handlers hand their work to the
// zoom and calibration controllers.
#include "app/calibration_controller.h"
#include "app/chart_tools_controller.h"
#include "app/desktop_controller.h"
#include "app/element_table_controller.h"
#include "app/mca_main.h"
#include "app/peaks_controller.h"
#include "app/zoom_controller.h"

#include "analysis/mca_E_cal.h"
#include "display/chart_view.h"
#include "display/mca_axis.h"

namespace quarvel {

// zoom_ is built before calibrationControl_ because the calibration controller takes *zoom_.
// Chart1_, sbZoom_, sbE_, sbN_, store_, calibration_ and undo_ must already exist; createDialogs
// calls this after the constructor has made all of them.
void TForm1::createZoomAndCalibration()
{
    zoom_ = std::make_unique<ZoomController>(*Chart1_, FormAxis_, *sbZoom_, tmDraw_, flags_,
                                             zoomHistory_, pulseZoomHistory_, *store_,
                                             *calibration_, status_);
    calibrationControl_ =
        std::make_unique<CalibrationController>(*calibration_, *store_, *Chart1_, FormE_Cal_, *sbE_,
                                                *sbN_, flags_, *undo_, zoomHistory_, *zoom_);
    connect(Chart1_, &ChartView::chartMouseDown, this, &TForm1::Chart1MouseDown);
    connect(Chart1_, &ChartView::axisClicked, this, &TForm1::Chart1ClickAxis);
    // The lambda looks up zoom_ each time the wheel turns and forwards all three values from the
    // chart's signal unchanged.
    connect(Chart1_, &ChartView::wheelTurned, this,
            [this](int delta, Qt::KeyboardModifiers modifiers, QPoint pos) {
                zoom_->Chart1MouseWheel(delta, modifiers, pos);
            });
}

TFormAxis* TForm1::buildAxisDialog()
{
    // The dialog is parented to the main window, so the window deletes it.
    return new TFormAxis(*Chart1_, prompts_, this);
}

TFormE_Cal* TForm1::buildCalibrationDialog()
{
    auto* dialog = new TFormE_Cal(*calibration_, prompts_, this);
    // Closing the calibration dialog repaints the chart, so a changed calibration shows at once.
    dialog->setClosedHandler([this] { Chart1_->repaintChart(); });
    // Over the chart the dialog would hide the menu bar and the buttons.
    dialog->placement = [this](QSize size) { return desktop_->besideChart(size); };
    return dialog;
}

QString TForm1::lastAxisDialogCaption() const
{
    return zoom_->lastAxisDialogCaption();
}

ZoomHistory& TForm1::currentZoomHistory()
{
    return zoom_->currentHistory();
}

void TForm1::RecordAxesInSlot0()
{
    zoom_->RecordAxesInSlot0();
}

void TForm1::ApplyZoomSlot0()
{
    zoom_->ApplyZoomSlot0();
}

void TForm1::sbZPrevClick()
{
    zoom_->sbZPrevClick();
}

void TForm1::sbZAllClick()
{
    zoom_->sbZAllClick();
}

void TForm1::sbZoomClick()
{
    zoom_->sbZoomClick();
}

void TForm1::mnZoomFensterClick()
{
    zoom_->mnZoomFensterClick();
}

void TForm1::openAxisDialog(bool bottom)
{
    zoom_->openAxisDialog(bottom, false);
}

// Order decides who gets a click: the element table can consume it first, then the peak picker.
// Whatever is still left goes to both the chart tools and the zoom, and neither of them can stop
// the other.
void TForm1::Chart1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos)
{
    if (elementTable_->Chart1MouseDown(button, pos))
        return;
    // With no tool waiting for clicks, a click on a found peak chooses it.
    if (flags_.toolsIdle && !sbZoom_->isChecked() && peaks_->Chart1MouseDown(button, pos))
        return;
    // Both calls run for every click that reaches this point.
    tools_->Chart1MouseDown(button, pos);
    zoom_->Chart1MouseDown(button, pos);
}

void TForm1::Chart1ClickAxis(ChartAxis axis, Qt::MouseButton button)
{
    zoom_->Chart1ClickAxis(axis, button);
}

void TForm1::sbEClick()
{
    calibrationControl_->sbEClick();
}

void TForm1::sbNClick()
{
    calibrationControl_->sbNClick();
}

void TForm1::mnNToEClick()
{
    calibrationControl_->mnNToEClick();
}

void TForm1::mnEToNClick()
{
    calibrationControl_->mnEToNClick();
}

} // namespace quarvel
