// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/fit_least_squares.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace quarvel {

namespace {

// Residual of a point where a line has no positive width: large enough that
// the trust region rejects the step, small enough that its square stays finite.
constexpr double NoWidthResidual = 1e100;

// The noise enters the model as its variance Sigma², and that is what is
// fitted: as Sigma itself its derivative vanishes at Sigma = 0, where lines
// close together (whose widths cannot tell noise from Fano statistics) drive it.
// Held at 0, it leaves the parameters.
struct Layout {
    int n = 0;
    bool freeNoise = false; // Sigma and Fano shape the model only when there are peaks
    bool freeFano = false;

    int amplitude(int i) const { return i; }
    int position(int i) const { return n + i; }
    int noise() const { return 2 * n; }
    int baseline() const { return 2 * n + (freeNoise ? 1 : 0); }
    int fano() const { return baseline() + 1; }
    int count() const { return 2 * n + 1 + (freeNoise ? 1 : 0) + (freeFano ? 1 : 0); }
};

struct Data {
    const LeastSquaresProblem* problem;
    Layout layout;
    double fixedNoiseVariance = 0.0; // when the noise is not free
    double fixedFano = 0.0;          // when the Fano factor is not free
};

// Peaks are held in place: the residuals and the Jacobian unpack them at every step.
constexpr int MaxPeaks = 20;

struct Unpacked {
    std::array<Peak, MaxPeaks> storage{};
    int n = 0;
    std::span<const Peak> peaks() const { return {storage.data(), static_cast<std::size_t>(n)}; }
    DetectorModel model;
    double noiseVariance = 0.0;

