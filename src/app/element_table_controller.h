// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/element_lines.h"

#include <Qt>

class QPainter;
class QPoint;

namespace quarvel {

class ChartFigures;
class Prompts;
class TForm1;
class TFormTM;
struct DetectorModel;

// The element table beside the main window: its markers on the chart and the
// element spectrum whose height follows the mouse until a click fixes it.
class ElementTableController {
public:
    ElementTableController(TForm1& form, Prompts& prompts, DetectorModel& model);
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

    TForm1& form_;
    Prompts& prompts_;
    DetectorModel& model_;
    TFormTM* FormTM = nullptr;
    ElementPreview preview_;
};

} // namespace quarvel
