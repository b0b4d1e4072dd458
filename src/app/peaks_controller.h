// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/peak_marks.h"
#include "report/peak_tables.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quarvel {

class ChartView;
class CurveStore;
class Prompts;
class ResultsController;
class ResultsPanel;
class StatusLine;
struct EnergyCalibration;
struct Settings;
struct ToolFlags;

// Tools > Find Peaks: searches the active curve, marks the peaks on the chart
// with the lines that explain them, and lists peaks and elements in the
// Results panel. A peak chosen on the chart or in the list is chosen in both,
// and the panel lists the lines that fall within its width.
class PeaksController : public QObject {
public:
    static inline const QString NoCurveMessage =
        QStringLiteral("There is no spectrum to search for peaks!");

    // The peaks are listed in the panel of `results` and marked on `chart`.
    PeaksController(ResultsController& results, ChartView& chart, const CurveStore& store,
                    const EnergyCalibration& calibration, const Settings& settings,
                    const ToolFlags& flags, StatusLine& status, Prompts& prompts, QObject* parent);
    ~PeaksController() override;

    void mnFindPeaksClick();
    // A click on the chart while no tool waits for one; true when it chose a peak.
    bool Chart1MouseDown(Qt::MouseButton button, QPoint pos);
    void selectPeak(int peak);
    int selectedPeak() const { return selected_; }

    // The findings of the searched curve while it is still in the table.
    const PeakFindings* findings() const;
    // Index of the searched curve, -1 when it is gone, its counts changed since
    // the search (a measurement goes on), or nothing was searched.
    int searchedCurve() const;
    // Where the mark of `peak` stands on the chart: its x and the y of its
    // upper end, in chart pixels; none when it is off the plot.
    std::optional<QPoint> markPixel(int peak) const;

    double significance = 3.0;

private:
    // Findings that no longer describe their curve leave the chart and the panel.
    void forgetIfStale();

    ResultsController& results_;
    ResultsPanel& panel_;
    ChartView& chart_;
    const CurveStore& store_;
    const EnergyCalibration& calibration_;
    const Settings& settings_;
    const ToolFlags& flags_;
    StatusLine& status_;
    Prompts& prompts_;
    std::optional<PeakFindings> findings_;
    std::uint64_t curveId_ = 0;
    std::vector<double> searchedCounts_;
    int selected_ = -1;
    QPointer<PeakMarks> marks_; // owned by the chart, which may go first
};

} // namespace quarvel
