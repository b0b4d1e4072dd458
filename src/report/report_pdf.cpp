// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_pdf.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace quarvel {

namespace {

// The chart's picture: wide enough for print, in the chart's proportions.
constexpr int ChartWidth = 1000;
// The chart picture is rendered at 1000×560 with a scale of 2.5, which gives a 2500×1400 pixel
// image for print.
constexpr int ChartHeight = 560;
constexpr double ChartScale = 2.5;

// Builds one HTML table: a header row from the columns, then one row per result row. Cells marked
// exact are right-aligned, and every text is HTML-escaped so a "<" or "&" in a title cannot break
// the markup.
QString tableHtml(const ResultTable& t)
{
    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    for (const QString& c : t.columns())
        html += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int r = 0; r < t.rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (const ResultTable::Cell& cell : t.row(r))
            html += (cell.exact ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                    cell.shown.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Escaping must come before the newline replacement; the other order would escape the inserted
// <br> tags into visible text.
QString paragraphs(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

} // namespace

// The whole PDF is built in memory first; the file on disk is touched only after drawing
// succeeded.
QString writeReportPdf(const QString& path, const ReportContent& content, QCustomPlot& chart)
{
    QByteArray pdf;
    {
        // The buffer, writer and document live in this inner scope, so they are destroyed and all
        // output is in pdf before it is checked below.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
        // The margin computation for the chart image below depends on this resolution.
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Quarvel report: ") + content.title);
        writer.setCreator(QStringLiteral("Quarvel"));

        QTextDocument doc;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(9.5);
        doc.setDefaultFont(font);
        // The chart is captured as it stands now, with any peak marks already drawn on it.
        const QPixmap picture = chart.toPixmap(ChartWidth, ChartHeight, ChartScale);
        // The resource name must match the img src in the HTML below, or the picture is left out.
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("quarvel:chart")),
                        picture.toImage());

        QString html = QStringLiteral("<h2>") + content.title.toHtmlEscaped() +
                       QStringLiteral("</h2>");
        if (!content.comment.isEmpty())
            html += QStringLiteral("<p>") + paragraphs(content.comment) + QStringLiteral("</p>");
        html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
        for (const auto& [label, value] : content.facts)
            html += QStringLiteral("<tr><td><b>") + label.toHtmlEscaped() +
                    QStringLiteral("</b></td><td>") + value.toHtmlEscaped() +
                    QStringLiteral("</td></tr>");
        html += QStringLiteral("</table>");
        // Printing lays the text out in the writer's pixels within margins of
        // its own, 2 cm either side.
        const int margin = static_cast<int>((2 / 2.54) * writer.resolution());
        // Fits the image inside the text's own 2 cm margins on each side. At 300 dpi the margin is
        // 236 pixels; with A4 and 2 mm page margins width() is about 2433, so the image is set
        // about 1957 pixels wide.
        html += QStringLiteral("<p><img src=\"quarvel:chart\" width=\"%1\"></p>")
                    .arg(writer.width() - 2 * margin - 4);
        html += QStringLiteral("<h3>Peaks</h3><p>") + content.summary.toHtmlEscaped() +
                QStringLiteral("</p>");
        html += tableHtml(content.peaks);
        html += QStringLiteral("<h3>Identified elements</h3>");
        // An empty element table prints "None." instead of a header with no rows; the peak table
        // is always printed, even when empty.
        html += content.elements.rowCount() > 0 ? tableHtml(content.elements)
                                                : QStringLiteral("<p>None.</p>");
        doc.setHtml(html);
        doc.print(&writer);
    }
    if (pdf.isEmpty())
        return QStringLiteral("The report could not be drawn.");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace quarvel
