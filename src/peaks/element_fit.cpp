// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/element_fit.h"

#include "analysis/detector_response.h"
#include "analysis/kbeta_ratio.h"
#include "display/element_lines.h"
#include "peaks/element_identification.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarvel {

namespace {

// Lβ (all its components) against Lα, roughly, and how far it may stray.
constexpr double LBetaRatio = 0.7;
constexpr double LBetaRatioTolerance = 0.5;
constexpr double KBetaRatioTolerance = 0.2;
// Found peaks' areas are known to this share at least: line shapes are
// never quite Gaussian, and the continuum under a peak is an estimate.
constexpr double AreaShare = 0.02;
// A candidate joins when the fit's χ² falls by this much, about six standard
// deviations for the two amplitudes of a series among the many candidates.
constexpr double JoinChi2 = 36.0;
// K lines against L lines of an element whose K shell is excited: more,
// as the K shell takes most of the photons; and how far below that the K
// lines may be missing.
constexpr double MinKOverL = 1.0;
constexpr double MissingKSigmas = 5.0;
// An element whose absence raises the χ² by less than this is not needed.
constexpr double NeededChi2 = 2.0;
// A joining element's line stands out of its peak's uncertainty by this much:
// as much as a second line asks of a main line when an element is
// identified peak by peak.
constexpr double JoinLineSigmas = 8.0;
// A line is in a found peak when it lies within this share of the peak's
// FWHM, or within three of the peak's position uncertainties.
constexpr double InPeakFwhm = 0.4;
// A line without a peak this close to it may hide in that peak's flank.
constexpr double FlankFwhm = 1.5;

// One line's area. Each found peak is an observation of the areas of the
// lines in it; a line where the search found nothing is an observation of
// no area, as uncertain as the continuum's counts there.
struct Param {
    int observation = -1;
    double energy = 0.0;
    QString line;
};

// The second line's amplitude follows the main one's: ratio·main within
// tolerance·ratio·main.
struct Tie {
    int main = 0;
    int second = 0;
    double ratio = 0.0;
    double tolerance = 0.0;
};

struct Group {
    int Z = 0; // 0 for a peak of its own (a sum or escape peak)
    std::vector<int> params;
    std::vector<Tie> ties;
};

struct Solution {
    std::vector<int> index;      // params in the fit
    std::vector<double> amount;  // their areas
    std::vector<double> penalty; // per tie, its χ² share
    double q = 0.0;              // χ² less its constant part
    bool ok = false;
};

// Cholesky factor of a symmetric positive definite matrix in place; false
// when it is not positive definite.
bool cholesky(std::vector<double>& a, int n)
{
    for (int j = 0; j < n; ++j) {
        double d = a[static_cast<std::size_t>(j * n + j)];
        for (int k = 0; k < j; ++k)
            d -= a[static_cast<std::size_t>(j * n + k)] * a[static_cast<std::size_t>(j * n + k)];
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        a[static_cast<std::size_t>(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[static_cast<std::size_t>(i * n + j)];
            for (int k = 0; k < j; ++k)
                s -=
                    a[static_cast<std::size_t>(i * n + k)] * a[static_cast<std::size_t>(j * n + k)];
            a[static_cast<std::size_t>(i * n + j)] = s / d;
        }
    }
    return true;
}

void choleskySolve(const std::vector<double>& l, int n, std::vector<double>& x)
{
    for (int i = 0; i < n; ++i) {
        double s = x[static_cast<std::size_t>(i)];
        for (int k = 0; k < i; ++k)
            s -= l[static_cast<std::size_t>(i * n + k)] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(i)] = s / l[static_cast<std::size_t>(i * n + i)];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = x[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n; ++k)
            s -= l[static_cast<std::size_t>(k * n + i)] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(i)] = s / l[static_cast<std::size_t>(i * n + i)];
    }
}

class JointFit {
public:
    JointFit(const PeakSearchResult& found, Identification& id) : found_(found), id_(id)
    {
        for (const FoundPeak& p : found.peaks) {
            y_.push_back(p.area);
            w_.push_back(
                1.0 / (p.areaError * p.areaError + AreaShare * AreaShare * p.area * p.area + 1.0));
        }
    }

