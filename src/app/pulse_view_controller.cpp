// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pulse_view_controller.h"

#include "app/status_line.h"
#include "app/window_state.h"
#include "app/zoom_controller.h"
#include "base/clock.h"
#include "detector/acquisition.h"
#include "detector/connection.h"
#include "detector/protocol.h"
#include "detector/pulse_view.h"
#include "display/chart_view.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace quarvel {

namespace {

// Set on every successful poll of the pulse view.
const QString PulseStatus = QStringLiteral("Traces of incoming pulses");

} // namespace

PulseViewController::PulseViewController(Clock& clock, DetectorConnection& connection,
                                         Acquisition& acquisition, const CurveStore& store,
                                         const EnergyCalibration& calibration, ChartView& chart,
                                         ToolFlags& flags, ZoomHistory& pulseHistory,
                                         ZoomController& zoom, QTimer& updateTimer,
                                         PulseViewWidgets widgets, StatusLine& status)
    : clock_(clock), connection_(connection), acquisition_(acquisition), store_(store),
      calibration_(calibration), chart_(chart), flags_(flags), pulseHistory_(pulseHistory),
      zoom_(zoom), updateTimer_(updateTimer), widgets_(std::move(widgets)), status_(status)
{
}

// While a tool waits or no measurement runs, the pulse button's press is undone rather than acted
// on.
void PulseViewController::sbOscilloscopeClick()
{
    // The menu item reaches here while no measurement runs, when the buttons
    // are disabled; there are no traces to show then.
    if (!flags_.toolsIdle || !acquisition_.running()) {
        // The checked state goes back to the spectrum button and its menu item; the view itself
        // never changed.
        if (flags_.spectrumView) {
            widgets_.spectrumButton.setChecked(true);
            widgets_.spectrumItem.setChecked(true);
        }
        return;
    }
    // Acts only when the pulse button ended up checked and the spectrum view is still shown, so a
    // repeated click in the pulse view does nothing.
    if (!widgets_.pulseButton.isChecked() || !flags_.spectrumView)
        return;
    enter();
}

void PulseViewController::sbSpectrumClick()
{
    // Mirrors sbOscilloscopeClick: while a tool waits, the pulse button stays checked in the pulse
    // view.
    if (!flags_.toolsIdle) {
        if (!flags_.spectrumView) {
            widgets_.pulseButton.setChecked(true);
            widgets_.pulseItem.setChecked(true);
        }
        return;
    }
    if (!widgets_.spectrumButton.isChecked() || flags_.spectrumView)
        return;
    leave();
}

void PulseViewController::returnToSpectrumView()
{
    // Unlike sbSpectrumClick, this does not look at toolsIdle.
    widgets_.spectrumButton.setChecked(true);
    if (!flags_.spectrumView)
        leave();
}

void PulseViewController::sbFreezeClick()
{
    // The poll looks at the button; a released button shows the next trace.
}

void PulseViewController::setViewButtons(bool spectrum)
{
    (spectrum ? widgets_.spectrumItem : widgets_.pulseItem).setChecked(true);
    for (QToolButton* b : widgets_.spectrumOnly)
        b->setEnabled(spectrum);
}

// Works out how channels map to chart pixels, then derives the voltage top of the pulse view from
// the right edge of the x axis.
void PulseViewController::measureSpectrumScale()
{
    ChartView& c = chart_;
    const CurveStore& store = store_;
    const int active = store.activeCurve;
    // The layout of the axes must be the one on screen.
    c.repaintNow();
    if (active >= 0 && active < store.count() && store.curve(active).x.size() >= 2) {
        c.captureChannelPixelMapping(active);
    } else {
        const EnergyCalibration& cal = calibration_;
        c.channelZeroPixel = static_cast<int>(std::lround(c.xAxis->coordToPixel(0.0)));
        c.pixelsPerChannel =
            c.xAxis->coordToPixel((cal.E2 - cal.E1) / (cal.n2 - cal.n1)) - c.channelZeroPixel;
    }
    topVoltage_ = PulseTopVoltage(c.xAxis->coordToPixel(c.xAxis->range().upper), c.channelZeroPixel,
                                  c.pixelsPerChannel, store.chanNum);
}

