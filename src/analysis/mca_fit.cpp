// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_fit.h"

#include "analysis/fit_least_squares.h"
#include "analysis/fit_report.h"
#include "base/clock.h"
#include "base/prompts.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarvel {

// Any peak whose line variance is not positive, NaN included, makes the result infinite. Each
// squared deviation is divided by |y| + 0.1, so zero counts never divide by zero; for example y =
// 4 with model 2 adds 4 / 4.1 ≈ 0.976. A long double sum reduces rounding across many points. When
// last < first the loop does not run and the result is 0. Indices must lie inside y.
double FitResidual(std::span<const Peak> peaks, const DetectorModel& model,
                   std::span<const double> y, int last, int first)
{
    for (const Peak& p : peaks)
        if (!(LineVariance(model, p.position) > 0))
            return std::numeric_limits<double>::infinity();
    long double sum = 0;
    for (int j = first; j <= last; ++j) {
        const long double yj = y[static_cast<std::size_t>(j)];
        const long double d = yj - FitModel(j, peaks, model);
        sum += d * d / (std::fabs(yj) + 0.1L);
    }
    return static_cast<double>(sum);
}

// Working state of one fit, handed from the start model through the search to writing the curves.
struct FitEngine::Run {
    int source = -1;
    std::vector<double> y; // a copy: new curves may move the store's own
    int first = 0;
    int last = 0;
    std::vector<Peak> peaks;
    DetectorModel model;
    bool freeFano = true;
    int previewCurve = -1;
    int passes = 0;
    std::uint32_t start = 0;
    std::optional<LeastSquaresResult> lsq;
};

FitEngine::FitEngine(CurveStore& store, const EnergyCalibration& calibration, Settings& settings,
                     DetectorModel& detectorModel, Clock& clock, Prompts& prompts)
    : store_(store), calibration_(calibration), settings_(settings), detectorModel_(detectorModel),
      clock_(clock), prompts_(prompts)
{
}

// With calibration, point index i maps to energy Offset + Slope·i, and channel n sits at index n −
// 1. For example, n1 = 1, E1 = 0, n2 = 101, E2 = 10 gives Slope 0.1 and Offset 0, so index 0 is 0
// keV. Without calibration, index i maps to channel i + 1. The start width is 0.25 x-axis units
// expressed in points. Fano is free unless there is exactly one peak, and at most MaxFitPeaks
// start positions are used.
void FitEngine::startModel(Run& r, const FitRequest& request) const
{
    DetectorModel& m = r.model;
    const EnergyCalibration& c = calibration_;
    if (c.calAsE) {
        m.Slope = (c.E2 - c.E1) / (c.n2 - c.n1);
        m.Offset = ((c.n2 - 1) * c.E1 - (c.n1 - 1) * c.E2) / (c.n2 - c.n1);
    } else {
        m.Offset = 1.0;
        m.Slope = 1.0;
    }
    m.Sigma = 0.25 / m.Slope;
    m.B = 0.0;
    const std::size_t n = std::min<std::size_t>(request.startPositions.size(), MaxFitPeaks);
    r.freeFano = n != 1;
    m.Fano = r.freeFano ? 0.113 : 0.0;
    const int lastIndex = static_cast<int>(r.y.size()) - 1;
    for (std::size_t i = 0; i < n; ++i) {
        // The inner clamp runs before the cast so that a huge or infinite position cannot overflow
        // the int; the start amplitude is the count at the nearest point.
        const double mu = request.startPositions[i];
        // nearbyint rounds halves to the even index.
        const int nearest = std::clamp(
            static_cast<int>(std::nearbyint(std::clamp(mu, -1.0, lastIndex + 1.0))), 0, lastIndex);
        r.peaks.push_back({r.y[static_cast<std::size_t>(nearest)], mu});
    }
}

// Without a usable active curve, the outcome returns unsucceeded, with empty text and no curves.
// The interval ends may come in either order and are clamped into the curve.
FitOutcome FitEngine::GaussFit(const FitRequest& request)
{
    FitOutcome outcome;
    outcome.method = settings_.FitMethod;
    const int source = store_.activeCurve;
    if (source < 0 || source >= store_.count() || !store_.HasRealCurves() ||
        store_.curve(source).y.empty())
        return outcome;

    Run r;
    r.source = source;
    r.y = store_.curve(source).y;
    const int lastIndex = static_cast<int>(r.y.size()) - 1;
    r.first = std::clamp(std::min(request.first, request.last), 0, lastIndex);
    r.last = std::clamp(std::max(request.first, request.last), 0, lastIndex);
    startModel(r, request);
    r.start = clock_.tickCount();

    if (settings_.FitMethod == FitAlgorithm::LeastSquares) {
        // A failed least-squares fit shows its sentence and writes no curves.
        if (!leastSquares(r, outcome)) {
            outcome.seconds = clock_.since(r.start) / 1000.0;
            prompts_.message(outcome.text);
            return outcome;
        }
    } else {
        stepSearch(r);
    }
    outcome.passes = r.passes;
    writeCurves(r, outcome);
    outcome.seconds = clock_.since(r.start) / 1000.0;
    return outcome;
}

