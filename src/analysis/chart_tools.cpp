// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/chart_tools.h"

#include "base/number_format.h"
#include "spectra/curve_store.h"
#include "spectra/curve_style.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

// Returns the status text shown when a tool is armed; None has no text, so it returns an empty
// string.
QString toolStartText(ChartTool tool)
{
    switch (tool) {
    case ChartTool::Fit:
        return QStringLiteral("Click to set peak positions! Right mouse button = ready.");
    case ChartTool::Integral:
        return QStringLiteral("Choose the integration interval!");
    case ChartTool::Baseline:
        return QStringLiteral("Click to set points! Right mouse button = ready.");
    case ChartTool::Distance:
        return QStringLiteral("Choose initial point.");
    case ChartTool::None:
        break;
    }
    return {};
}

double clickedPointIndex(int x, int channelZeroPixel, double pixelsPerChannel, int points)
{
    // The upper clamp is points - 2, not points - 1: with 100 points a click far to the right
    // gives 98; with 0 or 1 point it gives 0.
    const double last = std::max(0, points - 2);
    // A zero or non-finite scale gives no position, so the left edge is returned.
    if (pixelsPerChannel == 0.0 || !std::isfinite(pixelsPerChannel))
        return 0.0;
    const double p = (x - channelZeroPixel) / pixelsPerChannel;
    // Written as !(p >= 0) so that a NaN from the division lands on 0 together with clicks left of
    // channel zero.
    if (!(p >= 0.0))
        return 0.0;
    return std::min(p, last);
}

// Both ends are clamped into the curve, and the level subtracted is always the count at first,
// even when first is the right end. Example: y = {5, 7, 9}, first 0, second 2 gives 0 + 2 + 4 = 6.
double intervalIntegral(std::span<const double> y, int first, int second)
{
    const int n = static_cast<int>(y.size());
    if (n == 0)
        return 0.0;
    first = std::clamp(first, 0, n - 1);
    second = std::clamp(second, 0, n - 1);
    const double y0 = y[static_cast<std::size_t>(first)];
    double sum = 0.0;
    for (int j = std::min(first, second); j <= std::max(first, second); ++j)
        sum += y[static_cast<std::size_t>(j)] - y0;
    return sum;
}

QString integralText(const QString& title, std::span<const double> x, int first, int second,
                     double integral, bool calAsE, const QLocale& locale)
{
    const int n = static_cast<int>(x.size());
    if (n == 0)
        return {};
    // The ends are ordered and clamped as in intervalIntegral, so the text names the interval that
    // was summed; calAsE chooses keV with two decimals or whole channel numbers.
    const int lo = std::clamp(std::min(first, second), 0, n - 1);
    const int hi = std::clamp(std::max(first, second), 0, n - 1);
    const double xLo = x[static_cast<std::size_t>(lo)];
    const double xHi = x[static_cast<std::size_t>(hi)];
    const QString interval =
        calAsE ? QStringLiteral("from ") + formatFixed(xLo, 2, 6, locale) + QStringLiteral(" to ") +
                     formatFixed(xHi, 2, 6, locale) + QStringLiteral(" keV")
               : QStringLiteral("from Channel ") + formatFixed(xLo, 0, 6, locale) +
                     QStringLiteral(" to Channel ") + formatFixed(xHi, 0, 6, locale);
    return QStringLiteral("Integral from ") + title + QStringLiteral(" on Interval ") + interval +
           QStringLiteral(" = ") + formatFixed(integral, 0, 6, locale) + QStringLiteral(" Counts");
}

