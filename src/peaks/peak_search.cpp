// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/peak_search.h"

#include "analysis/fit_least_squares.h"
#include "peaks/element_identification.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarvel {

namespace {

constexpr double FwhmPerSigma = 2.3548200450309493;
// The standard Fano factor of the program, for widths measured on too few lines
// to tell the noise from the statistics.
constexpr double StandardFano = 0.113;
// The least-squares engine fits at most this many lines at once.
constexpr std::size_t MaxClusterPeaks = 12;
// Lines added where a fit leaves a significant excess, per group of peaks.
constexpr int MaxAddedPeaks = 3;

double lls(double y)
{
    return std::log(std::log(std::sqrt(y + 1.0) + 1.0) + 1.0);
}

double inverseLls(double v)
{
    const double r = std::exp(std::exp(v) - 1.0) - 1.0;
    return std::max(0.0, r * r - 1.0);
}

// Counts as the search sees them: finite and not negative, so a curve from the
// calculator cannot make a square root of a negative number.
std::vector<double> cleanCounts(std::span<const double> counts)
{
    std::vector<double> y(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        y[i] = std::isfinite(counts[i]) ? std::max(0.0, counts[i]) : 0.0;
    return y;
}

struct Candidate {
    double index = 0.0;
    double amplitude = 0.0;
};

// Local maxima of the counts filtered with a zero-area kernel (the negative
// second derivative of a Gaussian a little narrower than the line): a linear
// continuum gives zero, and a shoulder on a bigger line still gives a maximum.
std::vector<Candidate> filterCandidates(const std::vector<double>& y,
                                        const std::vector<double>& net, const PeakWidths& widths,
                                        double threshold)
{
    const int n = static_cast<int>(y.size());
    std::vector<double> z(y.size(), 0.0);
    std::vector<double> kernel;
    for (int i = 0; i < n; ++i) {
        const double s = std::max(0.5, 0.7 * widths.sigma(i));
        const int h = std::max(2, static_cast<int>(std::ceil(3.0 * s)));
        if (i - h < 0 || i + h >= n)
            continue;
        kernel.assign(static_cast<std::size_t>(2 * h + 1), 0.0);
        double mean = 0.0;
        for (int k = -h; k <= h; ++k) {
            const double u = k * k / (s * s);
            kernel[static_cast<std::size_t>(k + h)] = (1.0 - u) * std::exp(-0.5 * u);
            mean += kernel[static_cast<std::size_t>(k + h)];
        }
        mean /= 2 * h + 1;
        double f = 0.0;
        double v = 0.0;
        for (int k = -h; k <= h; ++k) {
            const double c = kernel[static_cast<std::size_t>(k + h)] - mean;
            const double yk = y[static_cast<std::size_t>(i + k)];
            f += c * yk;
            v += c * c * std::max(yk, 1.0);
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
    ClusterFitter(const std::vector<double>& y, const std::vector<double>& background,
                  const PeakWidths& widths, double significance)
        : y_(y), background_(background), widths_(widths), significance_(significance)
    {
    }

    // Fits the lines at `start` (point indices) together; adds lines where the
    // fit leaves a significant excess and drops lines that are not significant.
    std::vector<FoundPeak> fit(std::vector<Candidate> start) const
    {
        const int n = static_cast<int>(y_.size());
        std::vector<FoundPeak> kept;
        for (int added = 0; !start.empty();) {
            std::sort(start.begin(), start.end(),
                      [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
            setRegion(start, n);
            Solved s = solve(start);
            if (!s.ok) {
                // Two lines that ran into one another: keep the bigger.
                dropWeakest(start);
                continue;
            }
            // The weakest line below the significance goes, and the rest is fitted again.
            int weakest = -1;
            for (std::size_t i = 0; i < s.peaks.size(); ++i)
                if (s.peaks[i].significance < significance_ &&
                    (weakest < 0 || s.peaks[i].significance <
                                        s.peaks[static_cast<std::size_t>(weakest)].significance))
                    weakest = static_cast<int>(i);
            if (weakest >= 0) {
                start.erase(start.begin() + weakest);
                continue;
            }
            if (added < MaxAddedPeaks && start.size() < MaxClusterPeaks) {
                if (const std::optional<Candidate> more = excess(s)) {
                    start.push_back(*more);
                    ++added;
                    continue;
                }
            }
            kept = std::move(s.peaks);
            break;
        }
        return kept;
    }

    // One line with its width free, for measuring the widths; nullopt when the
    // fit fails. Returns (sigma, its error) in channels.
    std::optional<std::pair<double, double>> freeWidth(double index) const
    {
        std::vector<Candidate> start{{index, y_[static_cast<std::size_t>(std::lround(index))]}};
        setRegion(start, static_cast<int>(y_.size()));
        LeastSquaresProblem p = problem(start);
        p.freeWidths = true;
        p.freeFano = false;
        p.model.Fano = 0.0;
        const LeastSquaresResult r = FitLeastSquares(p);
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
    };

    void setRegion(const std::vector<Candidate>& start, int n) const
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
        level_ = 0.0;
        for (int j = first_; j <= last_; ++j)
            level_ += background_[static_cast<std::size_t>(j)];
        level_ /= last_ - first_ + 1;
        shifted_.resize(static_cast<std::size_t>(last_ - first_ + 1));
        for (int j = first_; j <= last_; ++j)
            shifted_[static_cast<std::size_t>(j - first_)] =
                y_[static_cast<std::size_t>(j)] - background_[static_cast<std::size_t>(j)] + level_;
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

    Solved solve(const std::vector<Candidate>& start) const
    {
        Solved s;
        const LeastSquaresResult r = FitLeastSquares(problem(start));
        if (r.status != LeastSquaresResult::Status::Converged)
            return s;
        // Below a χ²/dof of 1 the scatter is smaller than Poisson only by
        // chance; the Poisson uncertainties are the floor.
        const double chi = std::sqrt(std::max(r.chi2PerDof, 1e-12));
        s.scale = std::max(1.0, chi) / chi;
        const double shift = r.model.B - level_;
        for (std::size_t i = 0; i < r.peaks.size(); ++i) {
            const double index = r.peaks[i].position + first_;
            if (!(index >= first_ && index <= last_) || !(r.peaks[i].amplitude > 0))
                return s;
            const double sigma = widths_.sigma(index);
            const double toArea = sigma * std::sqrt(2.0 * std::numbers::pi);
            FoundPeak f;
            f.index = index;
            f.positionError = r.positionErrors[i] * s.scale;
            f.fwhm = FwhmPerSigma * sigma;
            f.area = r.peaks[i].amplitude * toArea;
            f.areaError = r.amplitudeErrors[i] * s.scale * toArea;
            f.significance = f.areaError > 0 ? f.area / f.areaError : 0.0;
            const int n = static_cast<int>(y_.size());
            f.first = std::clamp(static_cast<int>(std::floor(index - f.fwhm)), 0, n - 1);
            f.last = std::clamp(static_cast<int>(std::ceil(index + f.fwhm)), 0, n - 1);
            double under = 0.0;
            for (int j = f.first; j <= f.last; ++j)
                under += background_[static_cast<std::size_t>(j)] + shift;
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
    std::optional<Candidate> excess(const Solved& s) const
    {
        double best = significance_;
        std::optional<Candidate> found;
        const int len = last_ - first_ + 1;
        for (int i = 0; i < len; ++i) {
            const double sigma = widths_.sigma(i + first_);
            const int h = std::max(1, static_cast<int>(std::ceil(2.0 * sigma)));
            double f = 0.0;
            double v = 0.0;
            double norm = 0.0;
            for (int k = std::max(0, i - h); k <= std::min(len - 1, i + h); ++k) {
                const double g = std::exp(-0.5 * (k - i) * (k - i) / (sigma * sigma));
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
    // Working state of the group being fitted.
    mutable int first_ = 0;
    mutable int last_ = 0;
    mutable double level_ = 0.0;
    mutable std::vector<double> shifted_;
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
                              const PeakWidths& widths, double significance)
{
    std::vector<double> net(y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        net[i] = y[i] - background[i];
    // The filter finds more than will stand; the fit decides.
    const double threshold = std::max(1.5, 0.6 * significance);
    const std::vector<Candidate> candidates = filterCandidates(y, net, widths, threshold);
    const ClusterFitter fitter(y, background, widths, significance);
    std::vector<FoundPeak> peaks;
    for (const std::vector<Candidate>& group : groups(candidates, widths)) {
        std::vector<FoundPeak> fitted = fitter.fit(group);
        peaks.insert(peaks.end(), fitted.begin(), fitted.end());
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const FoundPeak& a, const FoundPeak& b) { return a.index < b.index; });
    return peaks;
}

// A first width from the half heights of the highest maxima, before any
// continuum is known.
PeakWidths roughWidths(const std::vector<double>& y)
{
    const int n = static_cast<int>(y.size());
    std::vector<double> smooth(y.size(), 0.0);
    for (int i = 1; i + 1 < n; ++i)
        smooth[static_cast<std::size_t>(i)] =
            (y[static_cast<std::size_t>(i - 1)] + 2.0 * y[static_cast<std::size_t>(i)] +
             y[static_cast<std::size_t>(i + 1)]) /
            4.0;
    std::vector<int> maxima;
    for (int i = 2; i + 2 < n; ++i) {
        const double v = smooth[static_cast<std::size_t>(i)];
        if (v >= 20.0 && v > smooth[static_cast<std::size_t>(i - 1)] &&
            v >= smooth[static_cast<std::size_t>(i + 1)])
            maxima.push_back(i);
    }
    std::sort(maxima.begin(), maxima.end(), [&](int a, int b) {
        return smooth[static_cast<std::size_t>(a)] > smooth[static_cast<std::size_t>(b)];
    });
    std::vector<double> sigmas;
    for (std::size_t k = 0; k < maxima.size() && sigmas.size() < 5; ++k) {
        const int c = maxima[k];
        const double half = smooth[static_cast<std::size_t>(c)] / 2.0;
        int l = c;
        while (l > 0 && smooth[static_cast<std::size_t>(l)] > half)
            --l;
        int r = c;
        while (r + 1 < n && smooth[static_cast<std::size_t>(r)] > half)
            ++r;
        // The narrower side is the one less spoilt by a neighbour.
        sigmas.push_back(std::max(0.5, 2.0 * std::min(c - l, r - c) / FwhmPerSigma));
    }
    if (sigmas.empty())
        return {1.0, 0.0};
    std::nth_element(sigmas.begin(), sigmas.begin() + sigmas.size() / 2, sigmas.end());
    const double s = sigmas[sigmas.size() / 2];
    return {s * s, 0.0};
}

// Widths measured on the strong isolated lines: the variance a + b·i by
// weighted least squares; with too few lines or too short a lever, the
// standard Fano factor gives b (calibrated) or the width is taken as constant.
PeakWidths measuredWidths(const std::vector<double>& y, const std::vector<double>& background,
                          const std::vector<FoundPeak>& peaks, const PeakWidths& rough,
                          const SpectrumScale& scale)
{
    const ClusterFitter fitter(y, background, rough, 0.0);
    struct Point {
        double index, variance, weight;
    };
    std::vector<Point> points;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const FoundPeak& p = peaks[k];
        if (p.significance < 20.0)
            continue;
        const double reach = 8.0 * rough.sigma(p.index);
        const bool alone = (k == 0 || p.index - peaks[k - 1].index > reach) &&
                           (k + 1 == peaks.size() || peaks[k + 1].index - p.index > reach);
        if (!alone)
            continue;
        const auto w = fitter.freeWidth(p.index);
        if (!w || !(w->first > 0.3) || !(w->second > 0))
            continue;
        const double varianceError = 2.0 * w->first * w->second;
        points.push_back({p.index, w->first * w->first, 1.0 / (varianceError * varianceError)});
    }
    if (points.empty())
        return rough;
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    double lo = points.front().index, hi = lo;
    for (const Point& p : points) {
        sw += p.weight;
        sx += p.weight * p.index;
        sy += p.weight * p.variance;
        sxx += p.weight * p.index * p.index;
        sxy += p.weight * p.index * p.variance;
        lo = std::min(lo, p.index);
        hi = std::max(hi, p.index);
    }
    const double n = static_cast<double>(y.size());
    const double det = sw * sxx - sx * sx;
    if (points.size() >= 3 && hi - lo > 0.15 * n && det > 0) {
        const double b = (sw * sxy - sx * sy) / det;
        const double a = (sy - b * sx) / sw;
        if (b >= 0 && a > 0)
            return {a, b};
    }
    const double b = scale.calibrated ? StandardFano * PairEnergyKeV / scale.slope : 0.0;
    double a = 0.0;
    for (const Point& p : points)
        a += p.weight * (p.variance - b * p.index);
    a /= sw;
    if (a <= 0.0) // the lines are narrower than the standard statistics allow
        return {std::max(sy / sw, 0.25), 0.0};
    return {a, b};
}

} // namespace

PeakWidths PeakWidths::fromModel(const DetectorModel& model)
{
    // Sigma² + Fano·ε·(Offset/Slope + i)/Slope, the fit's own line variance.
    const double b = model.Fano * PairEnergyKeV / model.Slope;
    return {model.Sigma * model.Sigma + b * model.Offset / model.Slope, b};
}

double PeakWidths::variance(double index) const
{
    return a + b * index;
}

double PeakWidths::sigma(double index) const
{
    // Never narrower than a quarter channel: the fit needs a line it can sample.
    return std::sqrt(std::max(variance(index), 0.0625));
}

double PeakWidths::fwhm(double index) const
{
    return FwhmPerSigma * sigma(index);
}

QString CandidateLine::label() const
{
    if (kind == Kind::Sum) {
        const qsizetype e = element.indexOf(QLatin1Char('+'));
        const qsizetype l = line.indexOf(QLatin1Char('+'));
        if (e > 0 && l > 0)
            return element.left(e) + QLatin1Char(' ') + line.left(l) + QStringLiteral(" + ") +
                   element.mid(e + 1) + QLatin1Char(' ') + line.mid(l + 1);
    }
    return element + QLatin1Char(' ') + line;
}

std::vector<double> SnipBackground(std::span<const double> counts, const PeakWidths& widths,
                                   double windowFwhm)
{
    const std::vector<double> y = cleanCounts(counts);
    const int n = static_cast<int>(y.size());
    if (n < 3)
        return y;
    // Counts smoothed over about half a line width first: clipping takes the
    // minimum of noisy values and would otherwise sink below the continuum.
    std::vector<double> v(y.size());
    std::vector<int> window(y.size());
    int widest = 1;
    for (int i = 0; i < n; ++i) {
        const int h = std::clamp(static_cast<int>(std::lround(0.5 * widths.sigma(i))), 0, 8);
        double sum = 0.0;
        int count = 0;
        for (int k = std::max(0, i - h); k <= std::min(n - 1, i + h); ++k, ++count)
            sum += y[static_cast<std::size_t>(k)];
        v[static_cast<std::size_t>(i)] = lls(sum / count);
        window[static_cast<std::size_t>(i)] = std::clamp(
            static_cast<int>(std::lround(windowFwhm * widths.fwhm(i))), 1, (n - 1) / 2);
        widest = std::max(widest, window[static_cast<std::size_t>(i)]);
    }
    std::vector<double> next = v;
    for (int p = 1; p <= widest; ++p) {
        for (int i = p; i + p < n; ++i) {
            if (p > window[static_cast<std::size_t>(i)])
                continue;
            const double mean =
                0.5 * (v[static_cast<std::size_t>(i - p)] + v[static_cast<std::size_t>(i + p)]);
            next[static_cast<std::size_t>(i)] = std::min(v[static_cast<std::size_t>(i)], mean);
        }
        v.swap(next);
        std::copy(v.begin(), v.end(), next.begin());
    }
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = inverseLls(v[i]);
    return v;
}

PeakSearchResult FindPeaks(std::span<const double> counts, const PeakSearchOptions& options)
{
    PeakSearchResult r;
    r.scale = options.scale;
    const std::vector<double> y = cleanCounts(counts);
    const double significance =
        std::isfinite(options.significance) ? std::max(options.significance, 0.5) : 3.0;
    if (options.detector) {
        r.widths = PeakWidths::fromModel(*options.detector);
        r.background = SnipBackground(y, r.widths);
        if (y.size() >= 8)
            r.peaks = search(y, r.background, r.widths, significance);
    } else {
        r.widths = roughWidths(y);
        r.background = SnipBackground(y, r.widths);
        if (y.size() >= 8) {
            r.peaks = search(y, r.background, r.widths, significance);
            const PeakWidths measured = measuredWidths(y, r.background, r.peaks, r.widths, r.scale);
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
    return r;
}

} // namespace quarvel
