// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMainWindow;

namespace quarvel {

class CurveStore;
class Prompts;
class ResultsPanel;
struct EnergyCalibration;
struct AxisPoint;
struct FitOutcome;
enum class DistanceUnits;

// Puts the Results panel into the window, keeps its View menu entry and
// hands it the results of the chart tools as they are computed.
class ResultsController : public QObject {
public:
    // The panel docks in `window`. The chart is laid out by hand inside
    // `chartArea`: `layoutChart` runs whenever that area changes its size.
    ResultsController(QMainWindow& window, QWidget& chartArea, std::function<void()> layoutChart,
                      const CurveStore& store, const EnergyCalibration& calibration,
                      Prompts& prompts);

    ResultsPanel& panel() { return *panel_; }
    // The View menu entry that shows and hides the panel.
    QAction* viewAction() const;
    void showPanel();

    // Curve `curve`, interval first..last in point indices.
    void addFit(int curve, int first, int last, const FitOutcome& outcome);
    void addIntegral(int curve, int first, int second, double integral);
    void addDistance(const QString& curveTitle, AxisPoint first, AxisPoint second,
                     DistanceUnits units);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& window_;
    QWidget& chartArea_;
    std::function<void()> layoutChart_;
    const CurveStore& store_;
    const EnergyCalibration& calibration_;
    ResultsPanel* panel_;
    bool shownBefore_ = false;
};

} // namespace quarvel
