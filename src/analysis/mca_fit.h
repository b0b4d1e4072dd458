// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The peak fit: Gaussian peaks on a baseline fitted to an interval of the active curve.
#pragma once

#include "analysis/detector_model.h"
#include "values/settings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quarvel {

class Clock;
class CurveStore;
class Prompts;
struct EnergyCalibration;

inline constexpr int MaxFitPeaks = 20;

// Peak start positions and the interval, in point indices of the active curve.
struct FitRequest {
    std::vector<double> startPositions;
    int first = 0;
    int last = 0;
};

// A fitted number; the least-squares fit adds its standard uncertainty.
struct FittedValue {
    double value = 0.0;
    std::optional<double> error;
};

// One peak in the units of the x axis (keV, or channel numbers without calibration).
struct FittedPeak {
    FittedValue amplitude;
    FittedValue position;
    double sigma = 0.0;
};

struct FitOutcome {
    bool succeeded = false;
    // The fit curve's comment, or the sentence shown when the fit failed.
    QString text;
    FitAlgorithm method = FitAlgorithm::StepSearch;
    int passes = 0; // passes of the step search, iterations of least squares
    double seconds = 0.0;
    std::vector<FittedPeak> peaks;
    FittedValue noise; // σ_el in x-axis units
    FittedValue fano;
    FittedValue baseline;
    // Pearson's Σ (y − m)² / m over the interval per degree of freedom, m the
    // drawn fit curve; none when the interval has no more points than free
    // parameters.
    std::optional<double> chi2PerDof;
    int fitCurve = -1;
};

// Weighted squared deviation of the model from `y` on first..last inclusive;
// 0 when last < first. A line without positive width makes it infinite, so
// the search turns away from such a step.
double FitResidual(std::span<const Peak> peaks, const DetectorModel& model,
                   std::span<const double> y, int last, int first);

// The Gauss fit of the active curve: step search or least squares, as the
// settings choose, then the fit curve, the per-peak curves and the detector
// model of the last fit.
class FitEngine {
public:
    FitEngine(CurveStore& store, const EnergyCalibration& calibration, Settings& settings,
              DetectorModel& detectorModel, Clock& clock, Prompts& prompts);

    FitOutcome GaussFit(const FitRequest& request);

    // Called after every pass of the step search with the pass count; a test
    // advances its manual clock here.
    void setPassObserver(std::function<void(int)> observer) { passObserver_ = std::move(observer); }
    // The time limit bounds the search; this bounds it as well when the clock stands still.
    void setPassLimit(std::int64_t passes) { passLimit_ = passes; }

    static inline const QString IterationsMade = QStringLiteral(" iterations made.");

private:
    struct Run;
    void startModel(Run& run, const FitRequest& request) const;
    void stepSearch(Run& run);
    void showPreview(Run& run, int pass);
    void dropPreview(Run& run);
    bool leastSquares(Run& run, FitOutcome& outcome);
    void writeCurves(Run& run, FitOutcome& outcome);

    CurveStore& store_;
    const EnergyCalibration& calibration_;
    Settings& settings_;
    DetectorModel& detectorModel_;
    Clock& clock_;
    Prompts& prompts_;
    std::function<void(int)> passObserver_;
    std::int64_t passLimit_ = 100'000'000;
};

} // namespace quarvel
