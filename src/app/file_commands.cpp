// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_commands.h"

#include "app/mca_main.h"
#include "app/undo_controller.h"
#include "base/prompts.h"
#include "display/chart_view.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_open.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFileInfo>
#include <QToolButton>

namespace quarvel {

namespace {

// The caption after the curves were replaced by those of a file of another
// channel count: one blank less, so that the file name follows without ", ".
const QString ReplacedCaption = QStringLiteral("Quarvel    ");

} // namespace

void FileCommands::stopMeasurement()
{
    if (!form_.flags().spectrumView) {
        form_.sbSpectrum->setChecked(true);
        form_.sbSpectrumClick();
    }
    form_.EndMeasurement();
}

FileAxes FileCommands::currentAxes() const
{
    const ChartView& chart = *form_.Chart1;
    return {chart.xAxis->range().lower, chart.xAxis->range().upper, chart.yAxis->range().lower,
            chart.yAxis->range().upper, chart.leftLogarithmic()};
}

bool FileCommands::save(bool askName)
{
    if (!form_.flags().toolsIdle)
        return false;
    CurveStore& store = form_.store();
    if (!store.HasRealCurves()) {
        prompts_.message(NoDataMessage);
        return false;
    }
    stopMeasurement();
    if (store.fitTempShown)
        store.DropFitComponents();

    QString path = form_.curvesFile().saveFileName;
    if (askName || path.isEmpty() || form_.curvesFile().mergedOpen) {
        path = prompts_.saveFileName(QStringLiteral("Save as"), folder, SaveFilter);
        if (path.isEmpty()) {
            form_.Chart1->repaintChart();
            return false;
        }
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".mca");
    }

    const SpectrumDocument document =
        documentFromStore(store, form_.calibration(), form_.settings(), currentAxes());
    const QString error = saveSpectrumFile(path, document);
    if (!error.isEmpty()) {
        // The previous file stays as it was and the curves stay unsaved.
        prompts_.error(error);
        form_.Chart1->repaintChart();
        return false;
    }
    form_.curvesFile().saveFileName = path;
    form_.setWindowTitle(WindowCaption + QFileInfo(path).fileName());
    store.markSaved();
    form_.curvesFile().mergedOpen = false;
    form_.Chart1->repaintChart();
    if (fileUsed)
        fileUsed(path);
    return true;
}

bool FileCommands::saveBeforeDiscarding()
{
    save(false);
    return !form_.store().dataChanged || !form_.store().HasRealCurves();
}

bool FileCommands::open(const QString& chosen, bool keepExisting)
{
    if (!form_.flags().toolsIdle)
        return false;
    stopMeasurement();
    CurveStore& store = form_.store();
    if (!keepExisting && store.dataChanged && store.HasRealCurves() &&
        prompts_.question(QStringLiteral("Do you want to save existing data?"), WarningTitle) ==
            Answer::Yes &&
        !saveBeforeDiscarding())
        return false;
    const QString path =
        chosen.isEmpty() ? prompts_.openFileName(QStringLiteral("Open"), folder, OpenFilter) : chosen;
    if (path.isEmpty())
        return false;
    return read(path, true, keepExisting);
}

bool FileCommands::openPath(const QString& path)
{
    stopMeasurement();
    return read(path, false);
}

void FileCommands::deleteAllCurves(bool resetCounters)
{
    CurveStore& store = form_.store();
    const int counters[] = {store.fitCounter, store.nCounter, store.mathCounter, store.avCounter};
    store.clearAll(store.chanNum);
    if (!resetCounters) {
        store.fitCounter = counters[0];
        store.nCounter = counters[1];
        store.mathCounter = counters[2];
        store.avCounter = counters[3];
    }
    form_.setWindowTitle(ReplacedCaption);
}

