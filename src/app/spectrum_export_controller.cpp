// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/spectrum_export_controller.h"

#include "app/file_commands.h"
#include "app/mca_main.h"
#include "base/prompts.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_export.h"

#include <QToolButton>

namespace quarvel {

SpectrumExportController::SpectrumExportController(TForm1& form, Prompts& prompts)
    : form_(form), prompts_(prompts)
{
}

void SpectrumExportController::mnExportSpectrumClick()
{
    if (!form_.toolsIdle)
        return;
    // The file takes the counts as they are when it is written.
    if (!form_.spectrumView) {
        form_.sbSpectrum->setChecked(true);
        form_.sbSpectrumClick();
    }
    form_.EndMeasurement();
    const CurveStore& store = form_.store();
    if (!store.HasRealCurves()) {
        prompts_.message(FileCommands::NoDataMessage);
        return;
    }
    const QString chosen =
        prompts_.saveFileName(ExportSpectrumTitle, {}, exportFilters().join(QStringLiteral(";;")));
    if (chosen.isEmpty())
        return;
    const QString path = exportFileName(chosen);
    QByteArray bytes;
    if (exportFormatOf(path) == ExportFormat::Csv) {
        bytes = spectrumCsv(store, form_.calibration());
    } else {
        int curve = curveForExport(store);
        if (store.count() > 1) {
            QStringList titles;
            for (int i = 0; i < store.count(); ++i)
                titles << store.title(i);
            curve = prompts_.choice(ChooseSpectrumText, ExportSpectrumTitle, titles,
                                    std::max(store.activeCurve, 0));
            if (curve < 0 || curve >= store.count())
                return;
        }
        bytes = spectrumSpe(store, form_.calibration(), curve);
    }
    if (const QString error = writeWholeFile(path, bytes); !error.isEmpty())
        prompts_.error(error);
}

} // namespace quarvel
