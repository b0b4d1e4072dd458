// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_commands.h"

#include "app/status_line.h"
#include "app/undo_controller.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "display/chart_view.h"
#include "display/zoom_history.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_open.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QToolButton>

namespace quarvel {

namespace {

// The caption after the curves were replaced by those of a file of another
// channel count: one blank less, so that the file name follows without ", ".
const QString ReplacedCaption = QStringLiteral("Quarvel    ");

} // namespace

// The current ranges and log flag, both written into saved files and given to
// applySpectrumDocument as the state to fall back on.
FileAxes FileCommands::currentAxes() const
{
    const ChartView& chart = chart_;
    return {chart.xAxis->range().lower, chart.xAxis->range().upper, chart.yAxis->range().lower,
            chart.yAxis->range().upper, chart.leftLogarithmic()};
}

// Refused while a tool is busy or when there are no real curves. Temporary fit components are
// dropped first, so they are never written.
bool FileCommands::save(bool askName)
{
    if (!flags_.toolsIdle)
        return false;
    CurveStore& store = store_;
    if (!store.HasRealCurves()) {
        prompts_.message(NoDataMessage);
        return false;
    }
    window_.endMeasurement();
    if (store.fitTempShown)
        store.DropFitComponents();

    QString path = curvesFile_.saveFileName;
    // A name is asked when requested, when there is none yet, or after a merged open, so that
    // merged curves do not overwrite one of the files they came from.
    if (askName || path.isEmpty() || curvesFile_.mergedOpen) {
        path = prompts_.saveFileName(QStringLiteral("Save as"), folder, SaveFilter);
        if (path.isEmpty()) {
            chart_.repaintChart();
            return false;
        }
        // An extension is added only when there is none: "run1" becomes "run1.mca", while
        // "run1.txt" stays as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".mca");
    }

    const SpectrumDocument document =
        documentFromStore(store, calibration_, settings_, currentAxes(), StoreCounts::Lent);
    const QString error = saveSpectrumFile(path, document);
    if (!error.isEmpty()) {
        // The previous file stays as it was and the curves stay unsaved.
        prompts_.error(error);
        chart_.repaintChart();
        return false;
    }
    // Only after a successful write: the name is remembered, the title shows it, the curves count
    // as saved, and the recent-files hook is told.
    curvesFile_.saveFileName = path;
    window_.window.setWindowTitle(WindowCaption + QFileInfo(path).fileName());
    store.markSaved();
    curvesFile_.mergedOpen = false;
    chart_.repaintChart();
    if (fileUsed)
        fileUsed(path);
    return true;
}

// True when nothing is left to lose: either the save worked or there are no real curves. A
// cancelled name dialog gives false.
bool FileCommands::saveBeforeDiscarding()
{
    save(false);
    return !store_.dataChanged || !store_.HasRealCurves();
}

bool FileCommands::open(const QString& chosen, bool keepExisting)
{
    if (!flags_.toolsIdle)
        return false;
    window_.endMeasurement();
    CurveStore& store = store_;
    // Only a Yes followed by a failed or cancelled save stops the open; a No goes on and discards
    // the changes.
    if (!keepExisting && store.dataChanged && store.HasRealCurves() &&
        prompts_.question(QStringLiteral("Do you want to save existing data?"), WarningTitle) ==
            Answer::Yes &&
        !saveBeforeDiscarding())
        return false;
    const QString path = chosen.isEmpty()
                             ? prompts_.openFileName(QStringLiteral("Open"), folder, OpenFilter)
                             : chosen;
    if (path.isEmpty())
        return false;
    return read(path, true, keepExisting);
}

// Unlike open, this skips the busy check and the save question.
bool FileCommands::openPath(const QString& path)
{
    window_.endMeasurement();
    return read(path, false);
}

// The counters are taken before clearAll and put back unless a reset is asked for, so new curve
// names go on with their numbering. The channel count stays as it was.
void FileCommands::deleteAllCurves(bool resetCounters)
{
    CurveStore& store = store_;
    const int counters[] = {store.fitCounter, store.nCounter, store.mathCounter, store.avCounter};
    store.clearAll(store.chanNum);
    if (!resetCounters) {
        store.fitCounter = counters[0];
        store.nCounter = counters[1];
        store.mathCounter = counters[2];
        store.avCounter = counters[3];
    }
    // The trailing blanks of this caption make showOpened add the file name without ", ".
    window_.window.setWindowTitle(ReplacedCaption);
}

bool FileCommands::read(const QString& path, bool askToKeep, bool keep)
{
    CurveStore& store = store_;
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

    const UndoStep step = undo_.step(QStringLiteral("Open ") + QFileInfo(path).fileName());
    // Fit components do not count: 5 curves with 2 of them fit components give 3.
    const int existing = store.HasRealCurves() ? store.count() - store.fitCompCount : 0;
    enum class Fate { Kept, ReplacedKeepingCounters, Replaced } fate = Fate::Kept;
    // A different channel count always replaces the curves, without a question. With the same
    // count the curves are kept when `keep` is set; otherwise they are kept only if the user
    // answers Yes, and openPath (askToKeep false) always replaces them.
    if (existing > 0) {
        if (announcedChannels(document) != store.chanNum)
            fate = Fate::ReplacedKeepingCounters;
        else if (!keep &&
                 (!askToKeep ||
                  prompts_.question(QStringLiteral("Do you want to keep already existing spectra?"),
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

    // True only when curves were kept and more were added, so the next save asks for a name.
    curvesFile_.mergedOpen = existing > 0 && fate == Fate::Kept;
    if (fate == Fate::ReplacedKeepingCounters) {
        deleteAllCurves(false);
    } else if (fate == Fate::Replaced) {
        deleteAllCurves(true);
        // The status fields are cleared only on a full replace.
        status_.setText(0, {});
        status_.setText(1, {});
    }

    // Copied before the document is moved into applySpectrumDocument.
    const QStringList warnings = document.warnings;
    const OpenOutcome outcome =
        applySpectrumDocument(std::move(document), store, calibration_, settings_, currentAxes());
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
    // Any detail follows the general message after a '\r'.
    prompts_.message(detail.isEmpty() ? CorruptedFileMessage
                                      : CorruptedFileMessage + QLatin1Char('\r') + detail);
}

// The energy and channel buttons follow the file. Both axes are made manual and set with their
// ends in order, so xmin 100 and xmax 10 give a range from 10 to 100; the result becomes a new
// zoom-history entry.
void FileCommands::showOpened(const QString& path, const OpenOutcome& outcome)
{
    ChartView& chart = chart_;
    window_.showSettings(true);

    chart.setEnergyRepresentation(outcome.calAsE);
    window_.energyButton.setChecked(outcome.calAsE);
    window_.channelButton.setChecked(!outcome.calAsE);

    const FileAxes& a = outcome.axes;
    chart.setAxisAutomatic(ChartAxis::Bottom, false);
    chart.setAxisAutomatic(ChartAxis::Left, false);
    chart.setLeftLogarithmic(a.log);
    chart.xAxis->setRange(std::min(a.xmin, a.xmax), std::max(a.xmin, a.xmax));
    chart.yAxis->setRange(std::min(a.ymin, a.ymax), std::max(a.ymin, a.ymax));
    history_.PushZoomHistory();
    window_.recordAxes();

    QString caption = window_.window.windowTitle();
    // After deleteAllCurves the caption ends in a blank and the name follows it directly;
    // otherwise ", " is added, so a merge lists each file opened.
    if (!caption.endsWith(QLatin1Char(' ')))
        caption += QStringLiteral(", ");
    window_.window.setWindowTitle(caption + QFileInfo(path).fileName());

    chart.repaintChart();
    // A merged open leaves the save name alone; otherwise the absolute path becomes the file that
    // Save writes to.
    if (!curvesFile_.mergedOpen)
        curvesFile_.saveFileName = QFileInfo(path).absoluteFilePath();
}

} // namespace quarvel