    double variance(double position) const
    {
        return noiseVariance +
               model.Fano * PairEnergyKeV * (model.Offset / model.Slope + position) / model.Slope;
    }
};

Unpacked unpack(const gsl_vector* x, const Data& d)
{
    const Layout& l = d.layout;
    const LeastSquaresProblem& p = *d.problem;
    Unpacked u;
    u.n = l.n;
    std::array<Peak, MaxPeaks>& peaks = u.storage;
    DetectorModel& model = u.model;
    model = p.model;
    for (int i = 0; i < l.n; ++i) {
        peaks[static_cast<std::size_t>(i)].amplitude = gsl_vector_get(x, l.amplitude(i));
        peaks[static_cast<std::size_t>(i)].position = gsl_vector_get(x, l.position(i));
    }
    model.B = gsl_vector_get(x, l.baseline());
    u.noiseVariance = l.freeNoise ? gsl_vector_get(x, l.noise()) : d.fixedNoiseVariance;
    model.Fano = l.freeFano ? gsl_vector_get(x, l.fano()) : d.fixedFano;
    // Only meaningful once the variance is known to be ≥ 0, as at the end of a fit.
    model.Sigma = std::sqrt(std::max(u.noiseVariance, 0.0));
    return u;
}

// Per line: the amplitude, the position, 1/v and dv/dFano, computed once per
// evaluation rather than once per point.
struct LineTerms {
    double amplitude;
    double position;
    double inverseVariance;
    double dvdFano;
};

// False when a line has no positive width.
bool lineTerms(const Unpacked& u, std::array<LineTerms, MaxPeaks>& terms)
{
    const DetectorModel& m = u.model;
    for (int i = 0; i < u.n; ++i) {
        const Peak& peak = u.storage[static_cast<std::size_t>(i)];
        const double v = u.variance(peak.position);
        if (!(v > 0))
            return false;
        terms[static_cast<std::size_t>(i)] = {peak.amplitude, peak.position, 1.0 / v,
                                              PairEnergyKeV * (m.Offset / m.Slope + peak.position) /
                                                  m.Slope};
    }
    return true;
}

int residuals(const gsl_vector* x, void* params, gsl_vector* f)
{
    const auto& d = *static_cast<const Data*>(params);
    const LeastSquaresProblem& p = *d.problem;
    const Unpacked u = unpack(x, d);
    std::array<LineTerms, MaxPeaks> terms;
    if (!lineTerms(u, terms)) {
        gsl_vector_set_all(f, NoWidthResidual);
        return GSL_SUCCESS;
    }
    for (int j = p.first; j <= p.last; ++j) {
        double m = u.model.B;
        for (int i = 0; i < u.n; ++i) {
            const LineTerms& t = terms[static_cast<std::size_t>(i)];
            const double dx = j - t.position;
            m += t.amplitude * std::exp(-0.5 * dx * dx * t.inverseVariance);
        }
        gsl_vector_set(f, static_cast<std::size_t>(j - p.first),
                       m - p.y[static_cast<std::size_t>(j)]);
    }
    return GSL_SUCCESS;
}

int jacobian(const gsl_vector* x, void* params, gsl_matrix* jac)
{
    const auto& d = *static_cast<const Data*>(params);
    const LeastSquaresProblem& p = *d.problem;
    const Layout& l = d.layout;
    const Unpacked u = unpack(x, d);
    gsl_matrix_set_zero(jac);
    std::array<LineTerms, MaxPeaks> terms;
    if (!lineTerms(u, terms))
        return GSL_SUCCESS; // never asked for: such a step is never accepted
    // dv/dμ of the line variance v = Sigma² + Fano·ε·(Offset/Slope + μ)/Slope.
    const double dvdPosition = u.model.Fano * PairEnergyKeV / u.model.Slope;
    for (int j = p.first; j <= p.last; ++j) {
        double* row = gsl_matrix_ptr(jac, static_cast<std::size_t>(j - p.first), 0);
        row[l.baseline()] = 1.0;
        double dSigma = 0.0;
        double dFano = 0.0;
        for (int i = 0; i < l.n; ++i) {
            const LineTerms& t = terms[static_cast<std::size_t>(i)];
            const double dx = j - t.position;
            const double g = std::exp(-0.5 * dx * dx * t.inverseVariance);
            const double a = t.amplitude * g;
            const double dmdv = 0.5 * a * dx * dx * t.inverseVariance * t.inverseVariance;
            row[l.amplitude(i)] = g;
            row[l.position(i)] = a * dx * t.inverseVariance + dmdv * dvdPosition;
            dSigma += dmdv;
            dFano += dmdv * t.dvdFano;
        }
        if (l.freeNoise)
            row[l.noise()] = dSigma;
        if (l.freeFano)
            row[l.fano()] = dFano;
    }
    return GSL_SUCCESS;
}

// A local method needs a start width near the truth, which the step search's
// fixed start is not for lines closer than it. Takes the narrowest half width
// at half height around the start positions, above the lower end of the interval.
double startNoiseVariance(const LeastSquaresProblem& p, double fano)
{
    const auto at = [&](int j) { return p.y[static_cast<std::size_t>(j)]; };
    const double floor = std::min(at(p.first), at(p.last));
    double narrowest = std::numeric_limits<double>::infinity();
    Unpacked u;
    u.model = p.model;
    u.model.Fano = fano;
    for (const Peak& peak : p.peaks) {
        const int c = std::clamp(static_cast<int>(std::lround(peak.position)), p.first, p.last);
        const double half = (at(c) + floor) / 2.0;
        int left = c;
        while (left > p.first && at(left) > half)
            --left;
        int right = c;
        while (right < p.last && at(right) > half)
            ++right;
        // The side away from a neighbouring line is the truer one.
        const double sigma = std::max(0.5, std::min(c - left, right - c) / 1.1774);
        narrowest = std::min(narrowest, sigma * sigma - u.variance(peak.position));
    }
    return std::isfinite(narrowest) ? narrowest : p.model.Sigma * p.model.Sigma;
}

struct WorkspaceFree {
    void operator()(gsl_multifit_nlinear_workspace* w) const { gsl_multifit_nlinear_free(w); }
};
struct VectorFree {
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
struct MatrixFree {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};


// One weighted least-squares solve from x, which it moves to the solution.
class WeightedSolve {
public:
    enum class Outcome { Converged, NotConverged, Failed };

    WeightedSolve(const Data& data, std::size_t points)
        : data_(data), nData_(points), nPar_(static_cast<std::size_t>(data.layout.count()))
    {
        fdf_.f = residuals;
        fdf_.df = jacobian;
        fdf_.fvv = nullptr;
        fdf_.n = nData_;
        fdf_.p = nPar_;
        fdf_.params = const_cast<Data*>(&data_);
        settings_ = gsl_multifit_nlinear_default_parameters();
        // A few parameters against many points: the normal equations are small and well scaled.
        settings_.solver = gsl_multifit_nlinear_solver_cholesky;
        w_.reset(gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &settings_, nData_, nPar_));
    }

