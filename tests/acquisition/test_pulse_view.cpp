// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pulse view during a measurement against the simulated detector.
#include "acquisition/window_bench.h"

#include "app/pulse_view_controller.h"
#include "app/zoom_controller.h"
#include "detector/acquisition.h"
#include "display/chart_view.h"
#include "values/calibration.h"

#include <QAction>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <vector>

using namespace quarvel;

namespace {

// Every test starts with a connected detector that is already measuring, after three polls, so the
// spectrum holds counts and time before any view switch. WindowBench supplies the form, the
// simulated detector and the manual clock.
struct PulseView : ::testing::Test, WindowBench {
    void SetUp() override
    {
        // connect asserts the link itself, so the start click below only runs against a connected
        // detector.
        connect();
        form.mnStartClick();
        ASSERT_TRUE(form.measuring());
        poll(3);
    }
    // Checks the button first and then calls its click handler, which is the state a real click
    // leaves. showSpectrum does the same for the other button.
    void showPulses()
    {
        form.sbOscilloscope()->setChecked(true);
        form.sbOscilloscopeClick();
    }
    void showSpectrum()
    {
        form.sbSpectrum()->setChecked(true);
        form.sbSpectrumClick();
    }
    // This is null while the spectrum is shown, so tests assert it before reading data from it.
    QCPGraph* trace() { return form.pulseView().pulseSeries(); }
    // Copies only the values, so traces from two polls can be compared with == and kept after the
    // series changes.
    std::vector<double> traceValues()
    {
        std::vector<double> v;
        for (const QCPGraphData& d : *trace()->data())
            v.push_back(d.value);
        return v;
    }
    ChartView& chart() { return *form.Chart1(); }
    QCPRange bottom() { return chart().xAxis->range(); }
    QCPRange left() { return chart().yAxis->range(); }
    // Qt lists siblings in children() in stacking order with later ones above, so an index past
    // the chart's means the widget lies over it. A widget that is not found gives -1 and so false.
    bool frontOfChart(QWidget* w)
    {
        const QObjectList& kids = form.Chart1()->parentWidget()->children();
        return kids.indexOf(w) > kids.indexOf(form.Chart1());
    }
};

} // namespace

TEST_F(PulseView, ShowsOneTraceOfThePulsesPerPollWhileTheSpectrumWaits)
{
    // Point index 512 of 1024 channels at the right edge: 512 x 32 amplitude
    // units of 1500/32768 mV, so the voltage axis ends at 750 mV.
    const auto& x = store().curve(active()).x;
    // The half channel past point 512 keeps that point inside the range, which sets the scale the
    // voltage axis is checked against below.
    chart().xAxis->setRange(x[0], x[0] + 512.5 * (x[1] - x[0]));
    // Both are taken before the switch so the end of the test can show that neither grows while
    // pulses are shown.
    const double counted = total();
    const int elapsed = form.acquisition().elapsedSec;

    showPulses();
    EXPECT_FALSE(form.flags().spectrumView);
    EXPECT_EQ(detector.detector().mode(), SimulatedDetector::Mode::Pulse);
    EXPECT_TRUE(form.mnOsc()->isChecked());
    EXPECT_EQ(chart().yAxis->label(), QStringLiteral("Voltage, mV"));
    EXPECT_EQ(chart().xAxis->label(), QStringLiteral("Time, microsecond"));
    EXPECT_TRUE(chart().gridShown());
    EXPECT_FALSE(chart().legend->visible());
    // The pulse view polls every 500 ms, against 1000 ms for the spectrum, and poll() advances the
    // clock by whichever interval is current.
    EXPECT_EQ(form.tmUpdate().interval(), 500);
    // The object name in the failure message tells which of the four buttons stayed enabled.
    for (QToolButton* b : {form.sbE(), form.sbN(), form.sbTM(), form.sbResetSpectrum()})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(frontOfChart(form.pnFreeze()));
    // The time axis is fixed at -400 to 800 microseconds whatever the spectrum zoom was. The
    // voltage axis follows the zoom: 750 mV on top and -150, a fifth of that, below zero.
    EXPECT_DOUBLE_EQ(bottom().lower, -400.0);
    EXPECT_DOUBLE_EQ(bottom().upper, 800.0);
    EXPECT_NEAR(left().lower, -150.0, 1e-9);
    EXPECT_NEAR(left().upper, 750.0, 1e-9);
    EXPECT_FALSE(chart().curveGraph(active())->visible());

    ASSERT_NE(trace(), nullptr);
    // The series already has its 174 time keys before any poll has delivered a trace.
    ASSERT_EQ(trace()->data()->size(), 174);
    EXPECT_DOUBLE_EQ(trace()->data()->at(173)->key, 397.9);

    poll();
    // Mn K-alpha, 5.9 keV: about 3030 of 32768 amplitude units, near 139 mV.
    const std::vector<double> first = traceValues();
    // The window of 100 to 180 mV brackets the expected 139 mV without tying the test to the
    // simulated noise.
    const double peak = *std::max_element(first.begin(), first.end());
    EXPECT_GT(peak, 100.0);
    EXPECT_LT(peak, 180.0);
    EXPECT_EQ(form.statusText(0), QStringLiteral("Traces of incoming pulses"));
    // An empty rxBuffer shows that once one trace is read, the rest of that poll's bytes are
    // discarded rather than kept for the spectrum.
    EXPECT_TRUE(form.acquisition().rxBuffer.bytes.isEmpty())
        << "what came after the trace in that poll is dropped";
    // Four more polls at 500 ms change the trace, while counts, elapsed seconds and the measuring
    // state stay as they were before the switch.
    poll(4);
    EXPECT_NE(traceValues(), first) << "each poll draws a new trace";
    EXPECT_EQ(total(), counted) << "the spectrum does not grow";
    EXPECT_EQ(form.acquisition().elapsedSec, elapsed) << "the measured time stands still";
    EXPECT_TRUE(form.measuring());
}