bool FileCommands::read(const QString& path, bool askToKeep, bool keep)
{
    CurveStore& store = form_.store();
    ReadOptions options;
    options.asciiChannels = store.chanNum;
    // The whole file is read and checked before anything changes, so that a
    // broken file leaves the curves, the calibration and the settings alone.
    SpectrumReadResult result = loadSpectrumFile(path, options);
    if (!result.ok()) {
        if (result.error.kind == ReadError::Kind::CannotOpen)
            prompts_.error(result.error.detail);
        else
            showCorrupted(result.error.detail);
        return false;
    }
    SpectrumDocument& document = *result.document;

    const UndoStep step = form_.undo().step(QStringLiteral("Open ") + QFileInfo(path).fileName());
    const int existing = store.HasRealCurves() ? store.count() - store.fitCompCount : 0;
    enum class Fate { Kept, ReplacedKeepingCounters, Replaced } fate = Fate::Kept;
    if (existing > 0) {
        if (announcedChannels(document) != store.chanNum)
            fate = Fate::ReplacedKeepingCounters;
        else if (!keep && (!askToKeep || prompts_.question(
                                   QStringLiteral("Do you want to keep already existing spectra?"),
                                   WarningTitle) != Answer::Yes))
            fate = Fate::Replaced;
    }
    // Curves kept leave fewer places: a file that does not fit is a read
    // error that changes nothing, before any curve is deleted or added.
    if (fate == Fate::Kept) {
        if (const QString refused = mergeRefusal(document, store); !refused.isEmpty()) {
            showCorrupted(refused);
            return false;
        }
    }

    form_.curvesFile().mergedOpen = existing > 0 && fate == Fate::Kept;
    if (fate == Fate::ReplacedKeepingCounters) {
        deleteAllCurves(false);
    } else if (fate == Fate::Replaced) {
        deleteAllCurves(true);
        form_.setStatusText(0, {});
        form_.setStatusText(1, {});
    }

    const QStringList warnings = document.warnings;
    const OpenOutcome outcome = applySpectrumDocument(std::move(document), store,
                                                      form_.calibration(), form_.settings(),
                                                      currentAxes());
    if (!outcome.refused.isEmpty()) {
        showCorrupted(outcome.refused);
        return false;
    }
    showOpened(path, outcome);
    // Told once the curves are on screen, so that the note is read against them.
    if (!warnings.isEmpty())
        prompts_.message(warnings.join(QLatin1Char('\r')));
    if (fileUsed)
        fileUsed(path);
    return true;
}

void FileCommands::showCorrupted(const QString& detail)
{
    prompts_.message(detail.isEmpty() ? CorruptedFileMessage
                                      : CorruptedFileMessage + QLatin1Char('\r') + detail);
}

void FileCommands::showOpened(const QString& path, const OpenOutcome& outcome)
{
    ChartView& chart = *form_.Chart1;
    form_.applyGrid(form_.settings().Grid);
    if (form_.FormSet)
        form_.FormSet->showSettings();

    chart.setEnergyRepresentation(outcome.calAsE);
    form_.sbE->setChecked(outcome.calAsE);
    form_.sbN->setChecked(!outcome.calAsE);

    const FileAxes& a = outcome.axes;
    chart.setAxisAutomatic(ChartAxis::Bottom, false);
    chart.setAxisAutomatic(ChartAxis::Left, false);
    chart.setLeftLogarithmic(a.log);
    chart.xAxis->setRange(std::min(a.xmin, a.xmax), std::max(a.xmin, a.xmax));
    chart.yAxis->setRange(std::min(a.ymin, a.ymax), std::max(a.ymin, a.ymax));
    form_.zoomHistory().PushZoomHistory();
    form_.RecordAxesInSlot0();

    QString caption = form_.windowTitle();
    if (!caption.endsWith(QLatin1Char(' ')))
        caption += QStringLiteral(", ");
    form_.setWindowTitle(caption + QFileInfo(path).fileName());

    chart.repaintChart();
    if (!form_.curvesFile().mergedOpen)
        form_.curvesFile().saveFileName = QFileInfo(path).absoluteFilePath();
}

} // namespace quarvel