    Outcome run(gsl_vector* x, const gsl_vector* weights, int& iterations)
    {
        if (!w_ || gsl_multifit_nlinear_winit(x, weights, &fdf_, w_.get()) != GSL_SUCCESS)
            return Outcome::Failed;
        const LeastSquaresProblem& p = *data_.problem;
        constexpr double xtol = 1e-10;
        constexpr double gtol = 1e-10;
        constexpr double NegligibleChiSquare = 1e-6;
        // A start that is already the best fit leaves the solver no step to
        // take, which it reports as no progress.
        bool converged = gradientVanishes(NegligibleChiSquare);
        for (int iter = 1; iter <= p.maxIterations && !converged; ++iter) {
            ++iterations;
            const int status = gsl_multifit_nlinear_iterate(w_.get());
            if (status == GSL_ENOPROG) {
                // No step lowers χ² any more: at the minimum, up to rounding,
                // when no step could lower it noticeably; otherwise stuck.
                if (gradientVanishes(NegligibleChiSquare)) {
                    converged = true;
                    break;
                }
                if (iter == 1)
                    break;
            } else if (status != GSL_SUCCESS) {
                break;
            }
            int info = 0;
            converged = gsl_multifit_nlinear_test(xtol, gtol, 0.0, &info, w_.get()) == GSL_SUCCESS;
            if (!converged && p.timeUp && p.timeUp())
                break;
        }
        gsl_vector_memcpy(x, gsl_multifit_nlinear_position(w_.get()));
        return converged ? Outcome::Converged : Outcome::NotConverged;
    }

    // The covariance of the last solve, unscaled; false when it has no inverse.
    bool covariance(gsl_matrix* covar) const
    {
        return gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(w_.get()), 1e-10, covar) ==
               GSL_SUCCESS;
    }

private:
    // Whether no step could lower χ² by more than `tolerance`: the Gauss-Newton
    // decrement gᵀ(JᵀJ)⁻¹g, which does not depend on how the parameters are
    // scaled. A millionth of a unit of χ² is far below any statistical meaning.
    bool gradientVanishes(double tolerance) const
    {
        const gsl_matrix* J = gsl_multifit_nlinear_jac(w_.get());
        const gsl_vector* f = gsl_multifit_nlinear_residual(w_.get());
        // A line without width has no slope to follow, which is no optimum.
        double f2 = 0.0;
        gsl_blas_ddot(f, f, &f2);
        if (!(f2 < NoWidthResidual))
            return false;
        std::unique_ptr<gsl_vector, VectorFree> g(gsl_vector_alloc(nPar_));
        std::unique_ptr<gsl_vector, VectorFree> step(gsl_vector_alloc(nPar_));
        std::unique_ptr<gsl_matrix, MatrixFree> inverse(gsl_matrix_alloc(nPar_, nPar_));
        gsl_blas_dgemv(CblasTrans, 1.0, J, f, 0.0, g.get());
        gsl_multifit_nlinear_covar(J, 1e-10, inverse.get());
        gsl_blas_dgemv(CblasNoTrans, 1.0, inverse.get(), g.get(), 0.0, step.get());
        double decrement = 0.0;
        gsl_blas_ddot(g.get(), step.get(), &decrement);
        return std::isfinite(decrement) && decrement <= tolerance;
    }

    const Data& data_;
    std::size_t nData_;
    std::size_t nPar_;
    gsl_multifit_nlinear_fdf fdf_{};
    gsl_multifit_nlinear_parameters settings_{};
    std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceFree> w_;
};

std::vector<double> modelValues(const Unpacked& u, const LeastSquaresProblem& p)
{
    std::vector<double> m(p.y.size(), 0.0);
    for (int j = p.first; j <= p.last; ++j)
        m[static_cast<std::size_t>(j)] = FitModel(j, u.peaks(), u.model);
    return m;
}

