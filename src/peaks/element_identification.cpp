// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/element_identification.h"

#include "display/element_lines.h"
#include "peaks/element_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quarvel {

namespace {

constexpr int FirstKZ = FirstKLineZ;
constexpr int FirstLZ = FirstLLineZ;
constexpr double HighestLineKeV = 100.0;
// Silicon K edge: only photons above it can make an escape peak.
constexpr double SiliconEdgeKeV = 1.839;
// At most this share of a line's counts goes to its escape peak, and at most
// this share of the smaller of two lines to their sum peak.
constexpr double MaxEscapeShare = 0.03;
constexpr double MaxSumShare = 0.05;
// A peak alone, without a second line of its element, names the element only
// when it is this significant; chance peaks of the noise rarely are.
constexpr double LoneLineSignificance = 10.0;
// Two chance peaks of the noise may happen to lie where two lines of an
// element would: its main line must stand out more than the noise does.
constexpr double PairedLineSignificance = 8.0;
// An expected line that is missing by more than this many standard deviations
// speaks against the element.
constexpr double MissingLineSigmas = 3.5;
constexpr double MinScore = 0.01;
// What an element's lines leave of a peak is looked at as a line of its own
// when it stands out by this many standard deviations.
constexpr double LeftOverSigmas = 4.0;

const QString KAlpha = QStringLiteral("Kα");
const QString KBeta = QStringLiteral("Kβ");
const QString LAlpha = QStringLiteral("Lα");
const QString LBeta = QStringLiteral("Lβ");

struct TableLine {
    int Z;
    QString symbol;
    QString line;
    double energy;
};

const std::vector<TableLine>& tableLines()
{
    static const std::vector<TableLine> lines = [] {
        std::vector<TableLine> out;
        for (int Z = FirstKZ; Z <= LastElementZ; ++Z) {
            if (!OccursInSamples(Z))
                continue;
            const QString symbol = elementByZ(Z)->symbol;
            const LineEnergies e = LineEnergy(Z);
            const auto add = [&](const QString& name, double energy) {
                if (energy >= LowestLineKeV && energy <= HighestLineKeV)
                    out.push_back({Z, symbol, name, energy});
            };
            add(KAlpha, e.energyKAlpha);
            add(KBeta, e.energyKBeta);
            if (Z >= FirstLZ) {
                add(LAlpha, e.energyLAlpha);
                add(LBeta, e.energyLBeta);
            }
        }
        return out;
    }();
    return lines;
}

// The element line a found peak is most likely to be, for naming sums.
const CandidateLine* elementLineOf(const FoundPeak& p)
{
    for (const CandidateLine& c : p.lines)
        if (c.kind == CandidateLine::Kind::Element)
            return &c;
    return nullptr;
}

using Series = LineSeries;

class Identifier {
public:
    explicit Identifier(const PeakSearchResult& found) : found_(found)
    {
        result_.explanations.resize(found.peaks.size());
        for (const FoundPeak& p : found.peaks)
            open_.push_back({p.area, 0.0, 0.0, 0.0});
        tried_.assign(found.peaks.size(), false);
    }

    Identification run()
    {
        // The biggest counts not yet explained first: a whole peak, or what
        // is left of one when the lines found so far take less than it holds
        // (a line of another element under an element's Kβ).
        for (;;) {
            int next = -1;
            for (std::size_t i = 0; i < found_.peaks.size(); ++i) {
                const int p = static_cast<int>(i);
                if (tried_[i] || !(explanation(p).kind == PeakExplanation::Kind::Unexplained ||
                                   leftOverIsSignificant(p)))
                    continue;
                if (next < 0 || view(p).area > view(next).area)
                    next = p;
            }
            if (next < 0)
                break;
            tried_[static_cast<std::size_t>(next)] = true;
            explain(next);
        }
        for (std::size_t i = 0; i < found_.peaks.size(); ++i)
            if (result_.explanations[i].kind == PeakExplanation::Kind::Unexplained)
                result_.unexplained.push_back(static_cast<int>(i));
        OrderElements(result_.elements);
        return std::move(result_);
    }

private:
    struct ElementCandidate {
        int Z = 0;
        const Series* series = nullptr;
        double score = 0.0;
        int secondPeak = -1;
    };