// While the button is checked, polls leave the trace values unchanged; unchecking it and one poll
// bring a different trace.
TEST_F(PulseView, FreezeHoldsTheTraceUntilReleased)
{
    showPulses();
    poll();
    form.sbFreeze()->setChecked(true);
    form.sbFreezeClick();
    const std::vector<double> held = traceValues();
    poll(3);
    EXPECT_EQ(traceValues(), held);
    form.sbFreeze()->setChecked(false);
    form.sbFreezeClick();
    poll();
    EXPECT_NE(traceValues(), held);
}

// Seeds two spectrum zoom slots so the return to the spectrum can prove the pulse view neither
// used nor overwrote them.
TEST_F(PulseView, KeepsAZoomHistoryOfItsOwn)
{
    form.zoomHistory()[0] = {10, 0, 300, 500};
    form.zoomHistory()[1] = {0, 0, 1024, 1000};
    showPulses();
    // Every slot of the pulse history starts at the fixed -400 time range, so slot 19 serves as
    // the fresh state.
    const AxisRanges fresh = form.pulseZoomHistory()[19];
    for (int k = 0; k < ZoomHistory::Size; ++k)
        EXPECT_DOUBLE_EQ(form.pulseZoomHistory()[k].xMin, -400.0) << k;

    // A zoom step in the pulse view, then back out of it.
    form.pulseZoomHistory().PushZoomHistory();
    form.pulseZoomHistory()[0] = {0, -10, 100, 50};
    // Push, write slot 0, then apply: the new range reaches the axes only through ApplyZoomSlot0.
    form.zoomControl().ApplyZoomSlot0();
    EXPECT_DOUBLE_EQ(bottom().upper, 100.0);
    form.sbZPrevClick();
    EXPECT_DOUBLE_EQ(bottom().lower, fresh.xMin);
    EXPECT_DOUBLE_EQ(left().upper, fresh.yMax);
    // A second step back past the start leaves the axes on the fresh pulse range rather than
    // emptying the history.
    form.sbZPrevClick();
    EXPECT_DOUBLE_EQ(bottom().upper, 800.0) << "the oldest pulse state stays";

    showSpectrum();
    // The spectrum comes back with the range of its own slot 0.
    EXPECT_DOUBLE_EQ(bottom().lower, 10.0);
    EXPECT_DOUBLE_EQ(bottom().upper, 300.0);
    EXPECT_DOUBLE_EQ(left().upper, 500.0);
    EXPECT_DOUBLE_EQ(form.zoomHistory()[1].xMax, 1024.0) << "the spectrum history is untouched";
}

