// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/export_controller.h"

#include "app/file_commands.h"
#include "app/mca_main.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "display/chart_view.h"
#include "spectra/chart_export.h"
#include "spectra/export_rules.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

namespace quarvel {

// These defaults open real modal dialogs; tests replace them through the set...Hook methods.
ExportController::ExportController(ChartView& chart, const ToolFlags& flags,
                                   QToolButton& zoomButton, std::function<void()> endMeasurement,
                                   Prompts& prompts, QWidget* dialogParent)
    : chart_(chart), flags_(flags), zoomButton_(zoomButton),
      endMeasurement_(std::move(endMeasurement)), prompts_(prompts)
{
    // Modal, on the stack; the result is true only when the user accepted the dialog.
    printDialog_ = [dialogParent](QPrinter& printer) {
        QPrintDialog dialog(&printer, dialogParent);
        return dialog.exec() == QDialog::Accepted;
    };
    // The dialog starts in the last picture folder when one is known. It preselects the last
    // filter if that filter is still offered, and otherwise the first one.
    pictureDialog_ = [this,
                      dialogParent](const QString& title,
                                    const QStringList& filters) -> std::optional<PictureChoice> {
        QFileDialog dialog(dialogParent, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        if (!pictureFolder.isEmpty())
            dialog.setDirectory(pictureFolder);
        dialog.selectNameFilter(filters.contains(pictureFilter) ? pictureFilter
                                                                : filters.value(0));
        // Gives no answer on cancel or when no file was chosen.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return PictureChoice{dialog.selectedFiles().constFirst(),
                             static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
    };
}

ExportController::~ExportController() = default;

// Made on first use at high resolution and then kept, so the print dialog's choices last between
// jobs.
QPrinter& ExportController::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

// Ignored while a tool is busy; a running measurement is ended first. The zoom button is unchecked
// whether the user printed or cancelled.
void ExportController::mnPrintClick()
{
    if (!flags_.toolsIdle)
        return;
    endMeasurement_();
    QPrinter& p = printer();
    if (printDialog_(p)) {
        // The chart is always printed in landscape; the user's orientation is put back afterwards,
        // so the next dialog shows it again.
        const QPageLayout::Orientation chosen = p.pageLayout().orientation();
        p.setPageOrientation(QPageLayout::Landscape);
        ChartView& chart = chart_;
        chart.repaintNow();
        // The painter of a printer starts at the printable area, whose size
        // the page geometry is measured in.
        const QRect page = p.pageLayout().paintRectPixels(p.resolution());
        const QString error = printChart(chart, p, printRectangle(page.size(), chart.size()));
        p.setPageOrientation(chosen);
        if (!error.isEmpty())
            prompts_.error(error);
    }
    zoomButton_.setChecked(false);
}

// The folder is remembered as soon as a name is given, even if the format is then rejected; the
// filter is remembered only when its index is in range.
void ExportController::mnExportPageClick()
{
    if (!flags_.toolsIdle)
        return;
    endMeasurement_();
    const QStringList filters = pictureFilters();
    const std::optional<PictureChoice> choice = pictureDialog_(ExportDialogTitle, filters);
    if (!choice || choice->fileName.isEmpty())
        return;
    pictureFolder = QFileInfo(choice->fileName).absolutePath();
    if (choice->filterIndex >= 0 && choice->filterIndex < filters.size())
        pictureFilter = filters[choice->filterIndex];
    const std::optional<PictureFormat> format = formatOfFilter(choice->filterIndex);
    // A filter with no known picture format ends the command without a message.
    if (!format)
        return;
    ChartView& chart = chart_;
    chart.repaintNow();
    const QString error =
        writeChartPicture(chart, exportFileName(choice->fileName, *format), *format);
    if (!error.isEmpty())
        prompts_.error(error);
}

// Exit status 2 means the extension gave no format, 1 means the file could not be read or the
// picture could not be written, and 0 means success.
int exportFromCommandLine(TForm1& form, const QString& out, const QString& file, QString& errors)
{
    const std::optional<PictureFormat> format = formatOfPath(out);
    if (!format) {
        errors = QStringLiteral("quarvel: %1: the picture format is taken from the extension: "
                                "bmp, wmf, emf, png, svg or pdf\n")
                     .arg(out);
        return 2;
    }
    // The chart is laid out as in a window of the size of a first start,
    // whatever size the last session left, without appearing on a screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.resize(941, 387 + 60);
    form.show();
    // openPath asks nothing and replaces any curves, as a command line has no one to answer.
    if (!form.fileCommands().openPath(file)) {
        errors = QStringLiteral("quarvel: cannot read %1\n").arg(file);
        return 1;
    }
    ChartView& chart = *form.Chart1();
    chart.repaintNow();
    const QString error = writeChartPicture(chart, out, *format);
    if (!error.isEmpty()) {
        // Each '\r' in the message becomes a space, so it prints as one line.
        errors = QStringLiteral("quarvel: ") +
                 QString(error).replace(QLatin1Char('\r'), QLatin1Char(' ')) + QLatin1Char('\n');
        return 1;
    }
    return 0;
}

} // namespace quarvel