    void run()
    {
        dropUnexcitedLLines();
        std::vector<int> base;
        for (const IdentifiedElement& e : id_.elements)
            base.push_back(addElement(e.Z));
        for (std::size_t p = 0; p < found_.peaks.size(); ++p) {
            const PeakExplanation::Kind k = id_.explanations[p].kind;
            if (k == PeakExplanation::Kind::Sum || k == PeakExplanation::Kind::Escape)
                base.push_back(addOwnPeak(p));
        }
        std::vector<int> candidates;
        for (int Z = FirstKLineZ; Z <= LastElementZ; ++Z) {
            if (!OccursInSamples(Z) ||
                std::any_of(id_.elements.begin(), id_.elements.end(),
                            [&](const IdentifiedElement& e) { return e.Z == Z; }) ||
                std::find(dropped_.begin(), dropped_.end(), Z) != dropped_.end())
                continue;
            if (onFoundPeak(Z)) {
                const int g = addElement(Z);
                if (twoLinesFound(groups_[static_cast<std::size_t>(g)]))
                    candidates.push_back(g);
            }
        }
        gram();
        Solution current = solve(base);
        if (!current.ok)
            return;
        // An element whose peaks the others explain as well is not needed:
        // the weakest such goes, one at a time.
        for (;;) {
            int out = -1;
            Solution without;
            for (const int g : base) {
                if (groups_[static_cast<std::size_t>(g)].Z == 0)
                    continue;
                std::vector<int> rest = base;
                std::erase(rest, g);
                Solution s = solve(rest);
                if (s.ok && s.q - current.q < NeededChi2 && othersConsistent(rest, s) &&
                    (out < 0 || s.q < without.q)) {
                    out = g;
                    without = std::move(s);
                }
            }
            if (out < 0)
                break;
            std::erase(base, out);
            drop(groups_[static_cast<std::size_t>(out)].Z);
            dropped_.push_back(groups_[static_cast<std::size_t>(out)].Z);
            current = std::move(without);
        }
        std::vector<int> joined;
        for (;;) {
            int best = -1;
            Solution bestSolution;
            for (const int g : candidates) {
                if (std::find(base.begin(), base.end(), g) != base.end())
                    continue;
                std::vector<int> with = base;
                with.push_back(g);
                Solution s = solve(with);
                if (s.ok && current.q - s.q >= JoinChi2 &&
                    standsOut(groups_[static_cast<std::size_t>(g)], s) &&
                    !kLinesMissing(groups_[static_cast<std::size_t>(g)], s) &&
                    (best < 0 || s.q < bestSolution.q)) {
                    best = g;
                    bestSolution = std::move(s);
                }
            }
            if (best < 0)
                break;
            base.push_back(best);
            joined.push_back(best);
            current = std::move(bestSolution);
        }
        for (const int g : joined)
            report(groups_[static_cast<std::size_t>(g)], current);
        // Peaks an element taken out explained belong to the lines the fit
        // gives them now.
        for (const int g : base)
            if (std::find(joined.begin(), joined.end(), g) == joined.end())
                explainOpenPeaks(groups_[static_cast<std::size_t>(g)], current);
    }

private:
    // A line at E tells that the excitation reaches above E: every element
    // whose K edge lies below it shows its K lines too, at least as strong
    // as its L lines. Whether the K lines of element Z, whose L lines hold
    // `lArea` and whose Kα `kArea`, are missing by far.
    bool kLinesMissing(int Z, double lArea, double kArea) const
    {
        if (!(lArea > 0))
            return false;
        double reach = 0.0;
        for (std::size_t q = 0; q < found_.peaks.size(); ++q) {
            const PeakExplanation& why = id_.explanations[q];
            if (why.kind == PeakExplanation::Kind::Element && why.line.Z != Z)
                reach = std::max(reach, found_.peaks[q].position);
        }
        const LineEnergies le = LineEnergy(Z);
        const double i = found_.scale.indexOf(le.energyKAlpha);
        if (!(le.energyKEdge < reach) || !(i >= 0) ||
            !(i <= static_cast<double>(found_.background.size()) - 1))
            return false;
        const double noise = std::sqrt(found_.continuumCounts(i, found_.widths.fwhm(i)) + 1.0);
        return (MinKOverL * lArea - kArea) / noise > MissingKSigmas;
    }

