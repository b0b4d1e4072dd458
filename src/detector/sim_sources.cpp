// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/sim_sources.h"

#include "analysis/detector_response.h"
#include "analysis/kbeta_ratio.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

// The comparison is exact and case-sensitive: "Fe55" yields nullopt.
std::optional<SimSource> simSourceFromName(QStringView name)
{
    if (name == u"fe55")
        return SimSource::Fe55;
    if (name == u"brass")
        return SimSource::Brass;
    if (name == u"am241")
        return SimSource::Am241;
    return std::nullopt;
}

QString simSourceName(SimSource source)
{
    switch (source) {
    case SimSource::Fe55:
        return QStringLiteral("fe55");
    case SimSource::Brass:
        return QStringLiteral("brass");
    case SimSource::Am241:
        return QStringLiteral("am241");
    }
    // This is reached only for a value outside the enumeration, and gives an empty string.
    return {};
}

QString simSourceNames()
{
    return QStringLiteral("fe55|brass|am241");
}

// Noise and Fano variance add in quadrature. At 5.899 keV: 0.0036 + 0.115·0.00385·5.899 ≈ 0.00621,
// so sigma ≈ 0.079 keV. Negative energies leave only the noise.
double SimDetectorModel::sigmaKeV(double energyKeV)
{
    return std::sqrt(NoiseKeV * NoiseKeV + Fano * PairEnergyKeV * std::max(0.0, energyKeV));
}

// AmplitudePerKeV is 511.5, so 5.899 keV maps to about 3017.3 + 16 = 3033.3.
double SimDetectorModel::amplitudeOf(double energyKeV)
{
    return energyKeV * AmplitudePerKeV + 16.0;
}

// This builds one cumulative weight table of emission times DetectorResponse. Lines come first, in
// emission order, and then the continuum bins, so energyKeV can invert a single uniform draw.
SourceSampler::SourceSampler(SimSource source)
{
    struct Emitted {
        double energyKeV;
        double weight;
    };
    std::vector<Emitted> emitted;
    // The weight w is split using r from KBetaRatio: Kα gets w/(1+r) and Kβ gets w·r/(1+r), which
    // together sum to w.
    auto kLines = [&emitted](double kAlpha, double kBeta, double weight) {
        const double r = KBetaRatio(kAlpha);
        emitted.push_back({kAlpha, weight / (1.0 + r)});
        emitted.push_back({kBeta, weight * r / (1.0 + r)});
    };
    // A continuum falling as exp(-E / decay) between its limits.
    double continuumWeight = 0.0;
    double continuumMaxKeV = 0.0;
    double continuumDecayKeV = 1.0;
    switch (source) {
    case SimSource::Fe55:
        // Mn K lines after the electron capture of iron-55.
        kLines(5.899, 6.490, 1.0);
        break;
    case SimSource::Brass:
        // Copper and zinc fluorescence on the tube's scattered continuum.
        kLines(8.041, 8.905, 0.45);
        kLines(8.631, 9.572, 0.25);
        continuumWeight = 0.30;
        continuumMinKeV_ = 1.5;
        continuumMaxKeV = 40.0;
        continuumDecayKeV = 7.0;
        break;
    case SimSource::Am241:
        // Np L lines and the gamma lines of americium-241, per 100 decays.
        emitted = {{13.9, 13.1}, {17.8, 19.3}, {20.8, 4.8}, {26.3, 2.4}, {59.5, 35.9}};
        break;
    }
    for (const Emitted& line : emitted) {
        totalWeight_ += line.weight * DetectorResponse(line.energyKeV);
        lines_.push_back({line.energyKeV, totalWeight_});
    }
    if (continuumWeight > 0.0) {
        constexpr int Bins = 2048;
        continuumBinKeV_ = (continuumMaxKeV - continuumMinKeV_) / Bins;
        // This is the integral of exp(-E/decay) between the limits. Dividing by it makes the
        // continuum's emitted weight equal continuumWeight before the response is applied.
        const double emittedTotal =
            continuumDecayKeV * (std::exp(-continuumMinKeV_ / continuumDecayKeV) -
                                 std::exp(-continuumMaxKeV / continuumDecayKeV));
        continuumCumulative_.reserve(Bins);
        for (int b = 0; b < Bins; ++b) {
            // Each bin is weighted at its midpoint energy.
            const double e = continuumMinKeV_ + (b + 0.5) * continuumBinKeV_;
            totalWeight_ += continuumWeight * std::exp(-e / continuumDecayKeV) / emittedTotal *
                            continuumBinKeV_ * DetectorResponse(e);
            continuumCumulative_.push_back(totalWeight_);
        }
    }
}

double SourceSampler::energyKeV(SimRandom& random) const
{
    // Because uniform() is never 0, pick lies in (0, totalWeight].
    const double pick = random.uniform() * totalWeight_;
    for (const Line& line : lines_) {
        if (pick <= line.cumulative)
            return line.energyKeV;
    }
    // Without a continuum, pick can pass the last line's cumulative value only through rounding,
    // so the last line is returned.
    if (continuumCumulative_.empty())
        return lines_.back().energyKeV;
    // The min keeps the bin in range when rounding puts pick above the final running sum.
    const auto bin = std::min<std::size_t>(
        static_cast<std::size_t>(
            std::lower_bound(continuumCumulative_.begin(), continuumCumulative_.end(), pick) -
            continuumCumulative_.begin()),
        continuumCumulative_.size() - 1);
    // A second draw places the energy uniformly within the chosen bin, which smooths the tabulated
    // steps.
    return continuumMinKeV_ + (static_cast<double>(bin) + random.uniform()) * continuumBinKeV_;
}

int SourceSampler::amplitude(SimRandom& random) const
{
    const double e = energyKeV(random);
    const double mean = SimDetectorModel::amplitudeOf(e);
    // Sigma is converted to amplitude units. At 5.899 keV the mean is about 3033 and sigma about
    // 40, before clamping to 0..32767.
    const double sigma = SimDetectorModel::sigmaKeV(e) * SimDetectorModel::AmplitudePerKeV;
    const double a = std::round(mean + sigma * random.normal());
    return static_cast<int>(std::clamp(a, 0.0, 32767.0));
}

} // namespace quarvel
