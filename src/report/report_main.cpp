// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-report: the PDF writer `quarvel-cli report` starts. It draws with
// QtGui, which the other commands of quarvel-cli never load, so that they
// start as fast as a program on QtCore alone.
#include "cli/cli_prompts.h"
#include "display/chart_view.h"
#include "report/peak_marks.h"
#include "report/report_content.h"
#include "report/report_pdf.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_open.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>

using namespace quarvel;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
const QString Prefix = QStringLiteral("quarvel-cli report: ");

// The curve a report is about when none is named: the first measured one,
// else the first curve of the file.
int defaultCurve(const CurveStore& store)
{
    for (int i = 0; i < store.count(); ++i)
        if (store.title(i).startsWith(QLatin1Char('N')))
            return i;
    return 0;
}

int writeReport(const QStringList& args, QTextStream& err)
{
    // quarvel-cli has checked the command line: FILE OUT [--curve TITLE].
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QStringLiteral("--curve"))) {
        err << Prefix << "expects FILE OUT.pdf [--curve TITLE]\n";
        return ExitUsage;
    }
    const QString path = args[0];
    const QString out = args[1];
    if (QFileInfo(path).isDir()) {
        err << Prefix << QStringLiteral("cannot read %1: it is a directory\n").arg(path);
        return ExitFailed;
    }
    const SpectrumReadResult read = loadSpectrumFile(path);
    if (!read.ok()) {
        if (read.error.kind == ReadError::Kind::CannotOpen)
            err << Prefix << QStringLiteral("cannot read %1: %2\n").arg(path, read.error.detail);
        else
            err << CorruptedFileMessage << '\n' << read.error.detail << '\n';
        return ExitFailed;
    }
    cli::StreamPrompts prompts(err);
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store(prompts, settings, calibration);
    const OpenOutcome opened = applySpectrumDocument(
        *read.document, store, calibration, settings,
        FileAxes{settings.Xmin, settings.Xmax, settings.Ymin, settings.Ymax, settings.log});
    if (!store.HasRealCurves()) {
        err << Prefix << QStringLiteral("%1 holds no curve\n").arg(path);
        return ExitFailed;
    }
    int curve = defaultCurve(store);
    if (args.size() == 4) {
        curve = -1;
        for (int i = 0; i < store.count() && curve < 0; ++i)
            if (store.title(i) == args[3])
                curve = i;
        if (curve < 0) {
            err << Prefix << QStringLiteral("%1 has no curve titled '%2'\n").arg(path, args[3]);
            return ExitFailed;
        }
    }
    store.activeCurve = curve;
    calibration.calAsE = opened.calAsE;

    ChartView chart(store);
    chart.resize(1000, 560);
    chart.setEnergyRepresentation(opened.calAsE);
    // The whole curve, from the axis up to a little above its highest count.
    const Curve& c = store.curve(curve);
    if (!c.x.empty()) {
        const auto [lo, hi] = std::minmax_element(c.y.begin(), c.y.end());
        chart.xAxis->setRange(c.x.front(), c.x.back());
        chart.yAxis->setRange(std::min(0.0, *lo), std::max(1.0, *hi * 1.1));
    }
    const PeakFindings findings =
        findPeaks(store, curve, peakSearchOptions(calibration, settings));
    auto* marks = new PeakMarks(chart, store, calibration);
    marks->source = [&] { return PeakMarks::Marked{&findings, curve, -1}; };
    chart.repaintNow();
    const ReportContent content = reportContent(store, curve, calibration, settings, findings);
    if (const QString error = writeReportPdf(out, content, chart); !error.isEmpty()) {
        err << Prefix << QStringLiteral("cannot write %1: %2\n").arg(out, error);
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char* argv[])
{
    // The writer never shows a window; it must work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QTextStream err(stderr);
    const int status = writeReport(QApplication::arguments().mid(1), err);
    err.flush();
    return status;
}
