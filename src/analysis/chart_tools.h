// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis tools used by clicking on the chart: fit, integral, baseline, distance.
#pragma once

#include <QLocale>
#include <QString>

#include <span>
#include <vector>

namespace quarvel {

class CurveStore;

// The analysis tools that are used by clicking on the chart.
enum class ChartTool { None, Fit, Integral, Baseline, Distance };

inline constexpr int MaxPeakPositions = 20;
inline constexpr int MaxBaselinePoints = 20;

// A point in the axis values of a curve.
struct AxisPoint {
    double x = 0.0;
    double y = 0.0;
};

QString toolStartText(ChartTool tool);
inline const QString PeaksCompleteText = QStringLiteral("Click ends of the fitting interval!");
inline const QString FittingIntervalText = QStringLiteral("Click on the fitting interval!");
inline const QString PerformingIterationsText = QStringLiteral("Performing iterations.");
inline const QString SecondPointText = QStringLiteral("Click on the second point!");

// The point index under pixel x of a curve of `points` points, kept on the
// curve: clicks left of it give 0, clicks right of it the last index but one.
double clickedPointIndex(int x, int channelZeroPixel, double pixelsPerChannel, int points);

// The counts above the level of the count at the first click, over the points
// between both clicks. Each point counts once in either representation: a
// count is a number of photons, and weighting it with the channel width in keV
// would report a peak of 100,000 photons as some 6,000 "Counts".
double intervalIntegral(std::span<const double> y, int first, int second);
QString integralText(const QString& title, std::span<const double> x, int first, int second,
                     double integral, bool calAsE, const QLocale& locale = QLocale());

// y minus the polyline through the baseline points; points left of the first
// and right of the last one are left as they are. Two points at the same x
// make a segment of no width, which is passed over.
std::vector<double> baselineCorrected(std::span<const double> x, std::span<const double> y,
                                      std::vector<AxisPoint> points);
// Adds the corrected copy of curve `source` to the store (it becomes the
// active curve); false when the table is full.
bool addBaselineCorrectedCurve(CurveStore& store, int source, const std::vector<AxisPoint>& points);

enum class DistanceUnits { Channels, Energy, Pulse };
QString distanceText(AxisPoint first, AxisPoint second, DistanceUnits units,
                     const QLocale& locale = QLocale());

// Which tool waits for which click. The two flags are shared with the zoom
// window and the element preview, so they are held by reference.
class ChartToolClicks {
public:
    enum class Step {
        None,
        PeakAdded,     // a peak position was stored
        PeaksComplete, // the 20th position ended the peak phase
        PeaksEnded,    // the right button ended the peak phase
        IntervalStarted,
        IntervalDone,  // fit or integral has both ends; the tool is idle again
        BaselinePoint, // a baseline point was stored
        BaselineDone,  // apply the correction; the tool is idle again
        DistanceFirst,
        DistanceDone,
    };

    ChartToolClicks(bool& toolsIdle, bool& awaitingFirstPoint);

    // Arms a tool; false (nothing changed) while another tool waits for
    // clicks or there is no curve to work on.
    bool start(ChartTool tool, bool hasActiveCurve);
    // Ends `tool` without a result; a tool that is not armed is left alone.
    void cancel(ChartTool tool);

    // `p` is the clamped point index of the click, `at` its axis values.
    Step leftClick(double p, AxisPoint at);
    Step rightClick(AxisPoint at);

    ChartTool tool() const { return tool_; }
    bool collectingPeaks() const { return collectingPeaks_; }
    const std::vector<double>& peakPositions() const { return peakPos_; }
    int intervalFirst() const { return intervalFirst_; }
    int intervalSecond() const { return intervalSecond_; }
    int intervalLow() const;
    int intervalHigh() const;
    // The tool that ended with the last IntervalDone.
    ChartTool finishedTool() const { return finished_; }
    const std::vector<AxisPoint>& baselinePoints() const { return baseline_; }
    const std::vector<AxisPoint>& distancePoints() const { return distance_; }

    // Overlay state: the x pixel of the cursor line while peaks are collected
    // (-10 before the first tick), the moving interval end (point index)
    // afterwards.
    int cursorMark = -10;
    // The free end of the baseline rubber band.
    AxisPoint movingEnd;

private:
    Step finish(Step step);
    Step distanceClick(AxisPoint at);

    bool& toolsIdle_;
    bool& awaitingFirstPoint_;
    ChartTool tool_ = ChartTool::None;
    ChartTool finished_ = ChartTool::None;
    bool collectingPeaks_ = false;
    std::vector<double> peakPos_;
    int intervalFirst_ = 0;
    int intervalSecond_ = 0;
    std::vector<AxisPoint> baseline_;
    std::vector<AxisPoint> distance_;
};

} // namespace quarvel
