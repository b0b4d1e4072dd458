// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/built_on_first_use.h"
#include "display/chart_rules.h"
#include "display/zoom_history.h"

#include <QString>
#include <QTimer>
#include <Qt>

class QPoint;

class QToolButton;

namespace quarvel {

class ChartFigures;
class ChartView;
class CurveStore;
class StatusLine;
class TFormAxis;
struct EnergyCalibration;
struct ToolFlags;

// Zoom window, Zoom Previous, Zoom All and the axis dialog of the main
// window. Every range change the user makes goes through the history of the
// view that is shown, so that Zoom Previous can step back.
class ZoomController {
public:
    // `spectrumHistory` and `pulseHistory` are the zoom histories of the two
    // views; `drawTimer` runs the rubber band of the zoom window.
    ZoomController(ChartView& chart, BuiltOnFirstUse<TFormAxis>& axisDialog,
                   QToolButton& zoomButton, QTimer& drawTimer, ToolFlags& flags,
                   ZoomHistory& spectrumHistory, ZoomHistory& pulseHistory, const CurveStore& store,
                   const EnergyCalibration& calibration, StatusLine& status);

    ZoomHistory& currentHistory();
    void RecordAxesInSlot0();
    void ApplyZoomSlot0();

    void sbZoomClick();
    void mnZoomFensterClick();
    void sbZPrevClick();
    void sbZAllClick();
    // A press on the chart; true when the zoom window took it.
    bool Chart1MouseDown(Qt::MouseButton button, QPoint pos);
    void Chart1ClickAxis(ChartAxis axis, Qt::MouseButton button);
    // Opens the axis dialog; `recordAfter` stores the range it left in slot 0.
    void openAxisDialog(bool bottom, bool recordAfter);
    // The wheel zooms the energy axis around the pointer, with Ctrl the counts
    // axis; each turn is a step of the history.
    void Chart1MouseWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint pos);
    // While measuring: the counts axis grows to keep the highest count of the
    // running curve in sight, until the user sets that axis himself.
    void followCounts(int curve);
    bool countsAxisSetByUser() const { return countsAxisSetByUser_; }
    const QString& lastAxisDialogCaption() const { return lastAxisDialogCaption_; }

private:
    void drawRubberBand(ChartFigures& figures, QPoint mouse);

    ChartView& chart_;
    BuiltOnFirstUse<TFormAxis>& axisDialog_;
    QToolButton& zoomButton_;
    QTimer& drawTimer_;
    ToolFlags& flags_;
    ZoomHistory& spectrumHistory_;
    ZoomHistory& pulseHistory_;
    const CurveStore& store_;
    const EnergyCalibration& calibration_;
    StatusLine& status_;
    bool countsAxisSetByUser_ = false;
    QString lastAxisDialogCaption_;
};

} // namespace quarvel