    // What of a peak the accepted lines leave: counts, their variance, and
    // the sums of claimed counts and counts times energy, for the centroid.
    struct OpenPart {
        double area = 0.0;
        double claimedVariance = 0.0;
        double claimed = 0.0;
        double claimedEnergy = 0.0;
    };

    // A peak as the identification sees it: the part of it still open.
    struct View {
        double position = 0.0;
        double sigma = 0.0; // agreement width of the position, keV
        double area = 0.0;
        double areaError = 0.0;
        double significance = 0.0;
    };

    View view(int i) const
    {
        const FoundPeak& p = peak(i);
        const OpenPart& o = open_[static_cast<std::size_t>(i)];
        View v{p.position, matchSigma(p), o.area,
               std::hypot(p.areaError, std::sqrt(o.claimedVariance)), p.significance};
        if (o.claimed > 0 && o.area > 0) {
            // The peak's centroid less the lines already in it.
            v.position = (p.area * p.position - o.claimedEnergy) / o.area;
            v.sigma = std::min(v.sigma * p.area / o.area, 0.5 * p.fwhm);
            v.significance = v.area / v.areaError;
        }
        return v;
    }

    bool leftOverIsSignificant(int i) const
    {
        const OpenPart& o = open_[static_cast<std::size_t>(i)];
        if (o.claimed <= 0 || o.area <= 0)
            return false;
        const View v = view(i);
        return v.area >= LeftOverSigmas * v.areaError;
    }

    void claim(int i, double energy, double counts, double variance)
    {
        OpenPart& o = open_[static_cast<std::size_t>(i)];
        counts = std::clamp(counts, 0.0, o.area);
        o.area -= counts;
        o.claimed += counts;
        o.claimedEnergy += counts * energy;
        o.claimedVariance += variance;
    }

    // Which of two explanations of a peak is the better: an element already
    // found, and one whose second line is there, before an element that only
    // a lone line would bring in.
    double rank(const ElementCandidate& c) const
    {
        const bool known = std::any_of(result_.elements.begin(), result_.elements.end(),
                                       [&](const IdentifiedElement& e) { return e.Z == c.Z; });
        return c.score * (known ? 2.0 : 1.0) * (c.secondPeak >= 0 ? 1.0 : 0.5);
    }

    const FoundPeak& peak(int i) const { return found_.peaks[static_cast<std::size_t>(i)]; }
    PeakExplanation& explanation(int i)
    {
        return result_.explanations[static_cast<std::size_t>(i)];
    }

    // Standard deviation (keV) within which a line and a peak agree: the
    // peak's own uncertainty, the table's accuracy, and a share of the width
    // for lines the fit could not quite separate.
    static double matchSigma(const FoundPeak& p)
    {
        return std::sqrt(p.positionError * p.positionError + 0.010 * 0.010 +
                         (0.06 * p.fwhm) * (0.06 * p.fwhm));
    }

    // The peak that lies on `energy`, or -1.
    int peakAt(double energy) const
    {
        int best = -1;
        double bestZ = 3.0;
        for (std::size_t i = 0; i < found_.peaks.size(); ++i) {
            const FoundPeak& p = found_.peaks[i];
            const double z = std::fabs(p.position - energy) / matchSigma(p);
            if (z <= bestZ) {
                bestZ = z;
                best = static_cast<int>(i);
            }
        }
        return best;
    }

    // Continuum counts within one FWHM either side of `energy`.
    double continuumAt(double energy, double fwhmKeV) const
    {
        const SpectrumScale& s = found_.scale;
        return found_.continuumCounts(s.indexOf(energy), fwhmKeV / std::fabs(s.slope));
    }

