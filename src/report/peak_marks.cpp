// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/peak_marks.h"

#include "display/chart_view.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

// The mark's lower end sits MarkGap pixels above the curve point and its upper end MarkLength
// pixels higher; markPixel reports that upper end.
constexpr int MarkGap = 4;     // pixels between the curve and the mark
constexpr int MarkLength = 18; // pixels
// peakAt starts its best distance at HitDistance + 1 and accepts only a strictly smaller one, so a
// mark up to HitDistance pixels away from the click can still be chosen.
constexpr int HitDistance = 6; // pixels either side of a mark that choose it

const QColor MarkColor(0, 0, 160);
const QColor SelectedColor(220, 0, 0);

} // namespace

// The chart, store and calibration are kept by reference and must outlive the marks; the layer is
// the chart's AfterDrawLayer, so marks paint over the curves.
PeakMarks::PeakMarks(ChartView& chart, const CurveStore& store,
                     const EnergyCalibration& calibration)
    : QCPLayerable(&chart, ChartView::AfterDrawLayer), chart_(chart), store_(store),
      calibration_(calibration)
{
}

// Clipping to the axis rectangle keeps marks and labels inside the plot area.
QRect PeakMarks::clipRect() const
{
    return chart_.axisRect()->rect();
}

void PeakMarks::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(true);
}

std::optional<QPoint> PeakMarks::markPixel(int peak) const
{
    // Without a source nothing is marked, and every call asks the source afresh.
    return source ? markPixel(source(), peak) : std::nullopt;
}

std::optional<QPoint> PeakMarks::markPixel(const Marked& m, int peak) const
{
    // A missing findings pointer, a peak index out of range or a curve no longer in the store all
    // give no mark, so marks vanish with their curve.
    if (!m.findings || peak < 0 || peak >= static_cast<int>(m.findings->found.peaks.size()) ||
        m.curve < 0 || m.curve >= store_.count())
        return std::nullopt;
    const FoundPeak& p = m.findings->found.peaks[static_cast<std::size_t>(peak)];
    const QRect plot = chart_.axisRect()->rect();
    // Point index i is channel i + 1, drawn in the representation shown now.
    const double channel = p.index + 1.0;
    // The x comes from the peak's point index and today's calibration, not from the stored
    // position, so the mark follows the representation the axis shows now.
    const double x = calibration_.calAsE ? calibration_.energyOf(channel) : channel;
    const double px = chart_.xAxis->coordToPixel(x);
    // Both a non-finite pixel and one outside the plot's left or right edge hide the mark.
    if (!std::isfinite(px) || px < plot.left() || px > plot.right())
        return std::nullopt;
    const int n = static_cast<int>(store_.curve(m.curve).y.size());
    // If the curve is empty or its pixel is not finite, the mark falls back to the plot's top.
    double top = plot.top();
    if (n > 0) {
        // The fractional peak index is rounded to the nearest point and clamped to the curve's
        // points before its pixel is looked up.
        const int nearest = std::clamp(static_cast<int>(std::lround(p.index)), 0, n - 1);
        const QPointF at = chart_.pointPixel(m.curve, nearest);
        if (std::isfinite(at.y()))
            top = at.y() - MarkGap - MarkLength;
    }
    // A peak above the plot still shows its mark and label at the top.
    const int labelRoom = chart_.fontMetrics().height() + 2;
    // The upper bound keeps the whole mark above the plot's bottom; the lower bound leaves one
    // text line for the label, e.g. a plot top of 20 and a font height of 14 give a top of at
    // least 36.
    top = std::clamp(top, double(plot.top() + labelRoom), double(plot.bottom() - MarkLength));
    return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(top)));
}

int PeakMarks::peakAt(int x) const
{
    if (!source)
        return -1;
    const Marked m = source();
    if (!m.findings)
        return -1;
    int best = -1;
    int bestDistance = HitDistance + 1;
    // Every peak is tried and the nearest mark wins; on a tie the lower index stays because the
    // comparison is strict.
    for (int i = 0; i < static_cast<int>(m.findings->found.peaks.size()); ++i) {
        const std::optional<QPoint> at = markPixel(m, i);
        if (at && std::abs(at->x() - x) < bestDistance) {
            best = i;
            bestDistance = std::abs(at->x() - x);
        }
    }
    return best;
}

void PeakMarks::draw(QCPPainter* painter)
{
    if (!source)
        return;
    const Marked m = source();
    if (!m.findings)
        return;
    // The font is fixed at 12 pixels here, independent of the chart's font that markPixel uses for
    // label room.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    // Boxes of labels already placed in this paint, in peak order, that later labels must avoid.
    std::vector<QRect> labels;
    for (int i = 0; i < static_cast<int>(m.findings->found.peaks.size()); ++i) {
        const std::optional<QPoint> at = markPixel(m, i);
        if (!at)
            continue;
        const bool chosen = i == m.selected;
        const QColor colour = chosen ? SelectedColor : MarkColor;
        // The selected peak is drawn red with a 3-pixel pen; the others blue at 1.5.
        painter->setPen(QPen(colour, chosen ? 3 : 1.5));
        painter->drawLine(QLineF(at->x(), at->y(), at->x(), at->y() + MarkLength));
        const QString label = peakLabel(*m.findings, i);
        // Unexplained peaks have an empty label: they keep their mark but get no text.
        if (label.isEmpty())
            continue;
        // Labels of neighbouring peaks step upwards instead of overwriting each other.
        QRect box = metrics.boundingRect(label).adjusted(-2, 0, 2, 0);
        box.moveBottom(at->y() - 2);
        box.moveLeft(at->x() - box.width() / 2);
        // Passes repeat until none moves the box, since lifting it above one label can make it hit
        // another; each move lifts the box strictly higher, so the loop ends.
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRect& r : labels)
                if (r.intersects(box)) {
                    box.moveBottom(r.top() - 1);
                    moved = true;
                }
        }
        labels.push_back(box);
        // A translucent white fill keeps the text readable over the curve.
        painter->fillRect(box, QColor(255, 255, 255, 200));
        painter->setPen(colour);
        painter->drawText(box, Qt::AlignCenter, label);
    }
}

} // namespace quarvel
