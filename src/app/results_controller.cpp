// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results_controller.h"

#include "analysis/chart_tools.h"
#include "report/results_panel.h"
#include "report/results_table.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>

#include <algorithm>

namespace quarvel {

// The panel and this object are both children of the window, which deletes them.
ResultsController::ResultsController(QMainWindow& window, QWidget& chartArea,
                                     std::function<void()> layoutChart, const CurveStore& store,
                                     const EnergyCalibration& calibration, Prompts& prompts)
    : QObject(&window), window_(window), chartArea_(chartArea),
      layoutChart_(std::move(layoutChart)), store_(store), calibration_(calibration),
      panel_(new ResultsPanel(prompts, &window))
{
    window_.addDockWidget(Qt::BottomDockWidgetArea, panel_);
    // The panel stays docked but hidden until showPanel or its View entry shows it.
    panel_->hide();
    // The dock's own toggle action serves as the View menu entry, so that entry and the panel's
    // visibility cannot disagree.
    QAction* toggle = panel_->toggleViewAction();
    toggle->setObjectName(QStringLiteral("mnResults"));
    toggle->setText(QStringLiteral("&Results Panel"));
    // The chart is laid out by hand inside the client area: when the panel
    // takes or gives back room, the client area changes but the window does not.
    chartArea_.installEventFilter(this);
}

QAction* ResultsController::viewAction() const
{
    return panel_->toggleViewAction();
}

void ResultsController::showPanel()
{
    // The resize happens only on the first show; later shows keep the height the user left. For
    // example, a window 900 px high gives the dock 300 px, and one 360 px high gets the minimum of
    // 150.
    const bool first = !shownBefore_;
    shownBefore_ = true;
    panel_->show();
    panel_->raise();
    // Docked at first, the panel would take half the window from the chart.
    if (first && !panel_->isFloating())
        window_.resizeDocks({panel_}, {std::max(150, window_.height() / 3)}, Qt::Vertical);
}

bool ResultsController::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the chart area trigger the layout, and the base result is returned, so no
    // event is swallowed.
    if (event->type() == QEvent::Resize && watched == &chartArea_)
        layoutChart_();
    return QObject::eventFilter(watched, event);
}

namespace {

// The index is clamped to the curve's points. With 1024 points, index 1030 reads x[1023] and -3
// reads x[0]; an empty curve gives 0.0.
double xAt(const Curve& curve, int index)
{
    if (curve.x.empty())
        return 0.0;
    return curve.x[static_cast<std::size_t>(std::clamp(index, 0, int(curve.x.size()) - 1))];
}

} // namespace

void ResultsController::addFit(int curve, int first, int last, const FitOutcome& outcome)
{
    const CurveStore& store = store_;
    // A result for an index that is not in the store is dropped without a message.
    if (curve < 0 || curve >= store.count())
        return;
    const Curve& c = store.curve(curve);
    // The interval ends are passed as the curve's x values at those point indices, not as indices.
    addFitRows(panel_->toolResults(), c.title, xAt(c, first), xAt(c, last), outcome,
               calibration_.calAsE);
    panel_->toolResultsChanged();
}

void ResultsController::addIntegral(int curve, int first, int second, double integral)
{
    const CurveStore& store = store_;
    if (curve < 0 || curve >= store.count())
        return;
    const Curve& c = store.curve(curve);
    // The two indices may come in either order; min and max put the lower x first in the rows.
    addIntegralRows(panel_->toolResults(), c.title, xAt(c, std::min(first, second)),
                    xAt(c, std::max(first, second)), integral, calibration_.calAsE);
    panel_->toolResultsChanged();
}

void ResultsController::addDistance(const QString& curveTitle, AxisPoint first, AxisPoint second,
                                    DistanceUnits units)
{
    // No curve lookup is needed here: the caller gives the title, and the points are already axis
    // coordinates.
    addDistanceRows(panel_->toolResults(), curveTitle, first, second, units);
    panel_->toolResultsChanged();
}

} // namespace quarvel