    // An element named by L lines alone whose K lines are missing is not in
    // the sample: its L peaks are left to others.
    void dropUnexcitedLLines()
    {
        std::vector<int> drop;
        for (const IdentifiedElement& e : id_.elements) {
            double lArea = 0.0;
            bool k = false;
            for (const SupportingLine& l : e.lines) {
                k = k || l.line.startsWith(QLatin1Char('K'));
                if (l.line.startsWith(QLatin1Char('L')))
                    lArea += l.area;
            }
            const int at = peakOf(LineEnergy(e.Z).energyKAlpha);
            if (!k &&
                kLinesMissing(e.Z, lArea,
                              at >= 0 ? found_.peaks[static_cast<std::size_t>(at)].area : 0.0))
                drop.push_back(e.Z);
        }
        for (const int Z : drop) {
            this->drop(Z);
            dropped_.push_back(Z);
        }
    }

    // Whether the fit gives a group's L lines more than its K lines allow.
    bool kLinesMissing(const Group& gr, const Solution& s) const
    {
        double lArea = 0.0;
        double kArea = 0.0;
        for (const int k : gr.params) {
            const auto at = std::find(s.index.begin(), s.index.end(), k) - s.index.begin();
            const Param& p = params_[static_cast<std::size_t>(k)];
            const double amount = s.amount[static_cast<std::size_t>(at)];
            if (p.line.startsWith(QLatin1Char('L')))
                lArea += amount;
            else if (p.line == QStringLiteral("Kα"))
                kArea = amount;
        }
        return kLinesMissing(gr.Z, lArea, kArea);
    }

    // Whether no group of a fit gives its L lines more than its K lines allow.
    bool othersConsistent(const std::vector<int>& groups, const Solution& s) const
    {
        return std::none_of(groups.begin(), groups.end(), [&](int g) {
            const Group& gr = groups_[static_cast<std::size_t>(g)];
            return gr.Z != 0 && kLinesMissing(gr, s);
        });
    }

    // Takes an element out of the identification, with what it explained.
    void drop(int Z)
    {
        std::erase_if(id_.elements, [&](const IdentifiedElement& e) { return e.Z == Z; });
        for (PeakExplanation& why : id_.explanations)
            if (why.kind == PeakExplanation::Kind::Element && why.line.Z == Z)
                why = PeakExplanation{};
    }

    int addElement(int Z)
    {
        Group g;
        g.Z = Z;
        for (const LineSeries& s : ElementSeries(Z)) {
            const int main = addParam(s.mainEnergy, s.main);
            const int second = addParam(s.secondEnergy, s.second);
            if (main >= 0)
                g.params.push_back(main);
            if (second >= 0)
                g.params.push_back(second);
            if (main >= 0 && second >= 0)
                g.ties.push_back({main, second, s.ratio, s.ratioTolerance});
        }
        groups_.push_back(std::move(g));
        return static_cast<int>(groups_.size()) - 1;
    }

    int addOwnPeak(std::size_t peak)
    {
        Group g;
        Param p;
        p.observation = static_cast<int>(peak);
        p.energy = found_.peaks[peak].position;
        params_.push_back(p);
        g.params.push_back(static_cast<int>(params_.size()) - 1);
        groups_.push_back(std::move(g));
        return static_cast<int>(groups_.size()) - 1;
    }

    // The found peak a line at `energy` lies in, or -1.
    int peakOf(double energy) const
    {
        int best = -1;
        double nearest = 0.0;
        for (std::size_t q = 0; q < found_.peaks.size(); ++q) {
            const FoundPeak& f = found_.peaks[q];
            const double d = std::fabs(f.position - energy);
            if (d <= std::max(InPeakFwhm * f.fwhm, 3.0 * f.positionError) &&
                (best < 0 || d < nearest)) {
                best = static_cast<int>(q);
                nearest = d;
            }
        }
        return best;
    }