// One pass over x, which the walk takes as ascending, keeps s as the segment the current point
// lies in; the output has as many values as the shorter of x and y.
std::vector<double> baselineCorrected(std::span<const double> x, std::span<const double> y,
                                      std::vector<AxisPoint> points)
{
    const std::size_t m = std::min(x.size(), y.size());
    std::vector<double> out(y.begin(), y.begin() + static_cast<long>(m));
    if (m == 0)
        return out;
    // A stable sort keeps points clicked at the same x in click order, which decides which of them
    // each neighbouring segment ends on.
    std::stable_sort(points.begin(), points.end(),
                     [](const AxisPoint& a, const AxisPoint& b) { return a.x < b.x; });
    const std::size_t k = points.size();

    // Line s runs from point s-1 to point s (0-based points); line 0 left of
    // the first point and line k right of the last one correct nothing.
    struct Line {
        double slope = 0.0;
        double intercept = 0.0;
    };
    std::vector<Line> lines(k + 1);
    for (std::size_t s = 1; s < k; ++s) {
        const AxisPoint a = points[s - 1];
        const AxisPoint b = points[s];
        // A segment of no width keeps the zero line, so there is no division by zero here; the
        // walk passes over it as well.
        if (b.x == a.x)
            continue;
        // Line through a and b: for (0, 10) and (10, 20) the slope is 1 and the intercept (10*10 -
        // 0*20)/10 = 10.
        lines[s] = {(b.y - a.y) / (b.x - a.x), (b.x * a.y - a.x * b.y) / (b.x - a.x)};
    }

    // The walk's bounds: the baseline points, then the curve's last x.
    std::vector<double> bounds;
    bounds.reserve(k + 1);
    for (const AxisPoint& p : points)
        bounds.push_back(p.x);
    // The last bound is the curve's last x, so segment k reaches the end of the curve and corrects
    // nothing.
    bounds.push_back(x[m - 1]);
    auto zeroWidth = [&](std::size_t s) { return s >= 1 && s < k && bounds[s] == bounds[s - 1]; };

    std::size_t s = 0;
    while (s < k && !(x[0] < bounds[s]))
        ++s;
    while (zeroWidth(s))
        ++s;
    for (std::size_t i = 0; i < m; ++i) {
        // A point exactly on a bound stays in the segment to its left; the segment changes once x
        // has passed the bound.
        if (s < k && x[i] > bounds[s]) {
            ++s;
            while (zeroWidth(s))
                ++s;
        }
        const Line& line = lines[s];
        out[i] = y[i] - (line.slope * x[i] + line.intercept);
    }
    return out;
}

bool addBaselineCorrectedCurve(CurveStore& store, int source, const std::vector<AxisPoint>& points)
{
    if (source < 0 || source >= store.count())
        return false;
    // Held by value, so the source's title and data are at hand after the store has grown by one
    // curve.
    const Curve original = store.curve(source);
    // A full table refuses the new curve, and the function returns false before the store is
    // changed.
    if (!store.CreateNewSpectrum(QLatin1Char('N')))
        return false;
    const int c = store.count() - 1;
    const std::vector<double> corrected = baselineCorrected(original.x, original.y, points);
    std::span<double> counts = store.writableCounts(c);
    // Copies only as many values as both the corrected data and the new curve's counts hold.
    std::copy_n(corrected.begin(), std::min(corrected.size(), counts.size()), counts.begin());
    store.touch(c);
    store.setTitle(c, original.title + QStringLiteral(",cor."));
    // The copy hands back the number of the measured curve it took.
    --store.nCounter;
    store.setSlot(c, Comment, original.title + QStringLiteral(" corrected for baseine"));
    store.setSlot(c, TElapsed, QStringLiteral("0"));
    store.setSlot(c, TFull, QStringLiteral("0"));
    return true;
}

// X difference with two decimals, Y difference as a whole number; the units only change the
// labels, Pulse giving microseconds and millivolts.
QString distanceText(AxisPoint first, AxisPoint second, DistanceUnits units, const QLocale& locale)
{
    const QString dx = formatFixed(second.x - first.x, 2, 6, locale);
    const QString dy = formatFixed(second.y - first.y, 0, 6, locale);
    switch (units) {
    case DistanceUnits::Energy:
        return QStringLiteral("X-Distance = ") + dx + QStringLiteral(" keV, Y-Distance = ") + dy +
               QStringLiteral(" Counts.");
    case DistanceUnits::Channels:
        return QStringLiteral("X-Distance = ") + dx + QStringLiteral(" Channels, Y-Distance = ") +
               dy + QStringLiteral(" Counts.");
    case DistanceUnits::Pulse:
        break;
    }
    return QStringLiteral("X-Distance = ") + dx + QStringLiteral(" us, Y-Distance = ") + dy +
           QStringLiteral(" mV.");
}

// ---------------------------------------------------------------------------

ChartToolClicks::ChartToolClicks(bool& toolsIdle, bool& awaitingFirstPoint)
    : toolsIdle_(toolsIdle), awaitingFirstPoint_(awaitingFirstPoint)
{
}

