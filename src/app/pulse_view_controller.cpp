// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pulse_view_controller.h"

#include "app/mca_main.h"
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
#include <QToolButton>

#include <cmath>

namespace quarvel {

namespace {

const QString PulseStatus = QStringLiteral("Traces of incoming pulses");

} // namespace

PulseViewController::PulseViewController(TForm1& form, Clock& clock) : form_(form), clock_(clock)
{
}

void PulseViewController::sbOscilloscopeClick()
{
    // The menu item reaches here while no measurement runs, when the buttons
    // are disabled; there are no traces to show then.
    if (!form_.flags().toolsIdle || !form_.measuring()) {
        if (form_.flags().spectrumView) {
            form_.sbSpectrum->setChecked(true);
            form_.mnSpectrum->setChecked(true);
        }
        return;
    }
    if (!form_.sbOscilloscope->isChecked() || !form_.flags().spectrumView)
        return;
    enter();
}

void PulseViewController::sbSpectrumClick()
{
    if (!form_.flags().toolsIdle) {
        if (!form_.flags().spectrumView) {
            form_.sbOscilloscope->setChecked(true);
            form_.mnOsc->setChecked(true);
        }
        return;
    }
    if (!form_.sbSpectrum->isChecked() || form_.flags().spectrumView)
        return;
    leave();
}

void PulseViewController::returnToSpectrumView()
{
    form_.sbSpectrum->setChecked(true);
    if (!form_.flags().spectrumView)
        leave();
}

void PulseViewController::sbFreezeClick()
{
    // The poll looks at the button; a released button shows the next trace.
}

void PulseViewController::setViewButtons(bool spectrum)
{
    (spectrum ? form_.mnSpectrum : form_.mnOsc)->setChecked(true);
    for (QToolButton* b : {form_.sbE, form_.sbN, form_.sbTM, form_.sbResetSpectrum})
        b->setEnabled(spectrum);
}

void PulseViewController::measureSpectrumScale()
{
    ChartView& c = *form_.Chart1;
    const CurveStore& store = form_.store();
    const int active = store.activeCurve;
    // The layout of the axes must be the one on screen.
    c.repaintNow();
    if (active >= 0 && active < store.count() && store.curve(active).x.size() >= 2) {
        c.captureChannelPixelMapping(active);
    } else {
        const EnergyCalibration& cal = form_.calibration();
        c.channelZeroPixel = static_cast<int>(std::lround(c.xAxis->coordToPixel(0.0)));
        c.pixelsPerChannel =
            c.xAxis->coordToPixel((cal.E2 - cal.E1) / (cal.n2 - cal.n1)) - c.channelZeroPixel;
    }
    topVoltage_ = PulseTopVoltage(c.xAxis->coordToPixel(c.xAxis->range().upper), c.channelZeroPixel,
                                  c.pixelsPerChannel, store.chanNum);
}

void PulseViewController::enter()
{
    form_.flags().spectrumView = false;
    setViewButtons(false);

    Acquisition& acq = form_.acquisition();
    DetectorConnection& link = form_.connection();
    if (form_.detectorConnected()) {
        SendCommand(link.driver(), link.deviceHandle(), cmd::SelectPulseMode);
        link.driver().purge(link.deviceHandle(), FtPurgeRx);
        acq.rxBuffer.clear();
    }

    measureSpectrumScale();

    ChartView& c = *form_.Chart1;
    c.setCurvesParked(true);
    pulseSeries_ = new QCPGraph(c.xAxis, c.yAxis);
    pulseSeries_->setPen(QPen(Qt::black, 2));
    pulseSeries_->setAdaptiveSampling(false);
    const std::array<double, PulseSamples> times = PulseSampleTimes();
    QVector<QCPGraphData> points(PulseSamples);
    for (int i = 0; i < PulseSamples; ++i)
        points[i] = QCPGraphData(times[static_cast<std::size_t>(i)], 0.0);
    pulseSeries_->data()->set(points, true);

    form_.pulseZoomHistory().fill(PulseViewRanges(topVoltage_));
    c.setView(ChartViewKind::Pulse);
    form_.zoomControl().ApplyZoomSlot0();

    form_.pnFreeze->raise();
    form_.pnInfo->hide();
    form_.tmUpdate.setInterval(PulseViewIntervalMs);
    form_.setStatusText(0, {});
}

void PulseViewController::leave()
{
    form_.flags().spectrumView = true;
    setViewButtons(true);

    Acquisition& acq = form_.acquisition();
    DetectorConnection& link = form_.connection();
    if (form_.detectorConnected()) {
        SendSelectSpectrumMode(link.driver(), link.deviceHandle(), clock_);
        link.driver().purge(link.deviceHandle(), FtPurgeRx);
        acq.rxBuffer.clear();
    }

    ChartView& c = *form_.Chart1;
    if (pulseSeries_) {
        c.removePlottable(pulseSeries_);
        pulseSeries_ = nullptr;
    }
    c.setCurvesParked(false);
    c.setView(ChartViewKind::Spectrum);
    form_.sbFreeze->setChecked(false);
    form_.pnFreeze->stackUnder(form_.Chart1);
    form_.zoomControl().ApplyZoomSlot0();
    form_.tmUpdate.setInterval(SpectrumViewIntervalMs);
    form_.setStatusText(0, {});
    // The measured time stood still while the traces were shown.
    acq.restartPollSpan();
}

bool PulseViewController::tmUpdateTimer()
{
    Acquisition& acq = form_.acquisition();
    DetectorConnection& link = form_.connection();
    const PulsePoll poll = ReadPulsePoll(link.driver(), link.deviceHandle(), acq.rxBuffer);
    if (poll.linkLost)
        return false;
    if (poll.received > 1)
        acq.lastDataTick = clock_.tickCount();
    if (poll.traceFound && pulseSeries_) {
        if (!form_.sbFreeze->isChecked()) {
            auto it = pulseSeries_->data()->begin();
            for (double mv : poll.millivolts) {
                if (it == pulseSeries_->data()->end())
                    break;
                (it++)->value = mv;
            }
        }
        form_.Chart1->repaintChart();
    }
    form_.setStatusText(0, PulseStatus);
    return true;
}

} // namespace quarvel
