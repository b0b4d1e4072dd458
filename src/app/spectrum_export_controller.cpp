// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/spectrum_export_controller.h"

#include "app/file_commands.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_export.h"

#include <QFileDialog>
#include <QFileInfo>

namespace quarvel {

SpectrumExportController::SpectrumExportController(const CurveStore& store,
                                                   const EnergyCalibration& calibration,
                                                   const ToolFlags& flags,
                                                   std::function<void()> endMeasurement,
                                                   Prompts& prompts, QWidget* dialogParent)
    : store_(store), calibration_(calibration), flags_(flags),
      endMeasurement_(std::move(endMeasurement)), prompts_(prompts)
{
    // The default hook is a real modal dialog; setSaveDialogHook replaces it.
    saveDialog_ = [dialogParent](const QString& title,
                                 const QStringList& filters) -> std::optional<SaveChoice> {
        QFileDialog dialog(dialogParent, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The overwrite question is left to mnExportSpectrumClick, which asks it about the name
        // after the extension of the chosen type is added.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(filters);
        // The first type is preselected; value(0) gives an empty string if the list is empty.
        dialog.selectNameFilter(filters.value(0));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // indexOf gives -1 when the selected filter is not in the list, and exportFormatOfFilter
        // then yields no format.
        return SaveChoice{dialog.selectedFiles().constFirst(),
                          static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
    };
}

void SpectrumExportController::mnExportSpectrumClick()
{
    if (!flags_.toolsIdle)
        return;
    // The file takes the counts as they are when it is written.
    endMeasurement_();
    const CurveStore& store = store_;
    if (!store.HasRealCurves()) {
        prompts_.message(FileCommands::NoDataMessage);
        return;
    }
    const std::optional<SaveChoice> chosen = saveDialog_(ExportSpectrumTitle, exportFilters());
    // A cancelled dialog or an empty name ends the command silently.
    if (!chosen || chosen->fileName.isEmpty())
        return;
    const std::optional<ExportFormat> format = exportFormatOfFilter(chosen->filter);
    // A filter index with no known format writes nothing.
    if (!format)
        return;
    const QString path = spectrumFileName(chosen->fileName, *format);
    if (QFileInfo::exists(path) &&
        prompts_.question(replaceFileQuestion(path), WarningTitle) != Answer::Yes)
        return;
    QByteArray bytes;
    // CSV takes the whole store from spectrumCsv; SPE takes one curve.
    if (*format == ExportFormat::Csv) {
        bytes = spectrumCsv(store, calibration_);
    } else {
        // With a single curve, curveForExport picks it without a question. With several, the user
        // chooses, starting at the active curve, or at 0 when activeCurve is -1.
        int curve = curveForExport(store);
        if (store.count() > 1) {
            QStringList titles;
            for (int i = 0; i < store.count(); ++i)
                titles << store.title(i);
            curve = prompts_.choice(ChooseSpectrumText, ExportSpectrumTitle, titles,
                                    std::max(store.activeCurve, 0));
            // A choice outside 0..count()-1, as a cancelled list may give, ends without writing.
            if (curve < 0 || curve >= store.count())
                return;
        }
        bytes = spectrumSpe(store, calibration_, curve);
    }
    // Only a failed write is reported; success shows nothing.
    if (const QString error = writeWholeFile(path, bytes); !error.isEmpty())
        prompts_.error(error);
}

} // namespace quarvel
