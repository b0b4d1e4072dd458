// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/report_controller.h"

#include "app/peaks_controller.h"
#include "app/status_line.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "display/chart_view.h"
#include "report/report_content.h"
#include "report/report_pdf.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_export.h"

#include <QDir>
#include <QFileInfo>

namespace quarvel {

// While a chart tool is busy, the menu item does nothing and shows no message.
void ReportController::mnReportClick()
{
    if (!flags_.toolsIdle)
        return;
    const CurveStore& store = store_;
    const int curve = store.activeCurve;
    // Only the active curve is reported on, so a store without real curves or an activeCurve
    // outside 0..count()-1 (for example -1) gets the message instead of the dialog.
    if (!store.HasRealCurves() || curve < 0 || curve >= store.count()) {
        prompts_.message(NoCurveMessage);
        return;
    }
    QString path = prompts_.saveFileName(Title, folder, Filter);
    if (path.isEmpty())
        return;
    // Only a name typed without an extension gets ".pdf" (for example "run7" becomes "run7.pdf",
    // while "run7.txt" stays as typed). Because the name changed after the dialog closed, the
    // replace question is asked here.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
        if (QFileInfo::exists(path) &&
            prompts_.question(replaceFileQuestion(path), WarningTitle) != Answer::Yes)
            return;
    }
    // This is remembered before the write, so the next dialog opens in this folder even if writing
    // fails.
    folder = QFileInfo(path).absolutePath();
    // The peaks the user searched for, with the significance chosen; a curve
    // not searched yet is searched as Find Peaks would.
    const PeaksController& peaks = peaks_;
    // Stored findings are reused only when they belong to this same curve index. Otherwise the
    // curve is searched afresh with the current significance, and the result is not kept, because
    // peaks is const here.
    const PeakFindings findings =
        peaks.searchedCurve() == curve
            ? *peaks.findings()
            : findPeaks(store, curve,
                        peakSearchOptions(calibration_, settings_, peaks.significance));
    const ReportContent content = reportContent(store, curve, calibration_, settings_, findings);
    // The chart is drawn first, so the PDF gets the chart as it is now.
    chart_.repaintNow();
    if (const QString error = writeReportPdf(path, content, chart_); !error.isEmpty()) {
        prompts_.error(error);
        return;
    }
    status_.setText(0, QStringLiteral("Report written to ") + QDir::toNativeSeparators(path));
}

} // namespace quarvel