// Each parameter is moved by its fixed step in its current direction. If the residual gets worse,
// the parameter jumps to the opposite side and reverses direction, and that second trial is kept
// whether or not it is better. The search stops after two passes in a row in which every parameter
// failed, or at the time or pass limit; a MaxFitT of 0 or less stops it after the first pass.
// Parameter holds pointers into r.peaks, so the peaks must not be resized during the search.
void FitEngine::stepSearch(Run& r)
{
    const int n = static_cast<int>(r.peaks.size());
    double mean = 0.0;
    for (double v : r.y)
        mean += v;
    mean /= static_cast<double>(r.y.size());

    struct Parameter {
        double* value;
        double step;
        double direction = 1.0;
    };
    std::vector<Parameter> params;
    for (Peak& p : r.peaks)
        params.push_back({&p.amplitude, mean / 100.0});
    for (Peak& p : r.peaks)
        params.push_back({&p.position, 0.002 / r.model.Slope});
    params.push_back({&r.model.Sigma, r.model.Sigma / 100.0});
    params.push_back({&r.model.B, mean / 100.0});
    // Fano is stepped only when startModel left it free.
    if (n != 1)
        params.push_back({&r.model.Fano, 0.001});

    const auto residual = [&] { return FitResidual(r.peaks, r.model, r.y, r.last, r.first); };
    const int previewInterval = std::max(1, settings_.PreviewInterval);
    const std::int64_t limitMs = std::int64_t(settings_.MaxFitT) * 1000;
    double s = residual();
    bool prevAllFailed = false;
    for (int k = 0;;) {
        // k is checked before the increment, so pass 0 always previews when previews are on.
        if (settings_.ShowPreview && k % previewInterval == 0)
            showPreview(r, k);
        ++k;
        bool allFailed = true;
        for (Parameter& p : params) {
            *p.value += p.direction * p.step;
            double trial = residual();
            // An equal residual counts as success.
            const bool failed = trial > s;
            if (failed) {
                *p.value -= 2.0 * p.direction * p.step;
                p.direction = -p.direction;
                trial = residual();
            }
            s = trial;
            allFailed = allFailed && failed;
        }
        bool stop = allFailed && prevAllFailed;
        prevAllFailed = allFailed;
        if (passObserver_)
            passObserver_(k);
        if (limitMs <= 0 || std::int64_t(clock_.since(r.start)) > limitMs || k >= passLimit_)
            stop = true;
        if (stop) {
            r.passes = k;
            return;
        }
    }
}

// The previous preview is removed first, so at most one preview curve exists at a time. The model
// is drawn over every point, not only the interval, and the pass message appears even when no
// curve could be created.
void FitEngine::showPreview(Run& r, int pass)
{
    dropPreview(r);
    if (store_.CreateNewSpectrum(QLatin1Char('F'))) {
        ++store_.fitCounter;
        r.previewCurve = store_.count() - 1;
        std::span<double> points = store_.writableCounts(r.previewCurve);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = FitModel(static_cast<double>(i), r.peaks, r.model);
        store_.touch(r.previewCurve);
        store_.requestRepaint();
    }
    prompts_.message(QString::number(pass) + IterationsMade);
}

// The counter increment of showPreview is undone. The index stays valid because no curve is
// created between a preview and its removal.
void FitEngine::dropPreview(Run& r)
{
    if (r.previewCurve < 0)
        return;
    store_.DeleteCurve(r.previewCurve);
    --store_.fitCounter;
    r.previewCurve = -1;
}

bool FitEngine::leastSquares(Run& r, FitOutcome& outcome)
{
    LeastSquaresProblem problem;
    problem.y = r.y;
    problem.first = r.first;
    problem.last = r.last;
    problem.peaks = r.peaks;
    problem.model = r.model;
    problem.freeFano = r.freeFano;
    const std::int64_t limitMs = std::int64_t(settings_.MaxFitT) * 1000;
    // The closure captures r and limitMs by reference, so it is valid only during FitLeastSquares.
    problem.timeUp = [&] { return std::int64_t(clock_.since(r.start)) > limitMs; };

    LeastSquaresResult result = FitLeastSquares(problem);
    outcome.passes = result.iterations;
    // Only convergence copies the results into the run; any other status sets the failure sentence
    // and leaves the run as it was.
    switch (result.status) {
    case LeastSquaresResult::Status::Converged:
        r.peaks = result.peaks;
        r.model = result.model;
        r.passes = result.iterations;
        r.lsq = std::move(result);
        return true;
    case LeastSquaresResult::Status::NotConverged:
        outcome.text = QStringLiteral("The least-squares fit did not converge. No result.");
        break;
    case LeastSquaresResult::Status::Singular:
        outcome.text = QStringLiteral("The least-squares fit cannot determine all its parameters "
                                      "from these data (singular covariance). No result.");
        break;
    case LeastSquaresResult::Status::TooFewPoints:
        outcome.text = QStringLiteral("The least-squares fit needs more points in the interval "
                                      "than free parameters. No result.");
        break;
    }
    return false;
}

