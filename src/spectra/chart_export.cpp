// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/chart_export.h"

#include "spectra/metafile_writer.h"

#include <qcustomplot.h>

#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace quarvel {

namespace {

// Draws the whole chart at `size` with its on-screen look: QCustomPlot lays
// itself out for the painter's size and gives its viewport back afterwards.
bool paintChart(QCustomPlot& chart, QPaintDevice& device, QSize size, bool vectorized)
{
    // Painting goes through QCPPainter so that QCustomPlot's own drawing calls work on any paint
    // device; a device that cannot be opened ends the export as a failure.
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    // Vector devices get the vectorized mode, so the chart is drawn as shapes rather than first
    // rendered into a pixel buffer.
    if (vectorized)
        painter.setMode(QCPPainter::pmVectorized);
    chart.toPainter(&painter, size.width(), size.height());
    return painter.end();
}

QString cannotWrite(const QString& path, const QString& reason = {})
{
    QString text = QStringLiteral("Cannot write the file %1.").arg(path);
    // The device's own error text, when there is one, follows the first sentence after a carriage
    // return.
    if (!reason.isEmpty())
        text += QLatin1Char('\r') + reason;
    return text;
}

} // namespace

QString writeChartPicture(QCustomPlot& chart, const QString& path, PictureFormat format, QSize size)
{
    // An empty size means the picture takes the chart's current widget size in pixels.
    if (size.isEmpty())
        size = chart.size();
    switch (format) {
    case PictureFormat::Bmp:
    case PictureFormat::Png: {
        // RGB32 has no alpha channel, so the image is filled white first and anything the chart
        // leaves unpainted comes out white.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        if (!paintChart(chart, image, size, false))
            return cannotWrite(path);
        // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed
        // save leaves any existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return cannotWrite(path, file.errorString());
        if (!image.save(&file, format == PictureFormat::Bmp ? "BMP" : "PNG") || !file.commit())
            return cannotWrite(path, file.errorString());
        return {};
    }
    case PictureFormat::Wmf:
    case PictureFormat::Emf: {
        MetafileDevice device(size);
        if (!paintChart(chart, device, size, true))
            return cannotWrite(path);
        // The metafile device writes the file itself and returns the text to show, or an empty
        // string, which is passed on unchanged.
        return device.write(path, format == PictureFormat::Emf ? MetafileDevice::Format::Emf
                                                               : MetafileDevice::Format::Wmf);
    }
    case PictureFormat::Svg: {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return cannotWrite(path, file.errorString());
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        // The view box equals the pixel size, so one SVG user unit is one chart pixel.
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(PrintDocumentName);
        svg.setResolution(96);
        if (!paintChart(chart, svg, size, true) || !file.commit())
            return cannotWrite(path, file.errorString());
        return {};
    }
    case PictureFormat::Pdf: {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return cannotWrite(path, file.errorString());
        {
            // The writer sits in its own scope so that it is gone before the file it writes into
            // is committed.
            QPdfWriter pdf(&file);
            pdf.setTitle(PrintDocumentName);
            pdf.setResolution(96);
            pdf.setPageMargins(QMarginsF());
            // The page is measured in points at 72 per inch while the chart is drawn at 96 per
            // inch, so 800 x 600 pixels give a 600 x 450 point page with no margins.
            pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / 96.0, QPageSize::Point));
            if (!paintChart(chart, pdf, size, true))
                return cannotWrite(path);
        }
        if (!file.commit())
            return cannotWrite(path, file.errorString());
        return {};
    }
    }
    // Reached only for a format value outside the cases above.
    return cannotWrite(path);
}

QString printChart(QCustomPlot& chart, QPrinter& printer, const QRect& target)
{
    printer.setDocName(PrintDocumentName);
    QCPPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("Printing failed: the printer could not be opened.");
    painter.setMode(QCPPainter::pmVectorized);
    painter.translate(target.topLeft());
    const QSize size = chart.size();
    // The chart is laid out at its own size, and translate plus scale map it onto `target`; a
    // chart of 800 x 600 in a 4000 x 3000 target is scaled by 5 in both directions. std::max keeps
    // a zero-sized chart from dividing by zero.
    painter.scale(static_cast<double>(target.width()) / std::max(1, size.width()),
                  static_cast<double>(target.height()) / std::max(1, size.height()));
    chart.toPainter(&painter, size.width(), size.height());
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        // Aborting discards the page, so a failed job is not sent half printed.
        printer.abort();
        return QStringLiteral("Printing failed.");
    }
    return {};
}

} // namespace quarvel
