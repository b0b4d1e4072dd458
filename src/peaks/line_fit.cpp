// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/line_fit.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

// Outer scoring steps; a fit that has not converged after these many returns without a Converged
// status.
constexpr int MaxSteps = 60;
// Damped solves tried per step, lambda growing tenfold after each rejected trial, before the step
// counts as stuck.
constexpr int MaxDampings = 12;

// A symmetric positive definite system by Cholesky; false when it is not.
bool solveSpd(std::vector<double> a, std::vector<double>& b, int n)
{
    // `a` is a row-major n×n copy, taken by value so the caller's matrix stays intact; its lower
    // triangle is overwritten with the Cholesky factor L, and `b` is overwritten with the
    // solution.
    const auto at = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i * n + j)]; };
    for (int j = 0; j < n; ++j) {
        double d = at(j, j);
        for (int k = 0; k < j; ++k)
            d -= at(j, k) * at(j, k);
        // Written as !(d > 0) so that a zero, negative or NaN pivot all report the matrix as not
        // positive definite.
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        at(j, j) = d;
        for (int i = j + 1; i < n; ++i) {
            double s = at(i, j);
            for (int k = 0; k < j; ++k)
                s -= at(i, k) * at(j, k);
            at(i, j) = s / d;
        }
    }
    // Forward substitution L·z = b.
    for (int i = 0; i < n; ++i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int k = 0; k < i; ++k)
            s -= at(i, k) * b[static_cast<std::size_t>(k)];
        b[static_cast<std::size_t>(i)] = s / at(i, i);
    }
    // Back substitution Lᵀ·x = z, reading Lᵀ(i,k) as at(k,i).
    for (int i = n - 1; i >= 0; --i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n; ++k)
            s -= at(k, i) * b[static_cast<std::size_t>(k)];
        b[static_cast<std::size_t>(i)] = s / at(i, i);
    }
    return true;
}

// Holds the counts window and the parameter layout for one fit; FitKnownWidths calls values, then
// deviance, then normal at the current parameters, and pearson once at the end.
class Fit {
public:
    // `last` is inclusive, so first = 10 and last = 29 give 20 points. dVariance_ is the
    // derivative of the Fano part of the variance with respect to position, used in the position
    // derivative.
    Fit(std::span<const double> y, int first, int last, const DetectorModel& model, int lines,
        bool freeNoise)
        : y_(y), first_(first), points_(last - first + 1), model_(model), n_(lines),
          freeNoise_(freeNoise),
          dVariance_(model.Fano * PairEnergyKeV / (model.Slope * model.Slope))
    {
        // With Sigma zeroed, LineVariance gives only the Fano part, and the noise variance is
        // added separately by noiseVariance.
        model_.Sigma = 0.0;
    }

    // Parameters: amplitudes, then positions (relative to first), then the
    // baseline, then the noise variance when it is free.
    int parameters() const { return 2 * n_ + 1 + (freeNoise_ ? 1 : 0); }
    double noiseVariance(const std::vector<double>& theta) const
    {
        return freeNoise_ ? theta[static_cast<std::size_t>(2 * n_ + 1)] : fixedNoise_;
    }
    void setFixedNoise(double variance) { fixedNoise_ = variance; }
    double variance(const std::vector<double>& theta, double position) const
    {
        return noiseVariance(theta) + LineVariance(model_, position);
    }