    int addParam(double energy, const QString& line)
    {
        const double i = found_.scale.indexOf(energy);
        if (!(energy >= LowestLineKeV) || !(i >= 0.0) ||
            !(i <= static_cast<double>(found_.background.size()) - 1))
            return -1;
        Param p;
        p.energy = energy;
        p.line = line;
        p.observation = peakOf(energy);
        if (p.observation < 0) {
            // In a peak's flank the search may not see a line; elsewhere it
            // would have found one as big as the continuum's noise allows.
            for (const FoundPeak& f : found_.peaks)
                if (std::fabs(f.position - energy) < FlankFwhm * f.fwhm)
                    return -1;
            const double fwhm = found_.widths.fwhm(i) * std::fabs(found_.scale.slope);
            const double counts = found_.continuumCounts(i, fwhm / std::fabs(found_.scale.slope));
            y_.push_back(0.0);
            w_.push_back(1.0 / (counts + 1.0));
            p.observation = static_cast<int>(y_.size()) - 1;
        }
        params_.push_back(std::move(p));
        return static_cast<int>(params_.size()) - 1;
    }

    bool onFoundPeak(int Z) const
    {
        for (const LineSeries& s : ElementSeries(Z))
            for (const double e : {s.mainEnergy, s.secondEnergy})
                if (e >= LowestLineKeV && peakOf(e) >= 0)
                    return true;
        return false;
    }

    bool inFoundPeak(int param) const
    {
        return params_[static_cast<std::size_t>(param)].observation <
               static_cast<int>(found_.peaks.size());
    }

    // Only an element two of whose lines, tied by their ratio, lie in found
    // peaks is a candidate: a lone line is the peak-by-peak identification's
    // to judge.
    bool twoLinesFound(const Group& gr) const
    {
        return std::any_of(gr.ties.begin(), gr.ties.end(), [&](const Tie& t) {
            return inFoundPeak(t.main) && inFoundPeak(t.second);
        });
    }

    // Whether one of the group's lines takes counts of its peak that stand
    // out of the peak's uncertainty.
    bool standsOut(const Group& gr, const Solution& s) const
    {
        for (const int k : gr.params) {
            if (!inFoundPeak(k))
                continue;
            const auto at = std::find(s.index.begin(), s.index.end(), k) - s.index.begin();
            const auto o =
                static_cast<std::size_t>(params_[static_cast<std::size_t>(k)].observation);
            if (s.amount[static_cast<std::size_t>(at)] * std::sqrt(w_[o]) >= JoinLineSigmas)
                return true;
        }
        return false;
    }

    // Products of every two lines' observations and of each with the
    // observed areas, weighted.
    void gram()
    {
        const std::size_t m = params_.size();
        gram_.assign(m * m, 0.0);
        b_.assign(m, 0.0);
        for (std::size_t p = 0; p < m; ++p) {
            const auto o = static_cast<std::size_t>(params_[p].observation);
            b_[p] = w_[o] * y_[o];
            for (std::size_t q = 0; q < m; ++q)
                if (params_[q].observation == params_[p].observation)
                    gram_[p * m + q] = w_[o];
        }
    }

    double g(int p, int q) const
    {
        return gram_[static_cast<std::size_t>(p) * params_.size() + static_cast<std::size_t>(q)];
    }

    // The tie's width in counts of the second line: its tolerance of the
    // main line's area alone, as the counts at the two lines tell it.
    double tieScale(const Tie& t) const
    {
        const double alone = b_[static_cast<std::size_t>(t.main)] / g(t.main, t.main);
        const double byRatio = b_[static_cast<std::size_t>(t.second)] / g(t.second, t.second) /
                               std::max(t.ratio, 1e-6);
        const double noise = 3.0 / std::sqrt(g(t.main, t.main));
        return t.tolerance * t.ratio * std::max(std::min(alone, byRatio), noise);
    }

