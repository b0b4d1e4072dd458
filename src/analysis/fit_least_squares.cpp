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
struct Layout {
    int n = 0;
    bool widthFree = false; // Sigma and Fano shape the model only when there are peaks
    bool freeFano = false;

    int amplitude(int i) const { return i; }
    int position(int i) const { return n + i; }
    int sigma() const { return 2 * n; }
    int baseline() const { return widthFree ? 2 * n + 1 : 0; }
    int fano() const { return 2 * n + 2; }
    int count() const { return widthFree ? 2 * n + 2 + (freeFano ? 1 : 0) : 1; }
};

struct Data {
    const LeastSquaresProblem* problem;
    Layout layout;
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

Unpacked unpack(const gsl_vector* x, const Layout& l, const LeastSquaresProblem& p)
{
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
    u.noiseVariance = l.widthFree ? gsl_vector_get(x, l.sigma()) : p.model.Sigma * p.model.Sigma;
    if (l.freeFano)
        model.Fano = gsl_vector_get(x, l.fano());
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
    const Unpacked u = unpack(x, d.layout, p);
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
    const Unpacked u = unpack(x, l, p);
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
        if (l.widthFree)
            row[l.sigma()] = dSigma;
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

} // namespace

LeastSquaresResult FitLeastSquares(const LeastSquaresProblem& p)
{
    // GSL's default handler aborts the program; statuses are checked here instead.
    gsl_set_error_handler_off();

    LeastSquaresResult result;
    result.peaks = p.peaks;
    result.model = p.model;

    Layout layout;
    layout.n = static_cast<int>(p.peaks.size());
    layout.widthFree = layout.n > 0;
    layout.freeFano = layout.widthFree && p.freeFano;
    result.sigmaFree = layout.widthFree;
    if (layout.n > MaxPeaks)
        return result;
    const int points = p.last - p.first + 1;
    const int parameters = layout.count();
    if (points <= parameters || p.first < 0 || p.last >= static_cast<int>(p.y.size())) {
        result.status = LeastSquaresResult::Status::TooFewPoints;
        return result;
    }
    const auto nData = static_cast<std::size_t>(points);
    const auto nPar = static_cast<std::size_t>(parameters);

    Data data{&p, layout};
    std::unique_ptr<gsl_vector, VectorFree> x(gsl_vector_alloc(nPar));
    std::unique_ptr<gsl_vector, VectorFree> weights(gsl_vector_alloc(nData));
    for (int i = 0; i < layout.n; ++i) {
        gsl_vector_set(x.get(), layout.amplitude(i),
                       p.peaks[static_cast<std::size_t>(i)].amplitude);
        gsl_vector_set(x.get(), layout.position(i), p.peaks[static_cast<std::size_t>(i)].position);
    }
    gsl_vector_set(x.get(), layout.baseline(), p.model.B);
    if (layout.widthFree)
        gsl_vector_set(x.get(), layout.sigma(),
                       startNoiseVariance(p, layout.freeFano ? p.model.Fano : 0.0));
    if (layout.freeFano)
        gsl_vector_set(x.get(), layout.fano(), p.model.Fano);
    for (int j = p.first; j <= p.last; ++j)
        gsl_vector_set(weights.get(), static_cast<std::size_t>(j - p.first),
                       1.0 / std::max(p.y[static_cast<std::size_t>(j)], 1.0));

    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = residuals;
    fdf.df = jacobian;
    fdf.fvv = nullptr;
    fdf.n = nData;
    fdf.p = nPar;
    fdf.params = &data;
    gsl_multifit_nlinear_parameters settings = gsl_multifit_nlinear_default_parameters();
    // A few parameters against many points: the normal equations are small and well scaled.
    settings.solver = gsl_multifit_nlinear_solver_cholesky;
    std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceFree> w(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &settings, nData, nPar));
    if (!w || gsl_multifit_nlinear_winit(x.get(), weights.get(), &fdf, w.get()) != GSL_SUCCESS)
        return result;

    constexpr double xtol = 1e-10;
    constexpr double gtol = 1e-10;
    bool converged = false;
    for (int iter = 1; iter <= p.maxIterations && !converged; ++iter) {
        result.iterations = iter;
        const int status = gsl_multifit_nlinear_iterate(w.get());
        if (status == GSL_ENOPROG && iter == 1)
            break;
        if (status != GSL_SUCCESS && status != GSL_ENOPROG)
            break;
        int info = 0;
        converged = gsl_multifit_nlinear_test(xtol, gtol, 0.0, &info, w.get()) == GSL_SUCCESS;
        if (!converged && p.timeUp && p.timeUp())
            break;
    }
    const Unpacked end = unpack(gsl_multifit_nlinear_position(w.get()), layout, p);
    result.peaks.assign(end.peaks().begin(), end.peaks().end());
    result.model = end.model;
    if (!converged)
        return result;

    const gsl_vector* f = gsl_multifit_nlinear_residual(w.get());
    double chi2 = 0.0;
    gsl_blas_ddot(f, f, &chi2);
    result.chi2PerDof = chi2 / static_cast<double>(points - parameters);

    std::unique_ptr<gsl_matrix, MatrixFree> covar(gsl_matrix_alloc(nPar, nPar));
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(w.get()), 1e-10, covar.get());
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
    if (layout.widthFree) {
        // The uncertainty of the variance carried over to Sigma; near zero,
        // where that grows without bound, the square root of the variance's own.
        const double varianceError = errors[static_cast<std::size_t>(layout.sigma())];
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
