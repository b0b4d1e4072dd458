#include "detector/sim_sources.h"

#include "detector/kbeta_ratio.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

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
    return {};
}

QString simSourceNames()
{
    return QStringLiteral("fe55|brass|am241");
}

double SimDetectorModel::sigmaKeV(double energyKeV)
{
    return std::sqrt(NoiseKeV * NoiseKeV + Fano * PairEnergyKeV * std::max(0.0, energyKeV));
}

double SimDetectorModel::amplitudeOf(double energyKeV)
{
    return energyKeV * AmplitudePerKeV + 16.0;
}

SourceSampler::SourceSampler(SimSource source)
{
    auto kLines = [this](double kAlpha, double kBeta, double weight) {
        const double r = KBetaRatio(kAlpha);
        lines_.push_back({kAlpha, weight / (1.0 + r)});
        lines_.push_back({kBeta, weight * r / (1.0 + r)});
    };
    switch (source) {
    case SimSource::Fe55:
        // Mn K lines after the electron capture of iron-55.
        kLines(5.899, 6.490, 1.0);
        break;
    case SimSource::Brass:
        // Copper and zinc fluorescence on the tube's scattered continuum.
        kLines(8.041, 8.905, 0.45);
        kLines(8.631, 9.572, 0.25);
        continuumWeight_ = 0.30;
        continuumMinKeV_ = 1.5;
        continuumMaxKeV_ = 40.0;
        continuumDecayKeV_ = 7.0;
        break;
    case SimSource::Am241:
        // Np L lines and the gamma lines of americium-241, per 100 decays.
        lines_ = {{13.9, 13.1}, {17.8, 19.3}, {20.8, 4.8}, {26.3, 2.4}, {59.5, 35.9}};
        break;
    }
    for (const Line& line : lines_)
        totalWeight_ += line.weight;
    totalWeight_ += continuumWeight_;
}

double SourceSampler::energyKeV(SimRandom& random) const
{
    double pick = random.uniform() * totalWeight_;
    for (const Line& line : lines_) {
        if (pick <= line.weight)
            return line.energyKeV;
        pick -= line.weight;
    }
    // Inverse of the truncated exponential's distribution function.
    const double a = std::exp(-continuumMinKeV_ / continuumDecayKeV_);
    const double b = std::exp(-continuumMaxKeV_ / continuumDecayKeV_);
    return -continuumDecayKeV_ * std::log(a - random.uniform() * (a - b));
}

int SourceSampler::amplitude(SimRandom& random) const
{
    const double e = energyKeV(random);
    const double mean = SimDetectorModel::amplitudeOf(e);
    const double sigma = SimDetectorModel::sigmaKeV(e) * SimDetectorModel::AmplitudePerKeV;
    const double a = std::round(mean + sigma * random.normal());
    return static_cast<int>(std::clamp(a, 0.0, 32767.0));
}

} // namespace quarvel