TEST_F(PulseView, ReturnsToTheSpectrumAsItWas)
{
    // Recorded before any pulse polling so the one poll after the return can show that only it
    // added a second.
    const int elapsed = form.acquisition().elapsedSec;
    showPulses();
    poll(6);
    // Freeze is left checked to show that the return to the spectrum clears it and moves its panel
    // behind the chart.
    form.sbFreeze()->setChecked(true);
    showSpectrum();

    EXPECT_TRUE(form.flags().spectrumView);
    EXPECT_EQ(detector.detector().mode(), SimulatedDetector::Mode::Spectrum);
    EXPECT_TRUE(form.mnSpectrum()->isChecked());
    EXPECT_EQ(chart().yAxis->label(), QStringLiteral("Counts"));
    EXPECT_EQ(chart().xAxis->label(), form.calibration().calAsE ? QStringLiteral("Energy E, keV")
                                                                : QStringLiteral("MCA Channel"));
    EXPECT_TRUE(chart().legend->visible());
    EXPECT_EQ(form.tmUpdate().interval(), 1000);
    EXPECT_FALSE(form.sbFreeze()->isChecked());
    EXPECT_FALSE(frontOfChart(form.pnFreeze()));
    for (QToolButton* b : {form.sbE(), form.sbN(), form.sbTM(), form.sbResetSpectrum()})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(trace(), nullptr);
    // Only the mirrored graphs and the active curve remain once the trace graph is removed.
    EXPECT_EQ(chart().graphCount(), chart().mirroredCount() + 1) << "the trace is gone";
    QCPGraph* curve = chart().curveGraph(active());
    EXPECT_TRUE(curve->visible());
    EXPECT_EQ(curve->keyAxis(), chart().xAxis);
    EXPECT_EQ(curve->valueAxis(), chart().yAxis);

    const double counted = total();
    poll();
    EXPECT_EQ(form.acquisition().elapsedSec, elapsed + 1)
        << "the time in the pulse view is not measured time";
    EXPECT_GT(total(), counted) << "events are counted again";
}

TEST_F(PulseView, StoppingOrLosingTheLinkReturnsToTheSpectrum)
{
    showPulses();
    poll();
    // Stopping from the pulse view switches back to the spectrum and disables the oscilloscope
    // button.
    form.mnStopClick();
    EXPECT_FALSE(form.measuring());
    EXPECT_TRUE(form.flags().spectrumView);
    EXPECT_EQ(chart().yAxis->label(), QStringLiteral("Counts"));
    EXPECT_FALSE(form.sbOscilloscope()->isEnabled());
    // The menu entry is refused without a measurement, and both spectrum controls stay checked.
    form.mnOscClick();
    EXPECT_TRUE(form.flags().spectrumView) << "no pulses without a measurement";
    EXPECT_TRUE(form.mnSpectrum()->isChecked());
    EXPECT_TRUE(form.sbSpectrum()->isChecked());

    form.mnStartClick();
    ASSERT_TRUE(form.measuring());
    showPulses();
    poll();
    // The unplug is noticed on the next poll, which stops the measurement, restores the spectrum
    // timing and shows the prompt.
    detector.unplug();
    poll();
    EXPECT_FALSE(form.measuring());
    EXPECT_TRUE(form.flags().spectrumView);
    EXPECT_EQ(form.tmUpdate().interval(), 1000);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Connection to the detector is lost! Measurement stopped."));
}

// toolsIdle false stands for a chart tool waiting for clicks. A view switch in either direction is
// then refused, and the current view's controls stay checked.
TEST_F(PulseView, ABusyChartToolKeepsTheView)
{
    form.flags().toolsIdle = false;
    form.mnOscClick();
    EXPECT_TRUE(form.flags().spectrumView);
    EXPECT_TRUE(form.sbSpectrum()->isChecked());
    EXPECT_TRUE(form.mnSpectrum()->isChecked());
    EXPECT_EQ(trace(), nullptr);
    form.flags().toolsIdle = true;
    showPulses();
    // Set after entering the pulse view so that the refused switch is the one back to the
    // spectrum.
    form.flags().toolsIdle = false;
    showSpectrum();
    EXPECT_FALSE(form.flags().spectrumView);
    EXPECT_TRUE(form.sbOscilloscope()->isChecked());
}
