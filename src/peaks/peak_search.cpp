// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/peak_search.h"

#include "analysis/fit_least_squares.h"
#include "peaks/element_identification.h"
#include "peaks/line_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quarvel {

namespace {

constexpr double FwhmPerSigma = 2.3548200450309493;
// The standard Fano factor of the program, for widths measured on too few lines
// to tell the noise from the statistics.
constexpr double StandardFano = 0.113;
constexpr double MinPlausibleFano = 0.08;
// Relative uncertainty of measured widths at least, and of the first rough
// widths from half heights.
constexpr double MinWidthError = 0.005;
constexpr double RoughWidthError = 0.1;
constexpr double MaxPlausibleFano = 0.16;
// How far a silicon detector's Fano factor may lie from the standard one.
constexpr double StandardFanoError = 0.008;
// The least-squares engine fits at most this many lines at once.
constexpr std::size_t MaxClusterPeaks = 12;
// Lines whose widths are measured stand out this many standard deviations.
constexpr double StrongLine = 20.0;
// Lines added where a fit leaves a significant excess, per group of peaks.
constexpr int MaxAddedPeaks = 3;
// A line this many times higher than a line beside it bends the filter's view
// of that line.
constexpr double FlankHeights = 5.0;
// A line in a flank must stand out this many times the significance asked
// for: what a line's shape leaves beside it (a tail of incomplete charge
// collection) is no line.
constexpr double FlankSignificance = 2.0;
// A fit with χ²/dof above this leaves room for a line it does not have.
constexpr double PoorFit = 1.5;
// Between lines closer than this many widths the continuum estimate rises:
// the clipping window spans both lines and cannot reach down between them.
// Lines fitted together are at most about this far apart.
constexpr double CloseFwhm = 3.0;

struct Candidate {
    double index = 0.0;
    double amplitude = 0.0;
};

// Local maxima of the counts filtered with a zero-area kernel (the negative
// second derivative of a Gaussian a little narrower than the line): a linear
// continuum gives zero, and a shoulder on a bigger line still gives a maximum.
// With `signal` the filter runs over it, with the noise of the counts `y`.
std::vector<Candidate> filterCandidates(const std::vector<double>& y,
                                        const std::vector<double>& net, const PeakWidths& widths,
                                        double threshold,
                                        const std::vector<double>* signal = nullptr)
{
    const int n = static_cast<int>(y.size());
    std::vector<double> z(y.size(), 0.0);
    std::vector<double> floored(y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        floored[i] = std::max(y[i], 1.0);
    std::vector<double> kernel;
    std::vector<double> kernel2;
    double kernelWidth = 0.0;
    int h = 0;
    for (int i = 0; i < n; ++i) {
        const double s = std::max(0.5, 0.7 * widths.sigma(i));
        // The width changes slowly along the spectrum; a kernel serves until
        // it is a percent off.
        if (std::fabs(s - kernelWidth) > 0.01 * s) {
            kernelWidth = s;
            h = std::max(2, static_cast<int>(std::ceil(3.0 * s)));
            kernel.assign(static_cast<std::size_t>(2 * h + 1), 0.0);
            double mean = 0.0;
            for (int k = -h; k <= h; ++k) {
                const double u = k * k / (s * s);
                kernel[static_cast<std::size_t>(k + h)] = (1.0 - u) * std::exp(-0.5 * u);
                mean += kernel[static_cast<std::size_t>(k + h)];
            }
            mean /= 2 * h + 1;
            for (double& c : kernel)
                c -= mean;
            kernel2.resize(kernel.size());
            for (std::size_t k = 0; k < kernel.size(); ++k)
                kernel2[k] = kernel[k] * kernel[k];
        }
        if (i - h < 0 || i + h >= n)
            continue;
        // Only a maximum over the continuum is a candidate: elsewhere the
        // filter need not be known.
        const auto above = [&](int j) {
            return j >= 0 && j < n && net[static_cast<std::size_t>(j)] > 0;
        };
        if (!above(i - 1) && !above(i) && !above(i + 1))
            continue;
        const double* c = kernel.data();
        const double* c2 = kernel2.data();
        const double* yk = (signal ? signal->data() : y.data()) + (i - h);
        const double* fk = floored.data() + (i - h);
        double f = 0.0;
        double v = 0.0;
        for (int k = 0; k <= 2 * h; ++k) {
            f += c[k] * yk[k];
            v += c2[k] * fk[k];
        }
        z[static_cast<std::size_t>(i)] = f / std::sqrt(v);
    }
    std::vector<Candidate> found;
    for (int i = 1; i + 1 < n; ++i) {
        const double zi = z[static_cast<std::size_t>(i)];
        if (zi >= threshold && zi > z[static_cast<std::size_t>(i - 1)] &&
            zi >= z[static_cast<std::size_t>(i + 1)] && net[static_cast<std::size_t>(i)] > 0)
            found.push_back({double(i), net[static_cast<std::size_t>(i)]});
    }
    return found;
}

struct FittedCluster {
    std::vector<FoundPeak> peaks;
    std::vector<double> sigmas; // channels, for the width measurement
    std::vector<double> sigmaErrors;
};

class ClusterFitter {
public:
    // `final` fits found lines for the result; otherwise the fits only find
    // the lines to measure widths on, and the quick fit serves all of them.
    ClusterFitter(const std::vector<double>& y, const std::vector<double>& background,
                  const PeakWidths& widths, double significance, bool final = true)
        : y_(y), background_(background), widths_(widths), significance_(significance),
          final_(final)
    {
    }

    // Fits the lines at `start` (point indices) together; adds lines where the
    // fit leaves a significant excess and drops lines that are not significant.
    std::vector<FoundPeak> fit(std::vector<Candidate> start) const
    {
        const int n = static_cast<int>(y_.size());
        std::vector<FoundPeak> kept;
        bool triedTwo = false;
        // The line last added where the fit left an excess, until a fit with it succeeds.
        double justAdded = std::numeric_limits<double>::quiet_NaN();
        for (int added = 0; !start.empty();) {
            std::sort(start.begin(), start.end(),
                      [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
            setRegion(start, n);
            Solved s = solve(start);
            if (!s.ok) {
                // A line the fit ran away with goes; else, when a line was
                // just added, it goes and no more are added: the fit without
                // it stood. Else two lines ran into one another: the bigger stays.
                const auto addedLine =
                    std::find_if(start.begin(), start.end(),
                                 [&](const Candidate& c) { return c.index == justAdded; });
                if (s.bad >= 0) {
                    start.erase(start.begin() + s.bad);
                } else if (addedLine != start.end()) {
                    start.erase(addedLine);
                    added = MaxAddedPeaks;
                } else {
                    dropWeakest(start);
                }
                justAdded = std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            justAdded = std::numeric_limits<double>::quiet_NaN();
            // Further fits start where this one ended, so that a line whose
            // start was taken by its neighbour keeps its place.
            for (std::size_t i = 0; i < s.peaks.size(); ++i)
                start[i] = {s.peaks[i].index,
                            s.peaks[i].area / (widths_.sigma(s.peaks[i].index) * 2.5066)};
            // Two lines closer than half their width are one line the fit has
            // split: the smaller goes.
            int split = -1;
            for (std::size_t i = 0; i + 1 < s.peaks.size() && split < 0; ++i)
                for (std::size_t j = i + 1; j < s.peaks.size() && split < 0; ++j)
                    if (std::fabs(s.peaks[i].index - s.peaks[j].index) <
                        0.4 * widths_.fwhm(s.peaks[i].index))
                        split = static_cast<int>(s.peaks[i].area < s.peaks[j].area ? i : j);
            if (split >= 0) {
                start.erase(start.begin() + split);
                continue;
            }
            // The weakest line below the significance goes, and the rest is
            // fitted again. A line must also stand out of the misfit (the
            // uncertainty scaled by χ²/dof) by up to 3σ: the residue of a
            // strong line's shape is no line.
            const auto weak = [&](const FoundPeak& p) {
                return p.significance < significance_ ||
                       p.area < std::min(significance_, 3.0) * p.areaError;
            };
            int weakest = -1;
            for (std::size_t i = 0; i < s.peaks.size(); ++i)
                if (weak(s.peaks[i]) &&
                    (weakest < 0 || s.peaks[i].significance <
                                        s.peaks[static_cast<std::size_t>(weakest)].significance))
                    weakest = static_cast<int>(i);
            if (weakest >= 0) {
                start.erase(start.begin() + weakest);
                continue;
            }
            if (added < MaxAddedPeaks && start.size() < MaxClusterPeaks) {
                if (const std::optional<Candidate> more = excess(s, start)) {
                    start.push_back(*more);
                    justAdded = more->index;
                    ++added;
                    continue;
                }
                // Two lines closer than a width make one peak wider than a
                // line: where the fit is poor, the biggest peak is tried as two.
                if (!triedTwo && s.chi2PerDof > PoorFit) {
                    triedTwo = true;
                    if (const std::optional<Candidate> other = partner(s)) {
                        start.push_back(*other);
                        justAdded = other->index;
                        ++added;
                        continue;
                    }
                }
            }
            kept = std::move(s.peaks);
            // Lines closer than about a width are resolved by the engine,
            // from where the quick fit left them.
            bool overlapping = false;
            for (std::size_t i = 0; i + 1 < kept.size(); ++i)
                overlapping = overlapping ||
                              kept[i + 1].index - kept[i].index < 1.2 * widths_.fwhm(kept[i].index);
            if (final_ && overlapping) {
                const Solved e = solve(start, true);
                if (e.ok && e.peaks.size() == kept.size())
                    kept = e.peaks;
            }
            if (final_)
                addWidthUncertainty(kept);
            break;
        }
        return kept;
    }

    // Lines close together with one width, free, for measuring the widths;
    // nullopt when the fit fails. Returns (sigma, its error) in channels.
    std::optional<std::pair<double, double>> freeWidth(std::vector<Candidate> start) const
    {
        std::sort(start.begin(), start.end(),
                  [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
        setRegion(start, static_cast<int>(y_.size()), true);
        LeastSquaresProblem p = problem(start);
        // One width for the lines, from the width where they are.
        p.model.Fano = 0.0;
        p.model.Sigma = widths_.sigma(0.5 * (start.front().index + start.back().index));
        const LeastSquaresResult r = FitKnownWidths(p.y, p.first, p.last, p.peaks, p.model, true);
        if (r.status != LeastSquaresResult::Status::Converged || !r.sigmaFree)
            return std::nullopt;
        return std::make_pair(r.model.Sigma, r.sigmaError);
    }

private:
    struct Solved {
        bool ok = false;
        std::vector<FoundPeak> peaks;
        std::vector<double> model; // over the region, continuum included
        double scale = 1.0;        // errors are scaled by √max(1, χ²/dof)
        double chi2PerDof = 1.0;
        int bad = -1; // a line the fit ran away with: no counts, or out of the region
    };

    void setRegion(const std::vector<Candidate>& start, int n, bool raw = false) const
    {
        const double lo = start.front().index - 3.5 * widths_.sigma(start.front().index);
        const double hi = start.back().index + 3.5 * widths_.sigma(start.back().index);
        first_ = std::clamp(static_cast<int>(std::floor(lo)), 0, n - 1);
        last_ = std::clamp(static_cast<int>(std::ceil(hi)), 0, n - 1);
        // Enough points for the free parameters.
        const int need = 2 * static_cast<int>(start.size()) + 4;
        while (last_ - first_ + 1 < need && (first_ > 0 || last_ < n - 1)) {
            first_ = std::max(0, first_ - 1);
            last_ = std::min(n - 1, last_ + 1);
        }
        // The continuum is taken out and its mean put back, so the weights of
        // the counts stay near their Poisson variances while the flat baseline
        // of the fit takes up what the continuum estimate missed.
        // Raw counts on a flat baseline for measuring widths: under a very
        // strong line the continuum estimate rises a little and would cut
        // the line's foot.
        // Under a group with lines close together the continuum is at most
        // the straight line between its values at the region's ends, which
        // lie beyond the lines' reach; a continuum that sags below that line
        // keeps its estimate.
        under_.assign(background_.begin() + first_, background_.begin() + last_ + 1);
        bool close = false;
        for (std::size_t k = 1; k < start.size(); ++k)
            close = close || start[k].index - start[k - 1].index <
                                 CloseFwhm * widths_.fwhm(start[k - 1].index);
        if (close && !raw && under_.size() > 1) {
            const double a = under_.front();
            const double b = under_.back();
            const auto len = static_cast<double>(under_.size() - 1);
            for (std::size_t j = 0; j < under_.size(); ++j) {
                const double chord = a + (b - a) * static_cast<double>(j) / len;
                under_[j] = std::min(under_[j], chord);
            }
        }
        level_ = 0.0;
        for (const double u : under_)
            level_ += u;
        level_ /= last_ - first_ + 1;
        shifted_.resize(static_cast<std::size_t>(last_ - first_ + 1));
        for (int j = first_; j <= last_; ++j)
            shifted_[static_cast<std::size_t>(j - first_)] =
                raw ? y_[static_cast<std::size_t>(j)]
                    : y_[static_cast<std::size_t>(j)] -
                          under_[static_cast<std::size_t>(j - first_)] + level_;
    }

    // The widths a + b·i as the engine's model: noise² = a, Fano·ε = b.
    LeastSquaresProblem problem(const std::vector<Candidate>& start) const
    {
        LeastSquaresProblem p;
        p.y = shifted_;
        p.first = 0;
        p.last = last_ - first_;
        for (const Candidate& c : start)
            p.peaks.push_back({std::max(c.amplitude, 1.0), c.index - first_});
        p.model.Offset = first_; // the engine's index 0 is the region's first point
        p.model.Slope = 1.0;
        p.model.Sigma = std::sqrt(std::max(widths_.a, 0.0));
        p.model.Fano = widths_.b / PairEnergyKeV;
        p.model.B = level_;
        p.freeWidths = false;
        p.freeFano = false;
        p.maxIterations = 100;
        return p;
    }

    // `engine` fits with the program's least-squares engine; otherwise the
    // quicker fit of lines of known widths, for deciding which lines there are.
    Solved solve(const std::vector<Candidate>& start, bool engine = false) const
    {
        Solved s;
        const LeastSquaresProblem p = problem(start);
        const LeastSquaresResult r =
            engine ? FitLeastSquares(p) : FitKnownWidths(p.y, p.first, p.last, p.peaks, p.model);
        if (r.status != LeastSquaresResult::Status::Converged)
            return s;
        // Below a χ²/dof of 1 the scatter is smaller than Poisson only by
        // chance; the Poisson uncertainties are the floor.
        const double chi = std::sqrt(std::max(r.chi2PerDof, 1e-12));
        s.scale = std::max(1.0, chi) / chi;
        s.chi2PerDof = r.chi2PerDof;
        const double shift = r.model.B - level_;
        for (std::size_t i = 0; i < r.peaks.size(); ++i) {
            const double index = r.peaks[i].position + first_;
            if (!(index >= first_ && index <= last_) || !(r.peaks[i].amplitude > 0)) {
                s.bad = static_cast<int>(i);
                return s;
            }
            const double sigma = widths_.sigma(index);
            const double toArea = sigma * std::sqrt(2.0 * std::numbers::pi);
            FoundPeak f;
            f.index = index;
            f.positionError = r.positionErrors[i] * s.scale;
            f.fwhm = FwhmPerSigma * sigma;
            f.area = r.peaks[i].amplitude * toArea;
            f.areaError = r.amplitudeErrors[i] * s.scale * toArea;
            // Against the Poisson noise alone: a misfit of a neighbour (or of a
            // line not yet in the fit) must not make a line insignificant.
            const double poissonError = r.amplitudeErrors[i] / chi * toArea;
            f.significance = poissonError > 0 ? f.area / poissonError : 0.0;
            const int n = static_cast<int>(y_.size());
            f.first = std::clamp(static_cast<int>(std::floor(index - f.fwhm)), 0, n - 1);
            f.last = std::clamp(static_cast<int>(std::ceil(index + f.fwhm)), 0, n - 1);
            double under = 0.0;
            for (int j = f.first; j <= f.last; ++j)
                under += (j >= first_ && j <= last_ ? under_[static_cast<std::size_t>(j - first_)]
                                                    : background_[static_cast<std::size_t>(j)]) +
                         shift;
            f.background = std::max(0.0, under);
            f.resolvedByFit = start.size() > 1;
            s.peaks.push_back(f);
        }
        s.model.resize(shifted_.size());
        std::vector<Peak> fitted = r.peaks;
        for (int j = first_; j <= last_; ++j)
            s.model[static_cast<std::size_t>(j - first_)] = FitModel(j - first_, fitted, r.model);
        s.ok = true;
        return s;
    }

    // The place where the counts stand most significantly above the fit, if
    // that is more than the significance: a line the fit is missing.
    std::optional<Candidate> excess(const Solved& s, const std::vector<Candidate>& start) const
    {
        double best = significance_;
        std::optional<Candidate> found;
        const int len = last_ - first_ + 1;
        // Near the ends of the region the excess is the tail of a line outside,
        // which a group of its own fits.
        const double lo = start.front().index - 2.0 * widths_.sigma(start.front().index) - first_;
        const double hi = start.back().index + 2.0 * widths_.sigma(start.back().index) - first_;
        // One width for the whole region: it is a few line widths long.
        const double sigma = widths_.sigma(0.5 * (first_ + last_));
        const int h = std::max(1, static_cast<int>(std::ceil(2.0 * sigma)));
        std::vector<double> gauss(static_cast<std::size_t>(h + 1));
        for (int k = 0; k <= h; ++k)
            gauss[static_cast<std::size_t>(k)] = std::exp(-0.5 * k * k / (sigma * sigma));
        for (int i = std::max(0, static_cast<int>(std::ceil(lo)));
             i < std::min(len, static_cast<int>(std::floor(hi)) + 1); ++i) {
            double f = 0.0;
            double v = 0.0;
            double norm = 0.0;
            for (int k = std::max(0, i - h); k <= std::min(len - 1, i + h); ++k) {
                const double g = gauss[static_cast<std::size_t>(std::abs(k - i))];
                const double m = std::max(s.model[static_cast<std::size_t>(k)], 1.0);
                f += g * (shifted_[static_cast<std::size_t>(k)] - m);
                v += g * g * m;
                norm += g * g;
            }
            const double z = f / std::sqrt(v);
            if (z > best) {
                best = z;
                found = Candidate{double(i + first_), std::max(1.0, f / norm)};
            }
        }
        // Not on a line already fitted: there the excess is its shape, not a new line.
        if (found)
            for (const FoundPeak& p : s.peaks)
                if (std::fabs(p.index - found->index) < 0.5 * widths_.sigma(p.index))
                    return std::nullopt;
        return found;
    }

    // The areas of lines fitted with measured widths also carry the widths'
    // uncertainty: the change of the areas when the lines are fitted one
    // standard uncertainty wider, that of the widths where the lines lie
    // (the further from the measured lines, the larger).
    void addWidthUncertainty(std::vector<FoundPeak>& peaks) const
    {
        if (peaks.empty())
            return;
        double middle = 0.0;
        for (const FoundPeak& p : peaks)
            middle += p.index;
        middle /= static_cast<double>(peaks.size());
        // The change is taken for a step of the widths' uncertainty where
        // they were measured, and scaled to their uncertainty here: a bigger
        // step would move weak lines beyond where the change is linear.
        const double e = widths_.relativeError;
        if (!(e > 0))
            return;
        const double scale = widths_.relativeErrorAt(middle) / e;
        PeakWidths wider = widths_;
        wider.a *= (1.0 + e) * (1.0 + e);
        wider.b *= (1.0 + e) * (1.0 + e);
        wider.relativeError = 0.0;
        wider.growthError = 0.0;
        const ClusterFitter other(y_, background_, wider, significance_, false);
        std::vector<Candidate> at;
        for (const FoundPeak& p : peaks)
            at.push_back({p.index, p.area / (wider.sigma(p.index) * 2.5066)});
        other.setRegion(at, static_cast<int>(y_.size()));
        const Solved s = other.solve(at);
        if (!s.ok || s.peaks.size() != peaks.size())
            return;
        for (std::size_t k = 0; k < peaks.size(); ++k)
            peaks[k].areaError =
                std::hypot(peaks[k].areaError, scale * (s.peaks[k].area - peaks[k].area));
    }

    // A second line beside the biggest fitted one, on the side where the
    // counts stand above the fit.
    std::optional<Candidate> partner(const Solved& s) const
    {
        const auto biggest = std::max_element(
            s.peaks.begin(), s.peaks.end(),
            [](const FoundPeak& a, const FoundPeak& b) { return a.area < b.area; });
        if (biggest == s.peaks.end())
            return std::nullopt;
        const double sigma = widths_.sigma(biggest->index);
        const int len = last_ - first_ + 1;
        const auto side = [&](double from, double to) {
            double sum = 0.0;
            for (int k = std::max(0, static_cast<int>(std::ceil(from)) - first_);
                 k <= std::min(len - 1, static_cast<int>(std::floor(to)) - first_); ++k)
                sum += shifted_[static_cast<std::size_t>(k)] - s.model[static_cast<std::size_t>(k)];
            return sum;
        };
        const double left = side(biggest->index - 2.5 * sigma, biggest->index - 0.8 * sigma);
        const double right = side(biggest->index + 0.8 * sigma, biggest->index + 2.5 * sigma);
        if (std::max(left, right) <= 0.0)
            return std::nullopt;
        const double shift = (right > left ? 1.0 : -1.0) * 1.2 * sigma;
        const double amplitude = biggest->area / (sigma * 2.5066);
        return Candidate{biggest->index + shift, 0.5 * amplitude};
    }

    static void dropWeakest(std::vector<Candidate>& start)
    {
        const auto weakest = std::min_element(
            start.begin(), start.end(),
            [](const Candidate& a, const Candidate& b) { return a.amplitude < b.amplitude; });
        start.erase(weakest);
    }

    const std::vector<double>& y_;
    const std::vector<double>& background_;
    PeakWidths widths_;
    double significance_;
    bool final_;
    // Working state of the group being fitted.
    mutable int first_ = 0;
    mutable int last_ = 0;
    mutable double level_ = 0.0;
    mutable std::vector<double> shifted_;
    mutable std::vector<double> under_; // the continuum over the region
};

// Groups of candidates whose fit regions would overlap; each group is fitted as one.
std::vector<std::vector<Candidate>> groups(const std::vector<Candidate>& candidates,
                                           const PeakWidths& widths)
{
    std::vector<std::vector<Candidate>> out;
    for (const Candidate& c : candidates) {
        if (!out.empty()) {
            const Candidate& prev = out.back().back();
            const double reach = 3.5 * (widths.sigma(prev.index) + widths.sigma(c.index));
            if (c.index - prev.index < reach && out.back().size() < MaxClusterPeaks) {
                out.back().push_back(c);
                continue;
            }
        }
        out.push_back({c});
    }
    return out;
}

std::vector<FoundPeak> search(const std::vector<double>& y, const std::vector<double>& background,
                              const PeakWidths& widths, double significance, bool final = true)
{
    std::vector<double> net(y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        net[i] = y[i] - background[i];
    // The filter finds more than will stand; the fit decides.
    // The filters' own measures are below the area's significance, the more
    // so for strong lines, so they only sort out the plain noise.
    const double threshold = std::clamp(0.6 * significance, 1.5, 3.0);
    std::vector<Candidate> candidates = filterCandidates(y, net, widths, threshold);
    // A candidate whose counts over the continuum are not near the
    // significance asked for is not worth a fit. The continuum estimate runs a
    // little low in noise, so the net counts beside the candidate, on the
    // side where they are fewer, are its zero.
    const int n = static_cast<int>(y.size());
    const auto weak = [&](const std::vector<double>& over, const Candidate& c, double needed) {
        const auto netMean = [&](int from, int to) {
            from = std::clamp(from, 0, n - 1);
            to = std::clamp(to, 0, n - 1);
            double sum = 0.0;
            for (int k = from; k <= to; ++k)
                sum += over[static_cast<std::size_t>(k)];
            return to >= from ? sum / (to - from + 1) : 0.0;
        };
        const auto i = static_cast<int>(c.index);
        const double sigma = widths.sigma(i);
        const int h = std::max(1, static_cast<int>(std::ceil(2.0 * sigma)));
        // The lowest stretch of about a width beside the candidate: a stretch
        // on a neighbouring line is no zero.
        const int near = static_cast<int>(std::ceil(3.0 * sigma));
        const int far = static_cast<int>(std::ceil(7.0 * sigma));
        const int step = std::max(1, static_cast<int>(std::lround(sigma)));
        double zero = std::numeric_limits<double>::infinity();
        for (int d = near; d + step <= far; d += step)
            zero = std::min({zero, netMean(i - d - step, i - d), netMean(i + d, i + d + step)});
        // How low the estimate runs is about the noise of the continuum, no
        // more: the flanks of lines on both sides must not lift the zero.
        const double noise = std::sqrt(std::max(background[static_cast<std::size_t>(i)], 1.0));
        zero = std::isfinite(zero) ? std::clamp(zero, 0.0, noise) : 0.0;
        double f = 0.0;
        double v = 0.0;
        for (int k = std::max(0, i - h); k <= std::min(n - 1, i + h); ++k) {
            const double g = std::exp(-0.5 * (k - i) * (k - i) / (sigma * sigma));
            f += g * (over[static_cast<std::size_t>(k)] - zero);
            v += g * g * std::max(y[static_cast<std::size_t>(k)], 1.0);
        }
        return f < needed * std::sqrt(v);
    };
    const double needed = std::min(0.85 * significance, 5.0);
    std::erase_if(candidates, [&](const Candidate& c) { return weak(net, c, needed); });
    const ClusterFitter fitter(y, background, widths, significance, final);
    const std::vector<std::vector<Candidate>> first = groups(candidates, widths);
    std::vector<std::vector<FoundPeak>> fitted(first.size());
    // Lines the filter could not see beside a bigger one come out of the fits;
    // a group whose region reaches such a line of another group is fitted
    // again together with it. The candidates a fit dropped go along, as the
    // misfit of the missing neighbour may have been what dropped them.
    struct Tagged {
        Candidate c;
        std::size_t group;
    };
    std::vector<Tagged> tagged;
    for (std::size_t g = 0; g < first.size(); ++g) {
        fitted[g] = fitter.fit(first[g]);
        for (const FoundPeak& p : fitted[g])
            tagged.push_back({{p.index, p.area / (widths.sigma(p.index) * 2.5066)}, g});
        for (const Candidate& c : first[g])
            if (std::none_of(fitted[g].begin(), fitted[g].end(), [&](const FoundPeak& p) {
                    return std::fabs(p.index - c.index) < 0.5 * widths.fwhm(c.index);
                }))
                tagged.push_back({c, g});
    }
    // A line in the flank of a much bigger one bends the filter's view of
    // it; the filter sees it in what the fitted lines leave of the counts,
    // and its group is fitted again with it.
    std::vector<bool> grown(first.size(), false);
    if (final && !tagged.empty()) {
        std::vector<double> left = y;
        for (const std::vector<FoundPeak>& group : fitted)
            for (const FoundPeak& p : group) {
                const double sigma = widths.sigma(p.index);
                const double height = p.area / (sigma * std::sqrt(2.0 * std::numbers::pi));
                const int lo = std::max(0, static_cast<int>(std::floor(p.index - 5.0 * sigma)));
                const int hi = std::min(n - 1, static_cast<int>(std::ceil(p.index + 5.0 * sigma)));
                for (int k = lo; k <= hi; ++k)
                    left[static_cast<std::size_t>(k)] -=
                        height * std::exp(-0.5 * (k - p.index) * (k - p.index) / (sigma * sigma));
            }
        // Only the flanks of fitted lines are looked at: elsewhere nothing
        // stands above the continuum for the filter.
        std::vector<double> leftNet(y.size(), 0.0);
        for (const std::vector<FoundPeak>& group : fitted)
            for (const FoundPeak& p : group) {
                const double reach = 8.0 * widths.sigma(p.index);
                const int lo = std::max(0, static_cast<int>(std::floor(p.index - reach)));
                const int hi = std::min(n - 1, static_cast<int>(std::ceil(p.index + reach)));
                for (int k = lo; k <= hi; ++k)
                    leftNet[static_cast<std::size_t>(k)] =
                        left[static_cast<std::size_t>(k)] - background[static_cast<std::size_t>(k)];
            }
        for (const Candidate& c : filterCandidates(y, leftNet, widths, threshold, &left)) {
            const auto nearest = std::min_element(
                tagged.begin(), tagged.end(), [&](const Tagged& a, const Tagged& b) {
                    return std::fabs(a.c.index - c.index) < std::fabs(b.c.index - c.index);
                });
            const double d = std::fabs(nearest->c.index - c.index);
            // Only beside a line several times higher: elsewhere the filter
            // saw the counts as they are.
            if (d < 0.5 * widths.fwhm(c.index) ||
                d >= 3.5 * (widths.sigma(c.index) + widths.sigma(nearest->c.index)) ||
                nearest->c.amplitude < FlankHeights * c.amplitude ||
                weak(leftNet, c, FlankSignificance * significance))
                continue;
            // Read before the push, which may move the vector's elements.
            const std::size_t group = nearest->group;
            tagged.push_back({c, group});
            grown[group] = true;
        }
    }
    std::sort(tagged.begin(), tagged.end(),
              [](const Tagged& a, const Tagged& b) { return a.c.index < b.c.index; });
    // Groups of pass one joined by a neighbour in reach, as runs of group numbers.
    std::vector<std::size_t> joined(first.size());
    for (std::size_t g = 0; g < joined.size(); ++g)
        joined[g] = g;
    for (std::size_t k = 1; k < tagged.size(); ++k) {
        const Tagged& a = tagged[k - 1];
        const Tagged& b = tagged[k];
        const double reach = 3.5 * (widths.sigma(a.c.index) + widths.sigma(b.c.index));
        if (a.group != b.group && b.c.index - a.c.index < reach)
            joined[std::max(a.group, b.group)] = joined[std::min(a.group, b.group)];
    }
    for (std::size_t g = 0; g < joined.size(); ++g)
        joined[g] = joined[joined[g]];
    std::vector<FoundPeak> peaks;
    for (std::size_t g = 0; g < first.size();) {
        std::size_t end = g + 1;
        while (end < first.size() && joined[end] == joined[g])
            ++end;
        std::vector<Candidate> together;
        for (const Tagged& t : tagged)
            if (t.group >= g && t.group < end)
                together.push_back(t.c);
        if ((end == g + 1 && !grown[g]) || together.size() > MaxClusterPeaks) {
            for (std::size_t k = g; k < end; ++k)
                peaks.insert(peaks.end(), fitted[k].begin(), fitted[k].end());
        } else {
            const std::vector<FoundPeak> again = fitter.fit(together);
            peaks.insert(peaks.end(), again.begin(), again.end());
        }
        g = end;
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const FoundPeak& a, const FoundPeak& b) { return a.index < b.index; });
    return peaks;
}

struct WidthPoint {
    double index;
    double variance;
    bool alone;           // a line with no other near it
    double relativeError; // of the width, from its fit
};

// The variance a + b·i through widths measured at single lines. Two lines the
// search took for one seem wide, so medians, not means, decide. The growth b
// is the median of the slopes between pairs of lines (Theil and Sen); a
// calibrated spectrum needs more lines for it than the standard Fano factor
// it replaces.
PeakWidths widthLine(std::vector<WidthPoint> points, std::size_t size, const SpectrumScale& scale)
{
    if (std::any_of(points.begin(), points.end(), [](const WidthPoint& p) { return p.alone; }))
        std::erase_if(points, [](const WidthPoint& p) { return !p.alone; });
    const auto median = [](std::vector<double> v) {
        const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), middle, v.end());
        if (v.size() % 2 == 1)
            return *middle;
        return 0.5 * (*middle + *std::max_element(v.begin(), middle));
    };
    double lo = points.front().index;
    double hi = lo;
    for (const WidthPoint& p : points) {
        lo = std::min(lo, p.index);
        hi = std::max(hi, p.index);
    }
    const std::size_t enough = scale.calibrated ? 5 : 3;
    double b = scale.calibrated ? StandardFano * PairEnergyKeV / scale.slope : 0.0;
    // The standard Fano factor is that of a typical detector, not of this one.
    double growthError = scale.calibrated ? StandardFanoError * PairEnergyKeV / scale.slope : 0.0;
    if (points.size() >= enough && hi - lo > 0.15 * static_cast<double>(size)) {
        std::vector<double> slopes;
        for (std::size_t i = 0; i < points.size(); ++i)
            for (std::size_t j = i + 1; j < points.size(); ++j)
                if (std::fabs(points[j].index - points[i].index) > 0.05 * (hi - lo))
                    slopes.push_back((points[j].variance - points[i].variance) /
                                     (points[j].index - points[i].index));
        if (!slopes.empty()) {
            // Few lines at low energies make the slope uncertain, and the
            // variance at low energies with it: where the lines agree with
            // the Fano factors silicon detectors have, the standard one stays.
            const double measured = std::max(0.0, median(slopes));
            const double fano = scale.calibrated ? measured * scale.slope / PairEnergyKeV : 0.0;
            if (!(fano >= MinPlausibleFano && fano <= MaxPlausibleFano)) {
                b = measured;
                std::vector<double> spread;
                for (const double s : slopes)
                    spread.push_back(std::fabs(s - measured));
                growthError =
                    1.4826 * median(spread) / std::sqrt(static_cast<double>(points.size()));
            }
        }
    }
    std::vector<double> as;
    for (const WidthPoint& p : points)
        as.push_back(p.variance - b * p.index);
    std::vector<double> at;
    for (const WidthPoint& p : points)
        at.push_back(p.index);
    PeakWidths w{median(as), b};
    w.growthError = growthError;
    w.centre = median(at);
    if (w.a <= 0.0) { // lines narrower than the standard statistics allow
        std::vector<double> vs;
        for (const WidthPoint& p : points)
            vs.push_back(p.variance);
        w = {std::max(median(vs), 0.25), 0.0};
    }
    // How far the lines stray from the widths (a robust standard deviation),
    // less for many lines; with few lines a few percent.
    std::vector<double> off;
    for (const WidthPoint& p : points)
        off.push_back(std::fabs(std::sqrt(p.variance / w.variance(p.index)) - 1.0));
    if (points.size() >= 3) {
        w.relativeError =
            std::max(MinWidthError, 1.4826 * median(off) / std::sqrt(double(off.size())));
    } else {
        // Too few lines for their spread: the widths' own uncertainties.
        double sum = 0.0;
        for (const WidthPoint& p : points)
            sum += p.relativeError * p.relativeError;
        w.relativeError = std::max(MinWidthError, std::sqrt(sum / double(points.size())));
    }
    return w;
}

// A first width from the half heights of the most prominent maxima, before
// any continuum is known: half way between the top and the counts around it.
PeakWidths roughWidths(const std::vector<double>& y, const SpectrumScale& scale)
{
    const int n = static_cast<int>(y.size());
    std::vector<double> smooth(y.size(), 0.0);
    for (int i = 1; i + 1 < n; ++i)
        smooth[static_cast<std::size_t>(i)] =
            (y[static_cast<std::size_t>(i - 1)] + 2.0 * y[static_cast<std::size_t>(i)] +
             y[static_cast<std::size_t>(i + 1)]) /
            4.0;
    const int around = std::max(10, n / 50);
    struct Maximum {
        int index;
        double floor;
        double prominence;
    };
    std::vector<Maximum> maxima;
    for (int i = 2; i + 2 < n; ++i) {
        const double v = smooth[static_cast<std::size_t>(i)];
        if (!(v > smooth[static_cast<std::size_t>(i - 1)] &&
              v >= smooth[static_cast<std::size_t>(i + 1)]))
            continue;
        // The higher of the two sides' lowest counts: a slope of the
        // continuum has no prominence on its upper side.
        double left = v;
        for (int k = std::max(1, i - around); k < i; ++k)
            left = std::min(left, smooth[static_cast<std::size_t>(k)]);
        double right = v;
        for (int k = i + 1; k <= std::min(n - 2, i + around); ++k)
            right = std::min(right, smooth[static_cast<std::size_t>(k)]);
        const double floor = std::max(left, right);
        const double prominence = v - floor;
        if (prominence >= std::max(20.0, 5.0 * std::sqrt(floor)))
            maxima.push_back({i, floor, prominence});
    }
    std::sort(maxima.begin(), maxima.end(),
              [](const Maximum& a, const Maximum& b) { return a.prominence > b.prominence; });
    std::vector<WidthPoint> points;
    for (const Maximum& m : maxima) {
        if (points.size() >= 8)
            break;
        // Noise on the top of a line makes more maxima of the same line.
        if (std::any_of(points.begin(), points.end(), [&](const WidthPoint& p) {
                return std::fabs(p.index - m.index) < around / 2;
            }))
            continue;
        const double half = m.floor + m.prominence / 2.0;
        int l = m.index;
        while (l > 0 && smooth[static_cast<std::size_t>(l)] > half)
            --l;
        int r = m.index;
        while (r + 1 < n && smooth[static_cast<std::size_t>(r)] > half)
            ++r;
        // Where the counts cross the half height, between channels.
        const auto crossing = [&](int inside, int outside) {
            const double a = smooth[static_cast<std::size_t>(inside)];
            const double b = smooth[static_cast<std::size_t>(outside)];
            return a > b ? inside + (outside - inside) * (a - half) / (a - b) : double(outside);
        };
        const double left = m.index - (l < m.index ? crossing(l + 1, l) : double(l));
        const double right = (r > m.index ? crossing(r - 1, r) : double(r)) - m.index;
        // The narrower side is the one less spoilt by a neighbour.
        const double sigma = std::max(0.5, 2.0 * std::min(left, right) / FwhmPerSigma);
        points.push_back({double(m.index), sigma * sigma, true, RoughWidthError});
    }
    if (points.empty())
        return {1.0, 0.0};
    return widthLine(points, y.size(), scale);
}

// Widths measured on the strong lines: each group of lines close together is
// fitted with one free width.
PeakWidths measuredWidths(const std::vector<double>& y, const std::vector<double>& background,
                          const std::vector<FoundPeak>& peaks, const PeakWidths& rough,
                          const SpectrumScale& scale)
{
    const ClusterFitter fitter(y, background, rough, 0.0);
    std::vector<WidthPoint> points;
    // The strong lines; where the rough widths spoil every fit, the biggest.
    std::vector<Candidate> strong;
    for (const FoundPeak& p : peaks)
        if (p.significance >= StrongLine)
            strong.push_back({p.index, p.area / (rough.sigma(p.index) * 2.5066)});
    if (strong.empty()) {
        std::vector<FoundPeak> biggest = peaks;
        std::sort(biggest.begin(), biggest.end(),
                  [](const FoundPeak& a, const FoundPeak& b) { return a.area > b.area; });
        for (std::size_t k = 0; k < biggest.size() && k < 3; ++k)
            if (biggest[k].significance >= 5.0)
                strong.push_back(
                    {biggest[k].index, biggest[k].area / (rough.sigma(biggest[k].index) * 2.5066)});
        std::sort(strong.begin(), strong.end(),
                  [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
    }
    for (const std::vector<Candidate>& group : groups(strong, rough)) {
        const double span = group.back().index - group.front().index;
        if (group.size() > 4 || span > 20.0 * rough.sigma(group.front().index))
            continue;
        // Every found line that reaches into the region takes part.
        std::vector<Candidate> all;
        const double lo = group.front().index - 7.0 * rough.sigma(group.front().index);
        const double hi = group.back().index + 7.0 * rough.sigma(group.back().index);
        for (const FoundPeak& p : peaks)
            if (p.index > lo && p.index < hi)
                all.push_back({p.index, p.area / (rough.sigma(p.index) * 2.5066)});
        if (all.size() > 5)
            continue;
        const auto w = fitter.freeWidth(all);
        if (!w || !(w->first > 0.3) || !(w->second > 0))
            continue;
        double centre = 0.0;
        for (const Candidate& c : group)
            centre += c.index;
        centre /= static_cast<double>(group.size());
        points.push_back({centre, w->first * w->first, all.size() == 1, w->second / w->first});
    }
    if (points.empty())
        return rough;
    return widthLine(points, y.size(), scale);
}

} // namespace

PeakSearchResult FindPeaks(std::span<const double> counts, const PeakSearchOptions& options)
{
    PeakSearchResult r;
    r.scale = options.scale;
    std::vector<double> y = CleanCounts(counts);
    const double significance =
        std::isfinite(options.significance) ? std::max(options.significance, 0.5) : 3.0;
    if (options.detector) {
        r.widths = PeakWidths::fromModel(*options.detector);
        r.background = SnipBackground(y, r.widths);
        if (y.size() >= 8)
            r.peaks = search(y, r.background, r.widths, significance);
    } else {
        r.widths = roughWidths(y, r.scale);
        r.background = SnipBackground(y, r.widths);
        if (y.size() >= 8) {
            // Widths are measured on strong lines only, so only they are looked for first.
            const std::vector<FoundPeak> strong =
                search(y, r.background, r.widths, std::max(significance, StrongLine / 2.0), false);
            const PeakWidths measured = measuredWidths(y, r.background, strong, r.widths, r.scale);
            r.widths = measured;
            r.background = SnipBackground(y, r.widths);
            r.peaks = search(y, r.background, r.widths, significance);
        }
    }
    for (FoundPeak& p : r.peaks) {
        p.position = r.scale.xOf(p.index);
        p.positionError *= std::fabs(r.scale.slope);
        p.fwhm *= std::fabs(r.scale.slope);
    }
    if (r.scale.calibrated) {
        // Sum peaks are named after the lines of their parts, so the parts' lines come first.
        for (FoundPeak& p : r.peaks)
            p.lines = CandidateLines(p.position, p.fwhm / 2.0);
        std::vector<std::vector<CandidateLine>> all;
        for (const FoundPeak& p : r.peaks)
            all.push_back(CandidateLines(p.position, p.fwhm / 2.0, r.peaks));
        for (std::size_t i = 0; i < r.peaks.size(); ++i)
            r.peaks[i].lines = std::move(all[i]);
    }
    r.counts = std::move(y);
    return r;
}

} // namespace quarvel