    bool inSpectrum(double energy) const
    {
        const SpectrumScale& s = found_.scale;
        const double i = s.indexOf(energy);
        return i >= 0 && i <= static_cast<double>(found_.background.size()) - 1;
    }

    double fwhmAt(double energy) const
    {
        return found_.widths.fwhm(found_.scale.indexOf(energy)) * std::fabs(found_.scale.slope);
    }

    std::optional<ElementCandidate> evaluate(int p, int Z, const Series& series) const
    {
        const View main = view(p);
        const double fwhm = fwhmAt(series.secondEnergy);
        // A second line inside the main one's width may make one peak with
        // it, at their centroid.
        const bool close = std::fabs(series.secondEnergy - series.mainEnergy) < 0.7 * fwhm;
        const int q = inSpectrum(series.secondEnergy) ? peakAt(series.secondEnergy) : -1;
        const bool apart = q >= 0 && q != p;
        double dMain = (main.position - series.mainEnergy) / main.sigma;
        if (close && !apart) {
            const double centroid =
                (series.mainEnergy + series.ratio * series.secondEnergy) / (1.0 + series.ratio);
            const double dCentroid = (main.position - centroid) / main.sigma;
            if (std::fabs(dCentroid) < std::fabs(dMain))
                dMain = dCentroid;
        }
        if (std::fabs(dMain) > 3.0)
            return std::nullopt;
        ElementCandidate c{Z, &series, std::exp(-0.5 * dMain * dMain), -1};
        const double predicted = main.area * series.ratio;
        const double predictedError =
            std::hypot(main.areaError * series.ratio, series.ratioTolerance * predicted);
        // A second line on a peak that another element's line already holds
        // may hide in it; it only must not be bigger than that peak.
        // Its position is that of the line that holds it, so it says
        // nothing about this one.
        const bool taken = apart && open_[static_cast<std::size_t>(q)].claimed > 0;
        if (taken) {
            const double z = std::min(0.0, (peak(q).area - predicted) /
                                               std::hypot(peak(q).areaError, predictedError));
            c.score *= std::exp(-0.5 * z * z);
        } else if (apart) {
            const View second = view(q);
            const double d = (peak(q).position - series.secondEnergy) / matchSigma(peak(q));
            const double z =
                (second.area - predicted) / std::hypot(second.areaError, predictedError);
            // More counts than expected may belong to another element's line
            // on the same place; fewer cannot.
            const double zUsed = z < 0 ? z : std::min(z / 3.0, 1.5);
            c.score *= std::exp(-0.5 * (d * d + zUsed * zUsed));
            c.secondPeak = q;
        } else if (!close && inSpectrum(series.secondEnergy) &&
                   !hiddenUnder(series.secondEnergy, (1.0 - series.ratioTolerance) * predicted,
                                fwhm, p)) {
            const double expected = (1.0 - series.ratioTolerance) * predicted;
            const double z =
                expected / std::sqrt(continuumAt(series.secondEnergy, fwhm) + expected + 1.0);
            if (z > MissingLineSigmas)
                c.score *= std::exp(-0.5 * (z - MissingLineSigmas) * (z - MissingLineSigmas));
        }
        // What another element's line leaves of a peak is no chance peak: it
        // stands out by LeftOverSigmas already, uncertain ratio included.
        const bool leftOver = open_[static_cast<std::size_t>(p)].claimed > 0;
        const double needed = c.secondPeak < 0 ? LoneLineSignificance
                              : leftOver       ? LeftOverSigmas
                                               : PairedLineSignificance;
        if (main.significance < needed)
            return std::nullopt;
        if (c.score < MinScore)
            return std::nullopt;
        return c;
    }