    // Least squares with no negative area: the most negative goes and the
    // rest is fitted again.
    Solution solve(const std::vector<int>& groups) const
    {
        Solution s;
        std::vector<Tie> ties;
        for (const int gi : groups) {
            const Group& gr = groups_[static_cast<std::size_t>(gi)];
            s.index.insert(s.index.end(), gr.params.begin(), gr.params.end());
            ties.insert(ties.end(), gr.ties.begin(), gr.ties.end());
        }
        const auto n = static_cast<int>(s.index.size());
        std::vector<double> full(static_cast<std::size_t>(n * n));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                full[static_cast<std::size_t>(i * n + j)] =
                    g(s.index[static_cast<std::size_t>(i)], s.index[static_cast<std::size_t>(j)]);
        const auto position = [&](int param) {
            return static_cast<int>(std::find(s.index.begin(), s.index.end(), param) -
                                    s.index.begin());
        };
        std::vector<double> tieScales;
        for (const Tie& t : ties) {
            const double scale = tieScale(t);
            tieScales.push_back(scale);
            const int a = position(t.main);
            const int b = position(t.second);
            const double va = -t.ratio / scale;
            const double vb = 1.0 / scale;
            full[static_cast<std::size_t>(a * n + a)] += va * va;
            full[static_cast<std::size_t>(b * n + b)] += vb * vb;
            full[static_cast<std::size_t>(a * n + b)] += va * vb;
            full[static_cast<std::size_t>(b * n + a)] += va * vb;
        }
        std::vector<bool> free(static_cast<std::size_t>(n), true);
        s.amount.assign(static_cast<std::size_t>(n), 0.0);
        for (int round = 0; round <= n; ++round) {
            std::vector<int> f;
            for (int i = 0; i < n; ++i)
                if (free[static_cast<std::size_t>(i)])
                    f.push_back(i);
            const auto m = static_cast<int>(f.size());
            std::vector<double> a(static_cast<std::size_t>(m * m));
            std::vector<double> x(static_cast<std::size_t>(m));
            for (int i = 0; i < m; ++i) {
                for (int j = 0; j < m; ++j)
                    a[static_cast<std::size_t>(i * m + j)] = full[static_cast<std::size_t>(
                        f[static_cast<std::size_t>(i)] * n + f[static_cast<std::size_t>(j)])];
                x[static_cast<std::size_t>(i)] = b_[static_cast<std::size_t>(
                    s.index[static_cast<std::size_t>(f[static_cast<std::size_t>(i)])])];
            }
            if (!cholesky(a, m))
                return s;
            choleskySolve(a, m, x);
            int worst = -1;
            for (int i = 0; i < m; ++i)
                if (x[static_cast<std::size_t>(i)] < 0 &&
                    (worst < 0 ||
                     x[static_cast<std::size_t>(i)] < x[static_cast<std::size_t>(worst)]))
                    worst = i;
            if (worst >= 0) {
                free[static_cast<std::size_t>(f[static_cast<std::size_t>(worst)])] = false;
                continue;
            }
            std::fill(s.amount.begin(), s.amount.end(), 0.0);
            s.q = 0.0;
            for (int i = 0; i < m; ++i) {
                const int k = f[static_cast<std::size_t>(i)];
                s.amount[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(i)];
                s.q -= b_[static_cast<std::size_t>(s.index[static_cast<std::size_t>(k)])] *
                       x[static_cast<std::size_t>(i)];
            }
            for (std::size_t t = 0; t < ties.size(); ++t) {
                const double d =
                    (s.amount[static_cast<std::size_t>(position(ties[t].second))] -
                     ties[t].ratio * s.amount[static_cast<std::size_t>(position(ties[t].main))]) /
                    tieScales[t];
                s.penalty.push_back(d * d);
            }
            s.ok = true;
            return s;
        }
        return s;
    }