// The order matters: the flag and buttons change first, then the detector is switched. The scale
// is measured while the spectrum axes are still shown, and only then are the curves parked and the
// view switched.
void PulseViewController::enter()
{
    flags_.spectrumView = false;
    setViewButtons(false);

    Acquisition& acq = acquisition_;
    DetectorConnection& link = connection_;
    // Switching the detector's mode, then purging its receive side and clearing rxBuffer, keeps
    // leftover spectrum bytes from being read as a trace.
    if (connection_.detectorConnected()) {
        SendCommand(link.driver(), link.deviceHandle(), cmd::SelectPulseMode);
        link.driver().purge(link.deviceHandle(), FtPurgeRx);
        acq.rxBuffer.clear();
    }

    measureSpectrumScale();

    ChartView& c = chart_;
    c.setCurvesParked(true);
    // The series gets PulseSamples points at fixed times with zero values; polls only overwrite
    // the values. Adaptive sampling is off so every sample is drawn, and the data is passed as
    // already sorted.
    pulseSeries_ = new QCPGraph(c.xAxis, c.yAxis);
    pulseSeries_->setPen(QPen(Qt::black, 2));
    pulseSeries_->setAdaptiveSampling(false);
    const std::array<double, PulseSamples> times = PulseSampleTimes();
    QVector<QCPGraphData> points(PulseSamples);
    for (int i = 0; i < PulseSamples; ++i)
        points[i] = QCPGraphData(times[static_cast<std::size_t>(i)], 0.0);
    pulseSeries_->data()->set(points, true);

    // The pulse zoom history is filled from the voltage top just measured, and slot 0 is applied
    // once the pulse view is set.
    pulseHistory_.fill(PulseViewRanges(topVoltage_));
    c.setView(ChartViewKind::Pulse);
    zoom_.ApplyZoomSlot0();

    widgets_.freezePanel.raise();
    widgets_.infoPanel.hide();
    updateTimer_.setInterval(PulseViewIntervalMs);
    status_.setText(0, {});
}

// Undoes enter in mirrored order: the detector returns to spectrum mode, its receive side is
// purged and rxBuffer cleared, and the trace series is removed.
void PulseViewController::leave()
{
    flags_.spectrumView = true;
    setViewButtons(true);

    Acquisition& acq = acquisition_;
    DetectorConnection& link = connection_;
    if (connection_.detectorConnected()) {
        SendSelectSpectrumMode(link.driver(), link.deviceHandle(), clock_);
        link.driver().purge(link.deviceHandle(), FtPurgeRx);
        acq.rxBuffer.clear();
    }

    ChartView& c = chart_;
    if (pulseSeries_) {
        c.removePlottable(pulseSeries_);
        // Nulled so that pulseSeries() and tmUpdateTimer stop using the removed graph.
        pulseSeries_ = nullptr;
    }
    c.setCurvesParked(false);
    c.setView(ChartViewKind::Spectrum);
    // Releasing the freeze means the next entry starts with live traces.
    widgets_.freezeButton.setChecked(false);
    widgets_.freezePanel.stackUnder(&chart_);
    zoom_.ApplyZoomSlot0();
    updateTimer_.setInterval(SpectrumViewIntervalMs);
    status_.setText(0, {});
    // The measured time stood still while the traces were shown.
    acq.restartPollSpan();
}

// The poll reads through the shared rxBuffer. A lost link returns before anything is touched;
// lastDataTick advances only when `received` exceeds 1.
bool PulseViewController::tmUpdateTimer()
{
    Acquisition& acq = acquisition_;
    DetectorConnection& link = connection_;
    const PulsePoll poll = ReadPulsePoll(link.driver(), link.deviceHandle(), acq.rxBuffer);
    if (poll.linkLost)
        return false;
    if (poll.received > 1)
        acq.lastDataTick = clock_.tickCount();
    if (poll.traceFound && pulseSeries_) {
        // While frozen, the old values stay but the chart is still repainted. Extra millivolt
        // values past the end of the series are dropped, and a shorter trace leaves the tail from
        // the previous one.
        if (!widgets_.freezeButton.isChecked()) {
            auto it = pulseSeries_->data()->begin();
            for (double mv : poll.millivolts) {
                if (it == pulseSeries_->data()->end())
                    break;
                (it++)->value = mv;
            }
        }
        chart_.repaintChart();
    }
    status_.setText(0, PulseStatus);
    return true;
}

} // namespace quarvel
