// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

class QCPGraph;

namespace quarvel {

class Clock;
class TForm1;

// The switch between the spectrum and the pulse view during a measurement, and
// the update timer's poll while the pulse view is shown: one trace of the
// incoming pulses per poll, drawn in millivolts over microseconds.
class PulseViewController {
public:
    PulseViewController(TForm1& form, Clock& clock);

    void sbOscilloscopeClick();
    void sbSpectrumClick();
    void sbFreezeClick();
    // Back to the spectrum view even while a chart tool waits for clicks: a
    // measurement that stops must never leave the trace behind.
    void returnToSpectrumView();

    // One poll in the pulse view. False when the link was lost; the poll has
    // then done nothing and the spectrum view's handling of a lost link runs.
    bool tmUpdateTimer();

    // The trace on the chart, while the pulse view is shown.
    QCPGraph* pulseSeries() const { return pulseSeries_; }
    // The top of the voltage axis the pulse view was entered with, in mV.
    double topVoltage() const { return topVoltage_; }

private:
    void enter();
    void leave();
    void measureSpectrumScale();
    void setViewButtons(bool spectrum);

    TForm1& form_;
    Clock& clock_;
    QCPGraph* pulseSeries_ = nullptr;
    double topVoltage_ = 0.0;
};

} // namespace quarvel