// Reweighted solves until the weights 1/m stand still, from x and the given
// first weights. The model of the solution is left in `model`.
WeightedSolve::Outcome maximumLikelihood(WeightedSolve& solve, const Data& data, gsl_vector* x,
                                         gsl_vector* weights, int& iterations,
                                         std::vector<double>& model)
{
    const LeastSquaresProblem& p = *data.problem;
    // Linear convergence, mostly within ten rounds; the cap bounds the pathological.
    constexpr int MaxRounds = 200;
    constexpr double Tolerance = 1e-9;
    // Where two fits of different widths pull at each other, the plain
    // fixed-point step swings between them; a step part of the way, halved
    // whenever the weights stop settling, leads to the same fixed point.
    double share = 1.0;
    double previousChange = std::numeric_limits<double>::infinity();
    for (int round = 0; round < MaxRounds; ++round) {
        const WeightedSolve::Outcome o = solve.run(x, weights, iterations);
        if (o != WeightedSolve::Outcome::Converged)
            return o;
        model = modelValues(unpack(x, data), p);
        double change = 0.0;
        for (int j = p.first; j <= p.last; ++j) {
            const auto k = static_cast<std::size_t>(j - p.first);
            const double w = 1.0 / std::max(model[static_cast<std::size_t>(j)], MinModelCounts);
            if (!std::isfinite(w))
                return WeightedSolve::Outcome::Failed;
            change = std::max(change, std::fabs(w / gsl_vector_get(weights, k) - 1.0));
        }
        if (change <= Tolerance)
            return WeightedSolve::Outcome::Converged;
        if (round > 0 && change >= previousChange)
            share = std::max(share / 2.0, 1.0 / 16.0);
        previousChange = change;
        for (int j = p.first; j <= p.last; ++j) {
            const auto k = static_cast<std::size_t>(j - p.first);
            const double w = 1.0 / std::max(model[static_cast<std::size_t>(j)], MinModelCounts);
            gsl_vector_set(weights, k, (1.0 - share) * gsl_vector_get(weights, k) + share * w);
        }
        if (p.timeUp && p.timeUp())
            return WeightedSolve::Outcome::NotConverged;
    }
    return WeightedSolve::Outcome::NotConverged;
}

} // namespace

double PearsonChiSquare(std::span<const double> y, std::span<const double> m, int first, int last)
{
    double chi2 = 0.0;
    for (int j = first; j <= last; ++j) {
        const double mj = m[static_cast<std::size_t>(j)];
        const double d = y[static_cast<std::size_t>(j)] - mj;
        chi2 += d * d / std::max(mj, MinModelCounts);
    }
    return chi2;
}