    // Whether a line of `counts` at `energy` can hide in a bigger peak less
    // than a width away, which the search could not split from it.
    bool hiddenUnder(double energy, double counts, double fwhm, int except) const
    {
        // A line much weaker than a neighbour also gets lost in its flank.
        for (std::size_t q = 0; q < found_.peaks.size(); ++q) {
            const FoundPeak& other = found_.peaks[q];
            const double d = std::fabs(other.position - energy);
            if (static_cast<int>(q) != except && ((d < 0.6 * fwhm && other.area >= 0.5 * counts) ||
                                                  (d < 1.5 * fwhm && other.area >= 10.0 * counts)))
                return true;
        }
        return false;
    }

    // An element whose strongest line shares a peak with another element's
    // line, seen by its second line at `p`.
    std::optional<ElementCandidate> bySecondLine(int p, int Z, const Series& series) const
    {
        const FoundPeak& second = peak(p);
        if (second.significance < LoneLineSignificance)
            return std::nullopt;
        const double d2 = (second.position - series.secondEnergy) / matchSigma(second);
        if (std::fabs(d2) > 3.0 ||
            std::fabs(series.secondEnergy - series.mainEnergy) < 0.7 * fwhmAt(series.secondEnergy))
            return std::nullopt;
        const int q = peakAt(series.mainEnergy);
        if (q < 0 || q == p)
            return std::nullopt;
        const FoundPeak& main = peak(q);
        // The main peak may hold other lines too, so it may be bigger, not smaller.
        const double predicted = main.area * series.ratio;
        if (second.area > (1.0 + series.ratioTolerance) * predicted + 3.0 * second.areaError)
            return std::nullopt;
        const double d1 = (main.position - series.mainEnergy) / matchSigma(main);
        ElementCandidate c{Z, &series, std::exp(-0.5 * (d1 * d1 + d2 * d2)), p};
        if (c.score < MinScore)
            return std::nullopt;
        return c;
    }

    std::optional<CandidateLine> escapeOf(int p) const
    {
        const FoundPeak& e = peak(p);
        for (std::size_t q = 0; q < found_.peaks.size(); ++q) {
            const FoundPeak& parent = found_.peaks[q];
            if (static_cast<int>(q) == p || parent.position <= SiliconEdgeKeV)
                continue;
            const double d = parent.position - SiliconEscapeKeV - e.position;
            if (std::fabs(d) > 3.0 * std::hypot(matchSigma(e), matchSigma(parent)))
                continue;
            if (e.area > MaxEscapeShare * parent.area + 3.0 * e.areaError)
                continue;
            const PeakExplanation& why = result_.explanations[q];
            CandidateLine c;
            c.kind = CandidateLine::Kind::Escape;
            c.energy = parent.position - SiliconEscapeKeV;
            if (why.kind == PeakExplanation::Kind::Element) {
                c.Z = why.line.Z;
                c.element = why.line.element;
                c.line = why.line.line + QStringLiteral(" escape");
            } else {
                c.element = QString::number(parent.position, 'f', 2) + QStringLiteral(" keV");
                c.line = QStringLiteral("escape");
            }
            return c;
        }
        return std::nullopt;
    }

    std::optional<CandidateLine> sumOf(int p) const
    {
        const FoundPeak& s = peak(p);
        const std::size_t n = found_.peaks.size();
        for (std::size_t q = 0; q < n; ++q) {
            for (std::size_t r = q; r < n; ++r) {
                if (static_cast<int>(q) == p || static_cast<int>(r) == p)
                    continue;
                const FoundPeak& a = found_.peaks[q];
                const FoundPeak& b = found_.peaks[r];
                const double d = a.position + b.position - s.position;
                const double tol =
                    3.0 * std::sqrt(matchSigma(a) * matchSigma(a) + matchSigma(b) * matchSigma(b) +
                                    matchSigma(s) * matchSigma(s));
                if (std::fabs(d) > tol)
                    continue;
                if (s.area > MaxSumShare * std::min(a.area, b.area) + 3.0 * s.areaError)
                    continue;
                const PeakExplanation& wa = result_.explanations[q];
                const PeakExplanation& wb = result_.explanations[r];
                if (wa.kind != PeakExplanation::Kind::Element ||
                    wb.kind != PeakExplanation::Kind::Element)
                    continue;
                CandidateLine c;
                c.kind = CandidateLine::Kind::Sum;
                c.Z = wa.line.Z;
                c.otherZ = wb.line.Z;
                c.element = wa.line.element + QLatin1Char('+') + wb.line.element;
                c.line = wa.line.line + QLatin1Char('+') + wb.line.line;
                c.energy = a.position + b.position;
                return c;
            }
        }
        return std::nullopt;
    }

