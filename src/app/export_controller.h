// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QToolButton;
class QWidget;

namespace quarvel {

class ChartView;
class Prompts;
class TForm1;
struct ToolFlags;

// Print... and Export Graph... of the main window. The dialogs are hooks so
// that tests choose a printer, a file and a filter without a real dialog.
class ExportController {
public:
    // The save-picture dialog's answer: the name as typed and the 0-based
    // filter entry.
    struct PictureChoice {
        QString fileName;
        int filterIndex = 0;
    };
    // True when the user confirmed the print dialog.
    using PrintDialogHook = std::function<bool(QPrinter& printer)>;
    using PictureDialogHook = std::function<std::optional<PictureChoice>(
        const QString& title, const QStringList& filters)>;

    // `endMeasurement` ends a running measurement and shows the spectrum view;
    // the dialogs are children of `dialogParent`.
    ExportController(ChartView& chart, const ToolFlags& flags, QToolButton& zoomButton,
                     std::function<void()> endMeasurement, Prompts& prompts, QWidget* dialogParent);
    ~ExportController();

    void mnPrintClick();
    void mnExportPageClick();

    void setPrintDialogHook(PrintDialogHook hook) { printDialog_ = std::move(hook); }
    void setPictureDialogHook(PictureDialogHook hook) { pictureDialog_ = std::move(hook); }
    // Export Graph starts in the folder of the last picture, with the format
    // chosen last (a filter of the dialog).
    QString pictureFolder;
    QString pictureFilter;

    // The printer keeps the choices of the print dialog between jobs.
    QPrinter& printer();

private:
    ChartView& chart_;
    const ToolFlags& flags_;
    QToolButton& zoomButton_;
    std::function<void()> endMeasurement_;
    Prompts& prompts_;
    std::unique_ptr<QPrinter> printer_;
    PrintDialogHook printDialog_;
    PictureDialogHook pictureDialog_;
};

// quarvel --export OUT FILE: opens FILE as File/Open does and writes the chart
// into OUT, the format taken from OUT's extension. Returns the exit status;
// messages go to `errors`.
int exportFromCommandLine(TForm1& form, const QString& out, const QString& file, QString& errors);

} // namespace quarvel