    // The model over the points; false where it is not positive or a line has no width.
    // The model over the points, and each line's shape (without its
    // amplitude) in `shapes`, line after line; false where the model is not
    // positive or a line has no width.
    bool values(const std::vector<double>& theta, std::vector<double>& m,
                std::vector<double>& shapes) const
    {
        const int n = n_;
        // Every point starts at the baseline, theta[2n], and each line adds its amplitude times
        // its shape.
        m.assign(static_cast<std::size_t>(points_), theta[static_cast<std::size_t>(2 * n)]);
        shapes.assign(static_cast<std::size_t>(n * points_), 0.0);
        for (int k = 0; k < n; ++k) {
            const double a = theta[static_cast<std::size_t>(k)];
            const double x = theta[static_cast<std::size_t>(n + k)];
            const double v = variance(theta, x);
            // Positions may lie up to one point outside the window on the left and at points_ on
            // the right; a trial beyond that is rejected and the caller raises the damping.
            if (!(v > 0) || !(x >= -1.0 && x <= points_))
                return false;
            // Beyond 8.5 standard deviations a line adds nothing a count can show.
            const double reach = 8.5 * std::sqrt(v);
            // Only points within the reach are written, so shapes stay zero elsewhere and normal
            // skips those terms.
            const int lo = std::max(0, static_cast<int>(std::floor(x - reach)));
            const int hi = std::min(points_ - 1, static_cast<int>(std::ceil(x + reach)));
            double* shape = shapes.data() + static_cast<std::ptrdiff_t>(k) * points_;
            for (int j = lo; j <= hi; ++j) {
                const double d = j - x;
                shape[j] = std::exp(-d * d / (2.0 * v));
                m[static_cast<std::size_t>(j)] += a * shape[j];
            }
        }
        // The deviance takes log(y/m) and the weights are 1/m, so a non-positive model value
        // anywhere rejects the whole parameter set.
        for (const double v : m)
            if (!(v > 0))
                return false;
        return true;
    }

    // Poisson deviance of the model values.
    double deviance(const std::vector<double>& m) const
    {
        // Sum of m − y + y·ln(y/m); at y = 0 the log term tends to zero and is left out, leaving
        // m.
        double d = 0.0;
        for (int j = 0; j < points_; ++j) {
            const double yj = y_[static_cast<std::size_t>(first_ + j)];
            const double mj = m[static_cast<std::size_t>(j)];
            d += mj - yj;
            if (yj > 0)
                d += yj * std::log(yj / mj);
        }
        return 2.0 * d;
    }

    // The Fisher information (weights 1/m) and the score of the likelihood.
    void normal(const std::vector<double>& theta, const std::vector<double>& m,
                const std::vector<double>& shapes, std::vector<double>& h,
                std::vector<double>& g) const
    {
        const int n = n_;
        const int p = parameters();
        h.assign(static_cast<std::size_t>(p * p), 0.0);
        g.assign(static_cast<std::size_t>(p), 0.0);
        std::vector<double> row(static_cast<std::size_t>(p));
        std::vector<double> var(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            var[static_cast<std::size_t>(k)] =
                variance(theta, theta[static_cast<std::size_t>(n + k)]);
        for (int j = 0; j < points_; ++j) {
            // Model values are clamped from below at MinModelCounts, so the weights and residuals
            // stay finite.
            const double mj = std::max(m[static_cast<std::size_t>(j)], MinModelCounts);
            const double w = 1.0 / mj;
            const double r = y_[static_cast<std::size_t>(first_ + j)] - mj;
            double dNoise = 0.0;
            for (int k = 0; k < n; ++k) {
                const double a = theta[static_cast<std::size_t>(k)];
                const double v = var[static_cast<std::size_t>(k)];
                const double d = j - theta[static_cast<std::size_t>(n + k)];
                const double e = shapes[static_cast<std::size_t>(k * points_ + j)];
                row[static_cast<std::size_t>(k)] = e;
                // Derivative of a·exp(−d²/(2v)) with respect to the position; since v grows with
                // position, the d²·dVariance_/(2v²) term adds to d/v.
                row[static_cast<std::size_t>(n + k)] =
                    a * e * (d / v + d * d * dVariance_ / (2.0 * v * v));
                // Derivative of the model with respect to the shared noise variance, summed over
                // the lines.
                dNoise += a * e * d * d / (2.0 * v * v);
            }
            row[static_cast<std::size_t>(2 * n)] = 1.0;
            if (freeNoise_)
                row[static_cast<std::size_t>(2 * n + 1)] = dNoise;
            // h gathers Jᵀ·W·J in its lower triangle and g gathers Jᵀ·W·r; a zero entry of the row
            // adds nothing to either, so it is skipped.
            for (int u = 0; u < p; ++u) {
                const double ru = row[static_cast<std::size_t>(u)] * w;
                if (ru == 0.0)
                    continue;
                g[static_cast<std::size_t>(u)] += ru * r;
                for (int v = 0; v <= u; ++v)
                    h[static_cast<std::size_t>(u * p + v)] += ru * row[static_cast<std::size_t>(v)];
            }
        }
        // Mirror the lower triangle so solveSpd can read both halves.
        for (int u = 0; u < p; ++u)
            for (int v = 0; v < u; ++v)
                h[static_cast<std::size_t>(v * p + u)] = h[static_cast<std::size_t>(u * p + v)];
    }

    // Pearson χ², with the same clamp as normal, used to scale the uncertainties.
    double pearson(const std::vector<double>& m) const
    {
        double chi2 = 0.0;
        for (int j = 0; j < points_; ++j) {
            const double mj = std::max(m[static_cast<std::size_t>(j)], MinModelCounts);
            const double r = y_[static_cast<std::size_t>(first_ + j)] - mj;
            chi2 += r * r / mj;
        }
        return chi2;
    }

    int points() const { return points_; }

private:
    std::span<const double> y_;
    int first_;
    int points_;
    DetectorModel model_; // its noise is held apart, in the parameters or fixedNoise_
    int n_;
    bool freeNoise_;
    double fixedNoise_ = 0.0;
    double dVariance_; // growth of the variance per point
};

} // namespace