// The preview is removed before any new curve is created, so its index is still valid. The fill
// lambda draws the model over every point and zeroes both time slots.
void FitEngine::writeCurves(Run& r, FitOutcome& outcome)
{
    dropPreview(r);
    const auto fill = [&](int curve, std::span<const Peak> peaks) {
        std::span<double> points = store_.writableCounts(curve);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = FitModel(static_cast<double>(i), peaks, r.model);
        store_.touch(curve);
        store_.setSlot(curve, TElapsed, QStringLiteral("0"));
        store_.setSlot(curve, TFull, QStringLiteral("0"));
    };
    if (store_.CreateNewSpectrum(QLatin1Char('F'))) {
        ++store_.fitCounter;
        outcome.fitCurve = store_.count() - 1;
        fill(outcome.fitCurve, r.peaks);
    }
    std::vector<int> gaussCurves;
    if (settings_.ShowGauss) {
        for (const Peak& p : r.peaks) {
            // The loop stops at the first curve that cannot be created, so gaussCurves may hold
            // fewer entries than there are peaks; the comment loop below follows its size.
            if (!store_.CreateNewSpectrum(QLatin1Char('G')))
                break;
            gaussCurves.push_back(store_.count() - 1);
            fill(gaussCurves.back(), std::span<const Peak>(&p, 1));
        }
        if (settings_.SaveGauss) {
            store_.fitCompCount = 0;
            store_.fitTempShown = false;
        } else {
            store_.fitTempShown = true;
        }
    }

    DetectorModel& m = r.model;
    // A fit in channels knows no energy scale: its "Fano" is the Fano factor
    // divided by keV per channel, and its model has no place beside a model in
    // keV. The stored model, which the element preview and the next start read,
    // stays as the last fit in energy left it.
    if (calibration_.calAsE) {
        detectorModel_ = m;
        settings_.NoiseCalibrated = true;
        settings_.Sigma = m.Sigma;
        settings_.Fano = m.Fano;
    }

    // Uncertainties exist only after least squares; the step search leaves every error empty.
    const LeastSquaresResult* lsq = r.lsq ? &*r.lsq : nullptr;
    const auto withError = [&](double value, double error) {
        return lsq ? FittedValue{value, error} : FittedValue{value, std::nullopt};
    };
    // Sigma is in points; multiplying by Slope gives x-axis units.
    const double noise = m.Sigma * m.Slope;
    for (std::size_t i = 0; i < r.peaks.size(); ++i) {
        const Peak& p = r.peaks[i];
        const double mu = p.position * m.Slope + m.Offset;
        FittedPeak peak;
        peak.amplitude = withError(p.amplitude, lsq ? lsq->amplitudeErrors[i] : 0.0);
        // A position error in points becomes x-axis units through |Slope|.
        peak.position = withError(mu, lsq ? lsq->positionErrors[i] * std::fabs(m.Slope) : 0.0);
        // The width the curves are drawn with, in x-axis units.
        peak.sigma = std::sqrt(std::max(LineVariance(m, p.position), 0.0)) * m.Slope;
        outcome.peaks.push_back(peak);
    }
    outcome.noise = lsq && lsq->sigmaFree ? withError(std::fabs(noise), lsq->sigmaError * std::fabs(m.Slope))
                                          : FittedValue{noise, std::nullopt};
    outcome.fano = lsq && lsq->fanoFree ? withError(m.Fano, lsq->fanoError)
                                        : FittedValue{m.Fano, std::nullopt};
    outcome.baseline = withError(m.B, lsq ? lsq->baselineError : 0.0);

    // χ²/dof of the very curve that is drawn.
    const int free = lsq ? lsq->freeParameters
                         : 2 * static_cast<int>(r.peaks.size()) + 2 + (r.freeFano ? 1 : 0);
    const int dof = r.last - r.first + 1 - free;
    if (dof > 0) {
        std::vector<double> drawn;
        // The stored fit curve is used when it exists; otherwise the model is recomputed over all
        // points.
        if (outcome.fitCurve >= 0) {
            drawn = store_.curve(outcome.fitCurve).y;
        } else {
            drawn.resize(r.y.size());
            for (std::size_t i = 0; i < drawn.size(); ++i)
                drawn[i] = FitModel(static_cast<double>(i), r.peaks, m);
        }
        outcome.chi2PerDof = PearsonChiSquare(r.y, drawn, r.first, r.last) / dof;
    }

    outcome.succeeded = true;
    // Without a fit curve, the comment gets an empty fit title.
    const QString fitTitle = outcome.fitCurve >= 0 ? store_.title(outcome.fitCurve) : QString();
    outcome.text = FitComment(store_.title(r.source), fitTitle, outcome);
    if (outcome.fitCurve >= 0)
        store_.setSlot(outcome.fitCurve, Comment, outcome.text);
    for (std::size_t i = 0; i < gaussCurves.size(); ++i)
        store_.setSlot(gaussCurves[i], Comment,
                       GaussComment(static_cast<int>(i) + 1, outcome.peaks[i], outcome.baseline));

    // The source is the active curve after the fit, whatever curves were created.
    store_.activeCurve = r.source;
    store_.requestRepaint();
}

} // namespace quarvel
