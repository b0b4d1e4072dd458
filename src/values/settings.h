// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings the files carry, by key, with their defaults.
#pragma once

namespace quarvel {

// How a fit finds its parameters: the coordinate-wise step search, or weighted
// nonlinear least squares, which also gives their uncertainties.
enum class FitAlgorithm { StepSearch = 0, LeastSquares = 1 };

// The values the settings files carry, named by their keys, with the defaults
// a missing file or key gives. The calibration lives in EnergyCalibration and
// the channel count in the curve store; this struct holds the rest.
struct Settings {
    // [Position]
    int WindowState = 2; // 0 normal, 1 minimised, 2 maximised
    int Top = 100;
    int Left = 100;
    int Width = 941;
    int Height = 460;

    // [Measurement]
    bool DirectStart = true;
    bool EfficiencyCorr = false;
    int TFull_Default = 300;
    bool Auto = false;
    int Period_Auto = 600;
    int N_auto = 1;

    // [Graph]
    bool Grid = false;
    bool Stairs = false;
    int RedrawInterval = 1;

    // [Fit]
    int MaxFitT = 5;
    bool ShowPreview = false;
    int PreviewInterval = 10;
    bool ShowGauss = true;
    bool SaveGauss = false;
    FitAlgorithm FitMethod = FitAlgorithm::StepSearch;

    // [Axes]
    double Xmin = 0.0;
    double Xmax = 64.0;
    double Ymin = 0.0;
    double Ymax = 1000.0;
    bool log = false;

    // [Noise]
    bool NoiseCalibrated = false;
    double Sigma = 0.25;
    double Fano = 0.113;
};

} // namespace quarvel
