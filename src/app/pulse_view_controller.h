// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <vector>

class QAction;
class QCPGraph;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace quarvel {

class Acquisition;
class ChartView;
class Clock;
class CurveStore;
class DetectorConnection;
class StatusLine;
class ZoomController;
class ZoomHistory;
struct EnergyCalibration;
struct ToolFlags;

// The parts of the window the switch between the views keeps in step.
struct PulseViewWidgets {
    QToolButton& spectrumButton;
    QAction& spectrumItem;
    QToolButton& pulseButton;
    QAction& pulseItem;
    QToolButton& freezeButton;
    QFrame& freezePanel;
    QLabel& infoPanel;
    // Buttons that work on the spectra only: disabled in the pulse view.
    std::vector<QToolButton*> spectrumOnly;
};

// The switch between the spectrum and the pulse view during a measurement, and
// the update timer's poll while the pulse view is shown: one trace of the
// incoming pulses per poll, drawn in millivolts over microseconds.
class PulseViewController {
public:
    // `pulseHistory` is the zoom history of the pulse view; `updateTimer`
    // polls the detector at the pace of the view shown.
    PulseViewController(Clock& clock, DetectorConnection& connection, Acquisition& acquisition,
                        const CurveStore& store, const EnergyCalibration& calibration,
                        ChartView& chart, ToolFlags& flags, ZoomHistory& pulseHistory,
                        ZoomController& zoom, QTimer& updateTimer, PulseViewWidgets widgets,
                        StatusLine& status);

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

    Clock& clock_;
    DetectorConnection& connection_;
    Acquisition& acquisition_;
    const CurveStore& store_;
    const EnergyCalibration& calibration_;
    ChartView& chart_;
    ToolFlags& flags_;
    ZoomHistory& pulseHistory_;
    ZoomController& zoom_;
    QTimer& updateTimer_;
    PulseViewWidgets widgets_;
    StatusLine& status_;
    QCPGraph* pulseSeries_ = nullptr;
    double topVoltage_ = 0.0;
};

} // namespace quarvel