LeastSquaresResult FitLeastSquares(const LeastSquaresProblem& p)
{
    // GSL's default handler aborts the program; statuses are checked here instead.
    gsl_set_error_handler_off();

    LeastSquaresResult result;
    result.peaks = p.peaks;
    result.model = p.model;

    Data data{&p, {}, 0.0, p.model.Fano};
    Layout& layout = data.layout;
    layout.n = static_cast<int>(p.peaks.size());
    layout.freeNoise = layout.n > 0 && p.freeWidths;
    layout.freeFano = layout.freeNoise && p.freeFano;
    data.fixedNoiseVariance = p.model.Sigma * p.model.Sigma;
    if (layout.n > MaxPeaks)
        return result;
    const int points = p.last - p.first + 1;
    if (points <= layout.count() || p.first < 0 || p.last >= static_cast<int>(p.y.size())) {
        result.status = LeastSquaresResult::Status::TooFewPoints;
        return result;
    }
    const auto nData = static_cast<std::size_t>(points);

    std::unique_ptr<gsl_vector, VectorFree> x(gsl_vector_alloc(std::size_t(layout.count())));
    std::unique_ptr<gsl_vector, VectorFree> weights(gsl_vector_alloc(nData));
    for (int i = 0; i < layout.n; ++i) {
        gsl_vector_set(x.get(), layout.amplitude(i),
                       p.peaks[static_cast<std::size_t>(i)].amplitude);
        gsl_vector_set(x.get(), layout.position(i), p.peaks[static_cast<std::size_t>(i)].position);
    }
    gsl_vector_set(x.get(), layout.baseline(), p.model.B);
    if (layout.freeNoise)
        gsl_vector_set(x.get(), layout.noise(),
                       startNoiseVariance(p, layout.freeFano ? p.model.Fano : 0.0));
    if (layout.freeFano)
        gsl_vector_set(x.get(), layout.fano(), p.model.Fano);
    // The first round weighs by the counts, as the model is not yet near them.
    for (int j = p.first; j <= p.last; ++j)
        gsl_vector_set(weights.get(), static_cast<std::size_t>(j - p.first),
                       1.0 / std::max(p.y[static_cast<std::size_t>(j)], 1.0));

    std::unique_ptr<gsl_vector, VectorFree> start(gsl_vector_alloc(std::size_t(layout.count())));
    gsl_vector_memcpy(start.get(), x.get());
    std::unique_ptr<gsl_vector, VectorFree> firstWeights(gsl_vector_alloc(nData));
    gsl_vector_memcpy(firstWeights.get(), weights.get());

    std::vector<double> model;
    auto solve = std::make_unique<WeightedSolve>(data, nData);
    WeightedSolve::Outcome outcome =
        maximumLikelihood(*solve, data, x.get(), weights.get(), result.iterations, model);
    // Neither the noise variance nor the Fano factor can be below 0. Where the
    // widths of the lines ask for less, the best model lies at that bound: it
    // is fitted again, from the same start, with the parameter held at 0.
    const Layout full = layout;
    for (int pass = 0; pass < 2 && outcome == WeightedSolve::Outcome::Converged; ++pass) {
        Layout held = layout;
        if (layout.freeNoise && layout.freeFano && gsl_vector_get(x.get(), layout.noise()) < 0)
            held.freeNoise = false;
        else if (layout.freeFano && layout.freeNoise && gsl_vector_get(x.get(), layout.fano()) < 0)
            held.freeFano = false;
        else
            break;
        std::unique_ptr<gsl_vector, VectorFree> rest(gsl_vector_alloc(std::size_t(held.count())));
        const auto take = [&](int from, int to) {
            gsl_vector_set(rest.get(), std::size_t(to), gsl_vector_get(start.get(), std::size_t(from)));
        };
        for (int i = 0; i < held.n; ++i) {
            take(full.amplitude(i), held.amplitude(i));
            take(full.position(i), held.position(i));
        }
        take(full.baseline(), held.baseline());
        if (held.freeNoise)
            gsl_vector_set(rest.get(), std::size_t(held.noise()),
                           startNoiseVariance(p, held.freeFano ? p.model.Fano : 0.0));
        if (held.freeFano)
            take(full.fano(), held.fano());
        if (!held.freeNoise)
            data.fixedNoiseVariance = 0.0;
        if (!held.freeFano)
            data.fixedFano = 0.0;
        layout = held;
        x = std::move(rest);
        gsl_vector_memcpy(weights.get(), firstWeights.get());
        solve = std::make_unique<WeightedSolve>(data, nData);
        outcome = maximumLikelihood(*solve, data, x.get(), weights.get(), result.iterations, model);
    }
    const Unpacked end = unpack(x.get(), data);
    result.peaks.assign(end.peaks().begin(), end.peaks().end());
    result.model = end.model;
    result.sigmaFree = layout.freeNoise;
    result.fanoFree = layout.freeFano;
    result.freeParameters = layout.count();
    if (outcome != WeightedSolve::Outcome::Converged)
        return result;

    const auto nPar = static_cast<std::size_t>(layout.count());
    result.chi2PerDof =
        PearsonChiSquare(p.y, model, p.first, p.last) / static_cast<double>(points - layout.count());

    // At the fixed point the weights are 1/m, so the unscaled covariance is the
    // inverse Fisher information of Poisson counts; scaled by χ²/dof it also
    // holds for counts that scatter more (or less) than Poisson.
    std::unique_ptr<gsl_matrix, MatrixFree> covar(gsl_matrix_alloc(nPar, nPar));
    if (!solve->covariance(covar.get())) {
        result.status = LeastSquaresResult::Status::Singular;
        return result;
    }
    std::vector<double> errors(nPar);
    for (std::size_t k = 0; k < nPar; ++k) {
        const double c = gsl_matrix_get(covar.get(), k, k);
        if (!(c > 0) || !std::isfinite(c) || !std::isfinite(result.chi2PerDof)) {
            result.status = LeastSquaresResult::Status::Singular;
            return result;
        }
        errors[k] = std::sqrt(c * result.chi2PerDof);
    }
    for (int i = 0; i < layout.n; ++i) {
        result.amplitudeErrors.push_back(errors[static_cast<std::size_t>(layout.amplitude(i))]);
        result.positionErrors.push_back(errors[static_cast<std::size_t>(layout.position(i))]);
    }
    result.baselineError = errors[static_cast<std::size_t>(layout.baseline())];
    if (layout.freeNoise) {
        // The uncertainty of the variance carried over to Sigma; near zero,
        // where that grows without bound, the square root of the variance's own.
        const double varianceError = errors[static_cast<std::size_t>(layout.noise())];
        const double sigma = result.model.Sigma;
        result.sigmaError = std::sqrt(varianceError);
        if (sigma > 0)
            result.sigmaError = std::min(result.sigmaError, varianceError / (2.0 * sigma));
    }
    if (layout.freeFano)
        result.fanoError = errors[static_cast<std::size_t>(layout.fano())];
    result.status = LeastSquaresResult::Status::Converged;
    return result;
}

} // namespace quarvel
