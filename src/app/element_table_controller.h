// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/built_on_first_use.h"
#include "display/element_lines.h"

#include <QPoint>
#include <QSize>
#include <Qt>

#include <functional>

class QPainter;
class QTimer;
class QToolButton;
class QWidget;

namespace quarvel {

class ChartFigures;
class ChartView;
class CurveStore;
class Prompts;
class StatusLine;
class TFormAxis;
class TFormTM;
class UndoController;
struct DetectorModel;
struct EnergyCalibration;
struct Settings;
struct ToolFlags;

// The element table beside the main window: its markers on the chart and the
// element spectrum whose height follows the mouse until a click fixes it.
class ElementTableController {
public:
    // `drawTimer` runs the element spectrum that follows the mouse;
    // `startButton` says whether a measurement runs; `besideChart` places the
    // table window, a child of `dialogParent`, beside the chart.
    ElementTableController(ChartView& chart, CurveStore& store,
                           const EnergyCalibration& calibration, const Settings& settings,
                           DetectorModel& model, ToolFlags& flags, QTimer& drawTimer,
                           const QToolButton& startButton, BuiltOnFirstUse<TFormAxis>& axisDialog,
                           UndoController& undo, StatusLine& status, Prompts& prompts,
                           std::function<QPoint(QSize)> besideChart, QWidget* dialogParent);
    ~ElementTableController();

    // The table window is built when it is first needed: it is the largest
    // of the dialogs, and the first paint of the main window does not show it.
    TFormTM& tableForm();
    bool tableBuilt() const { return FormTM != nullptr; }
    const ElementPreview& preview() const { return preview_; }

    void sbTMClick();
    void btElSpectrumClick();
    // A press on the chart; true when the element spectrum took it.
    bool Chart1MouseDown(Qt::MouseButton button, QPoint pos);

private:
    void drawKMarkers(QPainter& painter);
    void drawLMarkers(QPainter& painter);
    void drawPreview(ChartFigures& figures, QPoint mouse);
    MarkerGeometry geometry() const;
    void endPreview();

    ChartView& chart_;
    CurveStore& store_;
    const EnergyCalibration& calibration_;
    const Settings& settings_;
    DetectorModel& model_;
    ToolFlags& flags_;
    QTimer& drawTimer_;
    const QToolButton& startButton_;
    BuiltOnFirstUse<TFormAxis>& axisDialog_;
    UndoController& undo_;
    StatusLine& status_;
    Prompts& prompts_;
    std::function<QPoint(QSize)> besideChart_;
    QWidget* dialogParent_;
    TFormTM* FormTM = nullptr;
    ElementPreview preview_;
};

} // namespace quarvel
