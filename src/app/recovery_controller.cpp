// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recovery_controller.h"

#include "app/file_commands.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "detector/acquisition.h"
#include "display/chart_view.h"
#include "spectra/curve_store.h"
#include "spectra/spectrum_open.h"

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace quarvel {

// The recovery store is built from `folder`. Nothing touches the disk until FormShow.
RecoveryController::RecoveryController(QMainWindow& window, FileCommands& files,
                                       CurvesFile& curvesFile, CurveStore& curves,
                                       const EnergyCalibration& calibration,
                                       const Settings& settings, const ChartView& chart,
                                       const Acquisition& acquisition, Prompts& prompts,
                                       QString folder)
    : window_(window), files_(files), curvesFile_(curvesFile), curves_(curves),
      calibration_(calibration), settings_(settings), chart_(chart), acquisition_(acquisition),
      prompts_(prompts), store_(std::move(folder))
{
}

RecoveryController::~RecoveryController() = default;

// Returns true only when a found recovery file was restored. A second call while active() holds
// changes nothing.
bool RecoveryController::FormShow()
{
    // The lock first: a file found without it belongs to a program that is
    // still measuring into it.
    if (active())
        return false;
    if (!store_.acquire()) {
        showNote(RecoveryNotOwnedNote);
        return false;
    }
    // The writer's callback is posted as a queued call on `newsContext_`, so showWriteOutcome runs
    // in that object's thread and never inside the callback itself.
    writer_ = std::make_unique<RecoveryWriter>(store_, [this] {
        QMetaObject::invokeMethod(&newsContext_, [this] { showWriteOutcome(); },
                                  Qt::QueuedConnection);
    });
    // HeartbeatSec is in seconds and the timer takes milliseconds. Each tick refreshes the lock
    // while this program holds it.
    heartbeat_.setInterval(RecoveryStore::HeartbeatSec * 1000);
    QObject::connect(&heartbeat_, &QTimer::timeout, &newsContext_,
                     [this] { store_.refreshLock(); });
    heartbeat_.start();
    // With no file to recover, the writer and heartbeat still run, so the new session is
    // protected.
    if (!store_.hasFile())
        return false;

    const QString path = store_.filePath();
    const QDateTime written = QFileInfo(path).lastModified();
    const SpectrumReadResult read = loadSpectrumFile(path);
    // An unreadable file is moved aside with its modification time rather than offered.
    if (!read.ok()) {
        store_.moveAside(written);
        return false;
    }
    QStringList titles;
    for (const SpectrumCurveRecord& curve : read.document->curves)
        titles << curve.title;
    // Any answer but Yes also moves the file aside, so it is not offered again from this place.
    if (prompts_.question(recoveryQuestion(written, titles), WarningTitle,
                          QuestionButtons::YesNo) != Answer::Yes) {
        store_.moveAside(written);
        return false;
    }
    restore(path);
    return true;
}

void RecoveryController::restore(const QString& path)
{
    // When opening fails, the file state is left as it was.
    if (!files_.openPath(path))
        return;
    // The curves are not in any file of the user's yet.
    curvesFile_.saveFileName.clear();
    curvesFile_.mergedOpen = false;
    // Marked as changed, with no save name and not merged, so the restored curves count as
    // unsaved.
    curves_.dataChanged = true;
    window_.setWindowTitle(WindowCaption);
}

void RecoveryController::measurementStarted(int elapsedSec)
{
    schedule_.measurementStarted(elapsedSec);
}

void RecoveryController::afterPoll(int elapsedSec)
{
    // Writes only when the schedule, fed with the elapsed seconds, says a write is due.
    if (active() && schedule_.duePoll(elapsedSec))
        writeNow();
}

void RecoveryController::measurementEnded()
{
    // A last write so that the recovery file holds the measurement's final state.
    if (active())
        writeNow();
}

void RecoveryController::showWriteOutcome()
{
    // Posted calls can arrive when no writer exists. health_ decides whether an outcome deserves a
    // note; none keeps the current note.
    if (!writer_)
        return;
    if (const std::optional<QString> outcome = writer_->takeResult())
        if (const std::optional<QString> note = health_.written(*outcome))
            showNote(*note);
}

void RecoveryController::showNote(const QString& text)
{
    // The label is created on the first note, parented to the window and added permanently to the
    // status bar; later notes reuse it. The tooltip shows text the bar may cut off.
    if (!note_) {
        note_ = new QLabel(&window_);
        note_->setObjectName(QStringLiteral("lbRecovery"));
        window_.statusBar()->addPermanentWidget(note_);
    }
    note_->setText(text);
    note_->setToolTip(text);
}

QString RecoveryController::noteText() const
{
    // Empty while no note has been shown.
    return note_ ? note_->text() : QString();
}

// Callers reach this only while active(), so `writer_` is set. The axes are taken from the chart
// so a restored file shows the same ranges.
void RecoveryController::writeNow()
{
    const ChartView& chart = chart_;
    const FileAxes axes{chart.xAxis->range().lower, chart.xAxis->range().upper,
                        chart.yAxis->range().lower, chart.yAxis->range().upper,
                        chart.leftLogarithmic()};
    // Only the copy of the curves happens here; the text and the disk are
    // the worker's, so a slow disk never holds up a poll.
    SpectrumDocument document = documentFromStore(curves_, calibration_, settings_, axes);
    // The running curve's slot gets its time only when the measurement ends;
    // a restored curve must be able to go on from where it was.
    const int active = curves_.activeCurve;
    // Guards the active index against the document's curve count. The time is written in whole
    // seconds, as `elapsedSec` holds it.
    if (acquisition_.running() && active >= 0 && active < static_cast<int>(document.curves.size()))
        document.curves[static_cast<std::size_t>(active)].slotTexts[0] =
            QString::number(acquisition_.elapsedSec);
    writer_->submit(std::move(document));
    // The schedule is told at submission, before the worker has written anything.
    schedule_.written();
}

void RecoveryController::waitForWrites()
{
    // Blocks until the worker has finished every submitted document.
    if (writer_)
        writer_->waitIdle();
}

void RecoveryController::normalEnd()
{
    if (!active())
        return;
    // Waiting first means a write still in progress cannot put the file back after it is removed.
    writer_->waitIdle();
    store_.remove();
}

} // namespace quarvel