LeastSquaresResult FitKnownWidths(std::span<const double> y, int first, int last,
                                  const std::vector<Peak>& start, const DetectorModel& model,
                                  bool freeNoise)
{
    LeastSquaresResult result;
    const int n = static_cast<int>(start.size());
    // With no lines there is no width to measure, so the noise stays fixed.
    freeNoise = freeNoise && n > 0;
    Fit fit(y, first, last, model, n, freeNoise);
    fit.setFixedNoise(model.Sigma * model.Sigma);
    const int p = fit.parameters();
    // At least one degree of freedom must remain for χ²/dof: two lines with free noise have 6
    // parameters and need 7 or more points.
    if (first < 0 || last >= static_cast<int>(y.size()) || last - first + 1 <= p) {
        result.status = LeastSquaresResult::Status::TooFewPoints;
        return result;
    }
    std::vector<double> theta(static_cast<std::size_t>(p));
    if (freeNoise)
        theta[static_cast<std::size_t>(2 * n + 1)] = model.Sigma * model.Sigma;
    for (int k = 0; k < n; ++k) {
        theta[static_cast<std::size_t>(k)] = start[static_cast<std::size_t>(k)].amplitude;
        theta[static_cast<std::size_t>(n + k)] = start[static_cast<std::size_t>(k)].position;
    }
    // A baseline of at least 0.5 keeps the starting model positive even where the model's B is
    // zero or negative.
    theta[static_cast<std::size_t>(2 * n)] = std::max(model.B, 0.5);
    std::vector<double> m;
    std::vector<double> shapes;
    std::vector<double> shapesTrial;
    if (!fit.values(theta, m, shapes)) {
        result.status = LeastSquaresResult::Status::Singular;
        return result;
    }
    double dev = fit.deviance(m);
    std::vector<double> h;
    std::vector<double> g;
    std::vector<double> trial(theta.size());
    std::vector<double> mTrial;
    // Levenberg–Marquardt damping: the diagonal is scaled by 1 + lambda, so a larger lambda gives
    // shorter steps that lean towards the gradient.
    double lambda = 1e-4;
    bool converged = false;
    for (int step = 0; step < MaxSteps && !converged; ++step) {
        ++result.iterations;
        fit.normal(theta, m, shapes, h, g);
        bool moved = false;
        for (int damping = 0; damping < MaxDampings && !moved; ++damping) {
            // solveSpd consumes its matrix, so each damping works on a fresh copy of h.
            std::vector<double> a = h;
            for (int u = 0; u < p; ++u)
                a[static_cast<std::size_t>(u * p + u)] *= 1.0 + lambda;
            std::vector<double> delta = g;
            if (!solveSpd(std::move(a), delta, p)) {
                lambda = std::max(lambda * 10.0, 1e-3);
                continue;
            }
            for (int u = 0; u < p; ++u)
                trial[static_cast<std::size_t>(u)] =
                    theta[static_cast<std::size_t>(u)] + delta[static_cast<std::size_t>(u)];
            if (!fit.values(trial, mTrial, shapesTrial)) {
                lambda = std::max(lambda * 10.0, 1e-3);
                continue;
            }
            const double devTrial = fit.deviance(mTrial);
            // A trial is accepted when the deviance does not rise by more than a relative 1e-9,
            // which lets steps through that change it only by rounding.
            if (!(devTrial <= dev + 1e-9 * std::fabs(dev))) {
                lambda = std::max(lambda * 10.0, 1e-3);
                continue;
            }
            moved = true;
            // Converged when the step moves no line by a thousandth of a
            // point and the likelihood no longer changes.
            double largestShift = 0.0;
            for (int k = 0; k < n; ++k)
                largestShift =
                    std::max(largestShift, std::fabs(delta[static_cast<std::size_t>(n + k)]));
            // The test uses this step's shifts; theta still takes the accepted step below.
            converged = largestShift < 1e-3 && dev - devTrial < 1e-6;
            theta.swap(trial);
            m.swap(mTrial);
            shapes.swap(shapesTrial);
            dev = devTrial;
            // After a success the damping is relaxed tenfold, but never below 1e-7.
            lambda = std::max(lambda / 10.0, 1e-7);
        }
        if (!moved) {
            // No step improves the likelihood: at its maximum to rounding
            // when no step could raise it noticeably (the Gauss-Newton
            // decrement), otherwise stuck.
            std::vector<double> step = g;
            // An undamped information matrix that cannot be factored ends the fit unconverged.
            if (!solveSpd(h, step, p))
                break;
            double decrement = 0.0;
            for (int u = 0; u < p; ++u)
                decrement += g[static_cast<std::size_t>(u)] * step[static_cast<std::size_t>(u)];
            // The decrement g·H⁻¹·g is the rise in likelihood a full Gauss–Newton step would
            // predict.
            converged = decrement < 1e-6;
            break;
        }
    }
    // Only the iteration count is filled in here; peaks, errors and model stay empty.
    if (!converged)
        return result;
    // h and g are rebuilt because the last h was computed before the final accepted step.
    fit.normal(theta, m, shapes, h, g);
    result.chi2PerDof = fit.pearson(m) / static_cast<double>(fit.points() - p);
    // The covariance: the inverse of the information, one column at a time.
    std::vector<double> variances(static_cast<std::size_t>(p));
    for (int u = 0; u < p; ++u) {
        std::vector<double> e(static_cast<std::size_t>(p), 0.0);
        e[static_cast<std::size_t>(u)] = 1.0;
        // Column u of H⁻¹ comes from solving H·x = e_u; only its diagonal entry is kept, and it
        // must be positive to serve as a variance.
        if (!solveSpd(h, e, p) || !(e[static_cast<std::size_t>(u)] > 0)) {
            result.status = LeastSquaresResult::Status::Singular;
            return result;
        }
        variances[static_cast<std::size_t>(u)] = e[static_cast<std::size_t>(u)];
    }
    for (int k = 0; k < n; ++k) {
        result.peaks.push_back(
            {theta[static_cast<std::size_t>(k)], theta[static_cast<std::size_t>(n + k)]});
        result.amplitudeErrors.push_back(
            std::sqrt(variances[static_cast<std::size_t>(k)] * result.chi2PerDof));
        result.positionErrors.push_back(
            std::sqrt(variances[static_cast<std::size_t>(n + k)] * result.chi2PerDof));
    }
    result.model = model;
    result.model.B = theta[static_cast<std::size_t>(2 * n)];
    if (freeNoise) {
        // The uncertainty of the variance carried over to the noise; near
        // zero, where that grows without bound, the root of the variance's own.
        const double variance = theta[static_cast<std::size_t>(2 * n + 1)];
        // Example: variance 4 with error 1 gives σ = 2 and 1/(2·2) = 0.25, below √1 = 1, so 0.25;
        // variance 0.01 gives 1/(2·0.1) = 5, capped at 1.
        const double varianceError =
            std::sqrt(variances[static_cast<std::size_t>(2 * n + 1)] * result.chi2PerDof);
        // The noise variance may end negative while each line's total variance stays positive; σ
        // is then reported as zero.
        result.model.Sigma = std::sqrt(std::max(variance, 0.0));
        result.sigmaError = std::sqrt(varianceError);
        if (result.model.Sigma > 0)
            result.sigmaError =
                std::min(result.sigmaError, varianceError / (2.0 * result.model.Sigma));
        result.sigmaFree = true;
    }
    result.baselineError =
        std::sqrt(variances[static_cast<std::size_t>(2 * n)] * result.chi2PerDof);
    result.freeParameters = p;
    result.status = LeastSquaresResult::Status::Converged;
    return result;
}

} // namespace quarvel