    void explain(int p)
    {
        std::optional<ElementCandidate> best;
        for (int Z = FirstKZ; Z <= LastElementZ; ++Z) {
            if (!OccursInSamples(Z))
                continue;
            for (const Series& s : series(Z)) {
                const std::optional<ElementCandidate> c = evaluate(p, Z, s);
                if (c && (!best || rank(*c) > rank(*best)))
                    best = c;
            }
        }
        // The peak may be the second line of an element whose strongest line
        // another element's line covers.
        if (!best) {
            for (int Z = FirstKZ; Z <= LastElementZ; ++Z) {
                if (!OccursInSamples(Z))
                    continue;
                for (const Series& s : series(Z)) {
                    const std::optional<ElementCandidate> c = bySecondLine(p, Z, s);
                    if (c && (!best || rank(*c) > rank(*best)))
                        best = c;
                }
            }
            if (best) {
                const int main = peakAt(best->series->mainEnergy);
                best->secondPeak = p;
                const View second = view(p);
                accept(main, *best);
                claim(p, best->series->secondEnergy, second.area, 0.0);
                return;
            }
        }
        // A sum or escape peak of lines already explained comes before a new
        // element, unless a second line of that element backs it.
        const bool strongElement = best && best->secondPeak >= 0 && best->score >= 0.3;
        const bool leftOver = explanation(p).kind != PeakExplanation::Kind::Unexplained;
        if (!strongElement && !leftOver) {
            std::optional<CandidateLine> other = escapeOf(p);
            if (!other)
                other = sumOf(p);
            if (other) {
                PeakExplanation& e = explanation(p);
                e.kind = other->kind == CandidateLine::Kind::Sum ? PeakExplanation::Kind::Sum
                                                                 : PeakExplanation::Kind::Escape;
                e.line = *other;
                return;
            }
        }
        if (best)
            accept(p, *best);
    }

    const std::vector<Series>& series(int Z)
    {
        auto& s = seriesCache_[static_cast<std::size_t>(Z)];
        if (s.empty())
            s = ElementSeries(Z);
        return s;
    }

    void accept(int p, const ElementCandidate& c)
    {
        const std::optional<ElementInfo> info = elementByZ(c.Z);
        auto it = std::find_if(result_.elements.begin(), result_.elements.end(),
                               [&](const IdentifiedElement& e) { return e.Z == c.Z; });
        if (it == result_.elements.end()) {
            IdentifiedElement e;
            e.Z = c.Z;
            e.symbol = info->symbol;
            e.name = info->name;
            result_.elements.push_back(e);
            it = result_.elements.end() - 1;
        }
        it->score = std::max(it->score, c.score);
        const auto support = [&](int q, const QString& line, double energy, double area,
                                 double areaError) {
            it->lines.push_back({line, energy, q, area, areaError});
            PeakExplanation& e = explanation(q);
            if (e.kind == PeakExplanation::Kind::Unexplained) {
                e.kind = PeakExplanation::Kind::Element;
                e.line = {CandidateLine::Kind::Element, c.Z, 0, info->symbol, line, energy};
            }
        };
        // The main line takes what is open of its peak; the second line the
        // counts the ratio gives it, or all of its peak's open counts when
        // that is the lesser.
        const View main = view(p);
        support(p, c.series->main, c.series->mainEnergy, main.area, main.areaError);
        claim(p, c.series->mainEnergy, main.area, 0.0);
        if (c.secondPeak >= 0) {
            const View second = view(c.secondPeak);
            const double predicted = main.area * c.series->ratio;
            const double variance = std::pow(c.series->ratioTolerance * predicted, 2) +
                                    std::pow(main.areaError * c.series->ratio, 2);
            // Counts beyond the ratio's reach stay open for another line.
            const double taken =
                second.area > predicted + 2.0 * std::sqrt(variance) ? predicted : second.area;
            support(c.secondPeak, c.series->second, c.series->secondEnergy, taken,
                    taken == second.area ? second.areaError : std::sqrt(variance));
            claim(c.secondPeak, c.series->secondEnergy, taken,
                  taken == second.area ? 0.0 : variance);
        }
        std::stable_sort(
            it->lines.begin(), it->lines.end(),
            [](const SupportingLine& a, const SupportingLine& b) { return a.area > b.area; });
    }

