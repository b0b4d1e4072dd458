// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/sim_random.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace quarvel {

enum class SimSource { Fe55, Brass, Am241 };

std::optional<SimSource> simSourceFromName(QStringView name);
QString simSourceName(SimSource source);
QString simSourceNames(); // "fe55|brass|am241"

// The detector the simulator imitates: line widths from electronic noise plus
// Fano statistics of the electron-hole pairs.
struct SimDetectorModel {
    static constexpr double NoiseKeV = 0.06;
    static constexpr double Fano = 0.115;
    static constexpr double PairEnergyKeV = 0.00385;

    // Standard deviation (keV) of a line at `energyKeV`.
    static double sigmaKeV(double energyKeV);
    // Mean amplitude (0..32767 scale) of a line, placed so that the default
    // calibration (channel 1 = 0 keV, channel 1024 = 64 keV at 1024 channels)
    // shows it at its energy: the centre of the channel that holds it.
    static double amplitudeOf(double energyKeV);
    static constexpr double AmplitudePerKeV = 32.0 * 1023.0 / 64.0;
};

// Draws the energies of the photons the detector stops, and turns them into
// amplitudes. A source emits its lines and continuum; the detector stops a
// photon of energy E with the probability R(E) of its response curve, so what
// it sees is the emission weighted by R.
class SourceSampler {
public:
    explicit SourceSampler(SimSource source);

    // One detected event: an amplitude in 0..32767.
    int amplitude(SimRandom& random) const;
    double energyKeV(SimRandom& random) const;

private:
    struct Line {
        double energyKeV;
        double cumulative; // detected weight of this line and those before it
    };
    std::vector<Line> lines_;
    // The continuum, tabulated finely enough that its steps hide in the line
    // width: running sums of the detected weight per bin.
    std::vector<double> continuumCumulative_;
    double continuumMinKeV_ = 0.0;
    double continuumBinKeV_ = 0.0;
    double totalWeight_ = 0.0;
};

} // namespace quarvel