bool ChartToolClicks::start(ChartTool tool, bool hasActiveCurve)
{
    // The shared toolsIdle flag blocks arming while any tool is active; each tool clears only its
    // own collected points.
    if (tool == ChartTool::None || !toolsIdle_ || !hasActiveCurve)
        return false;
    tool_ = tool;
    toolsIdle_ = false;
    collectingPeaks_ = false;
    switch (tool) {
    case ChartTool::Fit:
        peakPos_.clear();
        // Fit starts in the peak phase, with the cursor mark at -10 until the first tick.
        cursorMark = -10;
        collectingPeaks_ = true;
        awaitingFirstPoint_ = true;
        break;
    case ChartTool::Integral:
    case ChartTool::Distance:
        distance_.clear();
        awaitingFirstPoint_ = true;
        break;
    // Baseline leaves awaitingFirstPoint as it is, since it never uses interval ends.
    case ChartTool::Baseline:
        baseline_.clear();
        break;
    case ChartTool::None:
        break;
    }
    return true;
}

void ChartToolClicks::cancel(ChartTool tool)
{
    if (tool == ChartTool::None || tool_ != tool)
        return;
    tool_ = ChartTool::None;
    collectingPeaks_ = false;
    toolsIdle_ = true;
    // A first end already set must not become the first corner of the next
    // two-click tool.
    awaitingFirstPoint_ = true;
}

// Every completed tool passes through here: it records which tool ended, for finishedTool, and
// sets both shared flags back to idle and waiting for a first point.
ChartToolClicks::Step ChartToolClicks::finish(Step step)
{
    finished_ = tool_;
    tool_ = ChartTool::None;
    collectingPeaks_ = false;
    toolsIdle_ = true;
    awaitingFirstPoint_ = true;
    return step;
}

int ChartToolClicks::intervalLow() const
{
    return std::min(intervalFirst_, intervalSecond_);
}

int ChartToolClicks::intervalHigh() const
{
    return std::max(intervalFirst_, intervalSecond_);
}

ChartToolClicks::Step ChartToolClicks::leftClick(double p, AxisPoint at)
{
    switch (tool_) {
    case ChartTool::Fit:
    case ChartTool::Integral:
        // Integral also arrives here but never with collectingPeaks set, since only starting Fit
        // turns it on; it goes straight to the two interval ends.
        if (collectingPeaks_) {
            peakPos_.push_back(p);
            // The 20th click is stored and ends the peak phase by itself.
            if (static_cast<int>(peakPos_.size()) < MaxPeakPositions)
                return Step::PeakAdded;
            collectingPeaks_ = false;
            return Step::PeaksComplete;
        }
        if (awaitingFirstPoint_) {
            // The index is cut to an int, toward zero since p is not negative: 12.7 becomes point
            // 12.
            intervalFirst_ = static_cast<int>(p);
            // From here on cursorMark holds the interval end as a point index, not a pixel.
            cursorMark = intervalFirst_;
            awaitingFirstPoint_ = false;
            return Step::IntervalStarted;
        }
        intervalSecond_ = static_cast<int>(p);
        return finish(Step::IntervalDone);
    case ChartTool::Baseline:
        baseline_.push_back(at);
        movingEnd = at;
        // The 20th baseline point finishes the tool at once, as a right click would.
        if (static_cast<int>(baseline_.size()) >= MaxBaselinePoints)
            return finish(Step::BaselineDone);
        return Step::BaselinePoint;
    case ChartTool::Distance:
        return distanceClick(at);
    case ChartTool::None:
        break;
    }
    return Step::None;
}

ChartToolClicks::Step ChartToolClicks::rightClick(AxisPoint at)
{
    switch (tool_) {
    case ChartTool::Fit:
        // Once the first interval end is set the interval is finished with
        // the left button only.
        if (!awaitingFirstPoint_)
            return Step::None;
        // A right click in the peak phase ends it without adding a position; the interval ends
        // come next.
        collectingPeaks_ = false;
        return Step::PeaksEnded;
    case ChartTool::Baseline:
        return finish(Step::BaselineDone);
    case ChartTool::Distance:
        return distanceClick(at);
    // Integral takes no right click.
    case ChartTool::Integral:
    case ChartTool::None:
        break;
    }
    return Step::None;
}

ChartToolClicks::Step ChartToolClicks::distanceClick(AxisPoint at)
{
    // The first point replaces any earlier pair; the second is added after it, so a finished
    // measurement holds exactly two points.
    if (awaitingFirstPoint_) {
        distance_.assign(1, at);
        awaitingFirstPoint_ = false;
        return Step::DistanceFirst;
    }
    distance_.resize(1);
    distance_.push_back(at);
    return finish(Step::DistanceDone);
}

} // namespace quarvel
