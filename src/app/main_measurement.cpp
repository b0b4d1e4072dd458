// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Starting, running and stopping a measurement: the window's side of the
// acquisition. The counting itself is done by Acquisition.
#include "app/mca_main.h"

#include "app/glyphs.h"
#include "app/long_term_controller.h"
#include "app/pulse_view_controller.h"
#include "app/recovery_controller.h"
#include "app/undo_controller.h"
#include "app/zoom_controller.h"
#include "base/number_format.h"
#include "base/prompts.h"
#include "detector/acquisition.h"
#include "detector/connection.h"
#include "detector/link_messages.h"
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "spectra/curve_store.h"
#include "spectra/measurement_notes.h"
#include "values/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace quarvel {

namespace {

// The number a slot holds, or 0 when the text is not an integer.
int slotNumber(const CurveStore& store, int curve, int slot, bool* ok = nullptr)
{
    const std::optional<int> value = integerIn(store.slot(curve, slot));
    if (ok)
        *ok = value.has_value();
    return value.value_or(0);
}

} // namespace

void TForm1::sbStartClick()
{
    if (!flags_.toolsIdle) {
        const QSignalBlocker block(sbStart_);
        sbStart_->setChecked(!sbStart_->isChecked());
        return;
    }
    if (sbStart_->isChecked())
        startMeasurement();
    else
        stopMeasurement();
}

void TForm1::startMeasurement()
{
    undo_->measurementStarted();
    tmConnect_.stop();
    CurveStore& store = *store_;
    int elapsed = 0;
    int preset = 0;
    const int active = store.activeCurve;
    if (active >= 0) {
        preset = slotNumber(store, active, TFull);
        elapsed = slotNumber(store, active, TElapsed);
    }

    bool resume = false;
    if (elapsed < preset) {
        resume = prompts_.question(QStringLiteral("Should measurement of ") + store.title(active) +
                                       QStringLiteral(" be continued? ") +
                                       QStringLiteral("You can choose \"No\" to create a new "
                                                      "spectrum."),
                                   InfoTitle) == Answer::Yes;
    }
    if (resume) {
        acquisition_->elapsedSec = elapsed;
    } else {
        acquisition_->elapsedSec = 0;
        if (store.NewMeasuredSpectrum() < 0) {
            // The table is full; the store has said so.
            EndMeasurement();
            return;
        }
        FormProp()->setElapsedText(QStringLiteral("0"));
        setStatusText(0, {});
    }

    if (!(settings_->DirectStart && settings_->TFull_Default > 0)) {
        store.propCurve = store.activeCurve;
        FormProp()->setStartMode(true);
        FormProp()->showModal();
        // The curve may have been deleted in the dialog; then there is nothing
        // to count into.
        if (store.activeCurve < 0 || !store.HasRealCurves()) {
            EndMeasurement();
            return;
        }
    }
    BeginMeasurement();
}

void TForm1::stopMeasurement()
{
    pulseView_->returnToSpectrumView();
    EndMeasurement();
}

void TForm1::endMeasurementInSpectrumView()
{
    if (!flags_.spectrumView) {
        sbSpectrum_->setChecked(true);
        sbSpectrumClick();
    }
    EndMeasurement();
}

void TForm1::BeginMeasurement()
{
    for (QToolButton* b : {sbFit_, sbMath_, sbIntegral_, sbDistance_, sbBLine_})
        b->setEnabled(false);
    tmDraw_.setInterval(200);
    sbSpectrum_->setEnabled(true);
    sbOscilloscope_->setEnabled(true);

    // An open handle is not enough: after a failed firmware update the
    // device stays open but is not started, and what it holds cannot be
    // trusted to measure.
    if (!connection_->detectorConnected() || !connection_->hasDevice() ||
        !acquisition_->Begin(connection_->driver(), connection_->deviceHandle())) {
        const bool seriesEnded = longTerm_->linkLost();
        prompts_.message(linkMessage(LinkError::E13) +
                         (seriesEnded ? LongTermSeries::StoppedNote() : QString()));
        sbStart_->setChecked(false);
        EndMeasurement();
        return;
    }
    tmUpdate_.start();
    glyphPhase_ = 1;
    recovery_->measurementStarted(acquisition_->elapsedSec);
}

void TForm1::EndMeasurement()
{
    for (QToolButton* b : {sbFit_, sbMath_, sbIntegral_, sbDistance_, sbBLine_})
        b->setEnabled(true);
    tmDraw_.setInterval(50);
    sbSpectrum_->setEnabled(false);
    sbOscilloscope_->setEnabled(false);
    if (sbStart_->isChecked())
        sbStart_->setChecked(false);
    if (acquisition_->running()) {
        tmUpdate_.stop();
        acquisition_->End();
        recovery_->measurementEnded();
    }
    // However the measurement ended (its preset, F9, Settings, a lost link),
    // the button shows the idle picture.
    sbStart_->setIcon(makeGlyph(Glyph::Start));
    tmConnect_.start();
    pnInfo_->hide();
}