    void report(const Group& gr, const Solution& s)
    {
        const std::optional<ElementInfo> info = elementByZ(gr.Z);
        if (!info)
            return;
        IdentifiedElement e;
        e.Z = gr.Z;
        e.symbol = info->symbol;
        e.name = info->name;
        double penalty = 0.0;
        for (const Tie& t : gr.ties) {
            const double scale = tieScale(t);
            const auto amount = [&](int param) {
                const auto k = std::find(s.index.begin(), s.index.end(), param) - s.index.begin();
                return s.amount[static_cast<std::size_t>(k)];
            };
            const double d = (amount(t.second) - t.ratio * amount(t.main)) / scale;
            penalty += d * d;
        }
        // How well the lines keep the ratios the element has.
        e.score = std::exp(-0.5 * penalty);
        for (const int k : gr.params) {
            const auto at = std::find(s.index.begin(), s.index.end(), k) - s.index.begin();
            const double area = s.amount[static_cast<std::size_t>(at)];
            if (!(area > 0))
                continue;
            const Param& p = params_[static_cast<std::size_t>(k)];
            const int peak =
                p.observation < static_cast<int>(found_.peaks.size()) ? p.observation : -1;
            // The area's uncertainty as the counts under the line alone give it.
            e.lines.push_back({p.line, p.energy, peak, area, 1.0 / std::sqrt(g(k, k))});
            if (peak >= 0) {
                PeakExplanation& why = id_.explanations[static_cast<std::size_t>(peak)];
                if (why.kind == PeakExplanation::Kind::Unexplained) {
                    why.kind = PeakExplanation::Kind::Element;
                    why.line = {
                        CandidateLine::Kind::Element, gr.Z, 0, info->symbol, p.line, p.energy};
                }
            }
        }
        std::stable_sort(
            e.lines.begin(), e.lines.end(),
            [](const SupportingLine& a, const SupportingLine& b) { return a.area > b.area; });
        id_.elements.push_back(std::move(e));
    }

    void explainOpenPeaks(const Group& gr, const Solution& s)
    {
        const auto e = std::find_if(id_.elements.begin(), id_.elements.end(),
                                    [&](const IdentifiedElement& x) { return x.Z == gr.Z; });
        if (gr.Z == 0 || e == id_.elements.end())
            return;
        for (const int k : gr.params) {
            const auto at = std::find(s.index.begin(), s.index.end(), k) - s.index.begin();
            const double area = s.amount[static_cast<std::size_t>(at)];
            const Param& p = params_[static_cast<std::size_t>(k)];
            if (!(area > 0) || !inFoundPeak(k))
                continue;
            PeakExplanation& why = id_.explanations[static_cast<std::size_t>(p.observation)];
            if (why.kind != PeakExplanation::Kind::Unexplained)
                continue;
            why.kind = PeakExplanation::Kind::Element;
            why.line = {CandidateLine::Kind::Element, gr.Z, 0, e->symbol, p.line, p.energy};
            e->lines.push_back({p.line, p.energy, p.observation, area, 1.0 / std::sqrt(g(k, k))});
        }
    }

    const PeakSearchResult& found_;
    Identification& id_;
    std::vector<double> y_; // observed areas: the found peaks, then lines not found
    std::vector<double> w_;
    std::vector<Param> params_;
    std::vector<Group> groups_;
    std::vector<double> gram_;
    std::vector<double> b_;
    std::vector<int> dropped_; // elements taken out, not to come back
};

} // namespace

bool OccursInSamples(int Z)
{
    return Z != 43 && Z != 61 && !(Z >= 84 && Z <= 89) && Z <= 94;
}

std::vector<LineSeries> ElementSeries(int Z)
{
    const LineEnergies e = LineEnergy(Z);
    const auto detected = [](double second, double main) {
        const double rMain = DetectorResponse(main);
        return rMain > 0 ? DetectorResponse(second) / rMain : 0.0;
    };
    std::vector<LineSeries> out;
    out.push_back({QStringLiteral("Kα"), e.energyKAlpha, QStringLiteral("Kβ"), e.energyKBeta,
                   KBetaRatio(e.energyKAlpha) * detected(e.energyKBeta, e.energyKAlpha),
                   KBetaRatioTolerance});
    if (Z >= FirstLLineZ)
        out.push_back({QStringLiteral("Lα"), e.energyLAlpha, QStringLiteral("Lβ"), e.energyLBeta,
                       LBetaRatio * detected(e.energyLBeta, e.energyLAlpha), LBetaRatioTolerance});
    return out;
}

void CompleteByJointFit(const PeakSearchResult& found, Identification& id)
{
    if (!found.scale.calibrated || found.counts.size() != found.background.size() ||
        found.counts.empty() || id.explanations.size() != found.peaks.size())
        return;
    JointFit(found, id).run();
    OrderElements(id.elements);
    id.unexplained.clear();
    for (std::size_t i = 0; i < id.explanations.size(); ++i)
        if (id.explanations[i].kind == PeakExplanation::Kind::Unexplained)
            id.unexplained.push_back(static_cast<int>(i));
}

} // namespace quarvel
