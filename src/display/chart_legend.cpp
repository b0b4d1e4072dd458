// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/chart_legend.h"

#include "display/chart_rules.h"
#include "display/chart_view.h"

#include <QFontMetrics>

namespace quarvel {

namespace {

// Used both in draw and in the size hint, so the text is measured at the same offset where it is
// drawn.
constexpr int LegendIconWidth = 22;
constexpr int LegendIconPadding = 5;

} // namespace

CurveLegendItem::CurveLegendItem(QCPLegend* legend, ChartView& chart, int row, int curve)
    : QCPAbstractLegendItem(legend), chart_(chart), row_(row), curve_(curve)
{
    // Left 4, top 1, right 6, bottom 1; the size hints add these to the icon and the text.
    setMargins(QMargins(4, 1, 6, 1));
}

void CurveLegendItem::draw(QCPPainter* painter)
{
    QCPGraph* graph = chart_.curveGraph(curve_);
    // A row without a graph draws nothing but keeps its place and height.
    if (!graph)
        return;
    const QString text = chart_.legendText(row_);
    const QRect r = mRect;
    const int midY = r.top() + r.height() / 2;
    const QRectF icon(r.left(), r.top(), LegendIconWidth, r.height());

    painter->save();
    // The clip keeps a wide pen or a large scatter shape inside the swatch.
    painter->setClipRect(icon);
    // A line across the swatch's middle only when the graph draws lines, and the scatter shape
    // centred on it when the graph has one; a graph may show both.
    if (graph->lineStyle() != QCPGraph::lsNone) {
        painter->setPen(graph->pen());
        painter->drawLine(QLineF(icon.left(), midY, icon.right(), midY));
    }
    if (!graph->scatterStyle().isNone()) {
        graph->scatterStyle().applyTo(painter, graph->pen());
        graph->scatterStyle().drawShape(painter, icon.center().x(), midY);
    }
    painter->restore();

    painter->setFont(mFont);
    painter->setPen(mTextColor);
    // Text starts after the swatch and the gap; TextDontClip lets longer text run past the item's
    // rectangle.
    painter->drawText(QRect(r.left() + LegendIconWidth + LegendIconPadding, r.top(),
                            r.width() - LegendIconWidth - LegendIconPadding, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

QSize CurveLegendItem::minimumOuterSizeHint() const
{
    const QFontMetrics fm(mFont);
    const QSize textSize = fm.size(Qt::TextSingleLine, chart_.legendText(row_));
    // The height comes from the font, not the text, so every row gets the same height whatever its
    // text.
    return {LegendIconWidth + LegendIconPadding + textSize.width() + mMargins.left() +
                mMargins.right(),
            fm.height() + mMargins.top() + mMargins.bottom()};
}

QSize CurveLegendItem::maximumOuterSizeHint() const
{
    // Unbounded width, but the height is pinned to the minimum so that the layout never stretches
    // a row.
    return {QWIDGETSIZE_MAX, minimumOuterSizeHint().height()};
}

// ---------------------------------------------------------------------------
// The chart's legend

void ChartView::rebuildLegend(const std::vector<int>& rows)
{
    // The legend's clearItems deletes the old items, so the stored pointers must go too.
    legend->clearItems();
    legendItems_.clear();
    legendCurves_ = rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The item gets its position in the legend as its row and rows[r] as its curve. Font and
        // colour are copied from the legend onto each item.
        auto* item = new CurveLegendItem(legend, *this, static_cast<int>(r), rows[r]);
        item->setFont(legend->font());
        item->setTextColor(legend->textColor());
        legend->addItem(item);
        legendItems_.push_back(item);
    }
}

QString ChartView::legendText(int row) const
{
    if (row < 0 || row >= legendRowCount())
        return {};
    // The curve's title, which the legend-text hook may then change.
    QString text = store_.title(legendCurves_[static_cast<std::size_t>(row)]);
    Chart1GetLegendText(row, text);
    return text;
}

void ChartView::Chart1GetLegendText(int index, QString& text) const
{
    text = legendRowText(store_, index, text);
}

void ChartView::Chart1GetLegendPos(int index, int top)
{
    captureLegendPos(index, top, legendTop, legendItemHeight);
}

void ChartView::onAfterLayout()
{
    for (CurveLegendItem* item : legendItems_) {
        // Items are in row order, so the loop stops after row 1: only the tops of rows 0 and 1 are
        // passed to captureLegendPos.
        if (item->row() > 1)
            break;
        Chart1GetLegendPos(item->row(), item->rect().top());
    }
}

QRect ChartView::legendRect() const
{
    // The legend counts only when it is visible and the layout has cell (0, 1); otherwise the
    // empty rectangle makes onLegend false everywhere.
    if (!legend->visible() || !plotLayout()->hasElement(0, 1))
        return {};
    return legend->outerRect();
}

bool ChartView::onLegend(QPoint pos) const
{
    return legendRect().contains(pos);
}

} // namespace quarvel