void TForm1::showWarning(const QString& text)
{
    infoColor_ = infoColor_ == QColor(Qt::red) ? QColor(Qt::yellow) : QColor(Qt::red);
    QPalette pal = pnInfo_->palette();
    pal.setColor(QPalette::WindowText, infoColor_);
    pnInfo_->setPalette(pal);
    pnInfo_->setText(text);
    pnInfo_->show();
    pnInfo_->raise();
}

void TForm1::tmUpdateTimer()
{
    if (!acquisition_->running())
        return;
    CurveStore& store = *store_;
    Acquisition& acq = *acquisition_;
    const int interval = tmUpdate_.interval();

    const auto animateStart = [this] {
        if (sbStart_->isChecked())
            sbStart_->setIcon(startGlyphs_[static_cast<std::size_t>(glyphPhase_ % 8)]);
        glyphPhase_ = glyphPhase_ >= 255 ? 0 : glyphPhase_ + 1;
    };

    Acquisition::Poll poll;
    if (flags_.spectrumView) {
        poll = acq.readAndSort(connection_->driver(), connection_->deviceHandle(),
                               settings_->EfficiencyCorr);
    } else if (pulseView_->tmUpdateTimer()) {
        animateStart();
        return;
    } else {
        poll.linkLost = true;
    }
    if (poll.linkLost) {
        // Ended directly: the button's handler ignores presses while a chart
        // tool waits for clicks, and a lost link must end the measurement
        // whatever the user is doing on the chart. The failed poll brought no
        // data, so its span is not measured time, and the measurement did not
        // reach its preset: the curve keeps the time its counts were taken in,
        // and a series does not count it.
        sbStart_->setChecked(false);
        stopMeasurement(); // writes the recovery file before the box waits for a click
        const bool seriesEnded = longTerm_->linkLost();
        prompts_.message(linkLostMessage() +
                         (seriesEnded ? LongTermSeries::StoppedNote() : QString()));
        return;
    }

    // The time first: the overload test is judged over the span of this poll.
    const bool repaint = acq.advanceTime();
    const DetectorWarning warning = acq.warningFor(poll.tally, interval);
    if (warning == DetectorWarning::None)
        pnInfo_->hide();
    else
        showWarning(Acquisition::warningText(warning));
    if (repaint) {
        zoom_->followCounts(store.activeCurve);
        Chart1_->repaintChart();
    }

    const int active = store.activeCurve;
    // propCurve alone does not say that the dialog is open: a closed dialog's
    // duration field is stale.
    const bool dialogOnActive = active >= 0 && FormProp_.built() && FormProp_->isOpenOn(active);
    if (dialogOnActive) {
        FormProp_->setElapsedText(QString::number(acq.elapsedSec));
        FormProp_->setLiveTimeText(curveTimesText(
            runningCurveTimes(store, active, acq.elapsedSec, double(acq.totalDeadTime) / 1e6)));
    }

    int preset = settings_->TFull_Default;
    bool valid = false;
    if (dialogOnActive) {
        if (const std::optional<int> typed = integerIn(FormProp_->durationText()))
            preset = *typed;
        else
            FormProp_->eTFull->setText(QString::number(preset));
    } else if (active >= 0) {
        preset = slotNumber(store, active, TFull, &valid);
        if (!valid) {
            preset = settings_->TFull_Default;
            store.setSlot(active, TFull, QString::number(preset));
        }
    }

    const QString name = active >= 0 ? store.title(active) : QString();
    setStatusText(0, acq.finishPoll(name, preset, poll.tally));

    if (acq.presetReached(preset)) {
        // The curve is finished before the measurement ends, so that the
        // recovery file written at its end holds the note and the duration.
        const QString note = acq.deadTimeNote();
        if (active >= 0 && active < store.count()) {
            store.setSlot(active, Comment, store.slot(active, Comment) + QLatin1Char(' ') + note);
            store.setSlot(active, TFull, QString::number(acq.elapsedSec));
        }
        EndMeasurement();
        if (dialogOnActive) {
            FormProp_->mComment->appendPlainText(note);
            FormProp_->eTFull->setText(QString::number(acq.elapsedSec));
        }
        Chart1_->repaintChart();
        longTerm_->measurementCompleted();
    }
    recovery_->afterPoll(acq.elapsedSec);

    animateStart();
}

void TForm1::sbResetSpectrumClick()
{
    if (!sbStart_->isChecked() || !flags_.toolsIdle || !flags_.spectrumView ||
        !acquisition_->running())
        return;
    acquisition_->resetSpectrum();
    Chart1_->repaintChart();
}

} // namespace quarvel