    const PeakSearchResult& found_;
    Identification result_;
    std::vector<OpenPart> open_;
    std::vector<bool> tried_;
    std::vector<std::vector<Series>> seriesCache_ =
        std::vector<std::vector<Series>>(LastElementZ + 1);
};

} // namespace

std::vector<CandidateLine> CandidateLines(double energyKeV, double halfWidthKeV,
                                          std::span<const FoundPeak> peaks)
{
    std::vector<CandidateLine> out;
    if (!std::isfinite(energyKeV) || !std::isfinite(halfWidthKeV) || halfWidthKeV < 0)
        return out;
    for (const TableLine& t : tableLines()) {
        if (std::fabs(t.energy - energyKeV) <= halfWidthKeV)
            out.push_back({CandidateLine::Kind::Element, t.Z, 0, t.symbol, t.line, t.energy});
        const double escape = t.energy - SiliconEscapeKeV;
        if (t.energy > SiliconEdgeKeV && std::fabs(escape - energyKeV) <= halfWidthKeV)
            out.push_back({CandidateLine::Kind::Escape, t.Z, 0, t.symbol,
                           t.line + QStringLiteral(" escape"), escape});
    }
    for (std::size_t q = 0; q < peaks.size(); ++q) {
        const CandidateLine* a = elementLineOf(peaks[q]);
        if (!a)
            continue;
        for (std::size_t r = q; r < peaks.size(); ++r) {
            const CandidateLine* b = elementLineOf(peaks[r]);
            if (!b)
                continue;
            const double sum = a->energy + b->energy;
            if (std::fabs(sum - energyKeV) <= halfWidthKeV)
                out.push_back({CandidateLine::Kind::Sum, a->Z, b->Z,
                               a->element + QLatin1Char('+') + b->element,
                               a->line + QLatin1Char('+') + b->line, sum});
        }
    }
    std::stable_sort(out.begin(), out.end(), [&](const CandidateLine& a, const CandidateLine& b) {
        return std::fabs(a.energy - energyKeV) < std::fabs(b.energy - energyKeV);
    });
    return out;
}

void OrderElements(std::vector<IdentifiedElement>& elements)
{
    const auto rounded = [](const IdentifiedElement& e) { return std::round(100.0 * e.score); };
    const auto counts = [](const IdentifiedElement& e) {
        double sum = 0.0;
        for (const SupportingLine& l : e.lines)
            sum += l.area;
        return sum;
    };
    std::stable_sort(elements.begin(), elements.end(),
                     [&](const IdentifiedElement& a, const IdentifiedElement& b) {
                         if (rounded(a) != rounded(b))
                             return rounded(a) > rounded(b);
                         return counts(a) > counts(b);
                     });
}

Identification IdentifyElements(const PeakSearchResult& found)
{
    if (!found.scale.calibrated) {
        Identification none;
        none.explanations.resize(found.peaks.size());
        for (std::size_t i = 0; i < found.peaks.size(); ++i)
            none.unexplained.push_back(static_cast<int>(i));
        return none;
    }
    Identification id = Identifier(found).run();
    CompleteByJointFit(found, id);
    return id;
}

} // namespace quarvel
