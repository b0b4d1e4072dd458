// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/detector_response.h"
#include "analysis/kbeta_ratio.h"
#include "display/element_lines.h"
#include "support/poisson_counts.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace quarvel {

// X-ray fluorescence spectra with known truth: Gaussian lines whose widths
// follow electronic noise plus Fano statistics, on a smooth continuum, drawn
// as Poisson counts. Written from the physics, not from the code that finds
// the peaks.
struct XrfDetector {
    double noiseKeV = 0.06;
    double fano = 0.115;
    double sigmaKeV(double e) const { return std::sqrt(noiseKeV * noiseKeV + fano * 0.00385 * e); }
};

struct XrfLine {
    int Z = 0;
    const char* line = ""; // "Kα", "Kβ", "Lα", "Lβ"
    double energyKeV = 0.0;
    double counts = 0.0; // expected counts of the whole line
};

struct XrfSpectrum {
    // Point index i lies at offsetKeV + slopeKeV·i.
    double offsetKeV = 0.0;
    double slopeKeV = 0.02;
    int channels = 2048;
    XrfDetector detector;
    // Continuum per channel: level·exp(−E/decay)·R(E) above 1 keV.
    double continuumLevel = 0.0;
    double continuumDecayKeV = 8.0;
    std::vector<XrfLine> lines;

    double energyOf(double index) const { return offsetKeV + slopeKeV * index; }

    // The K lines of element Z with `kAlphaCounts` in Kα, the Kβ as the
    // detector sees it (emitted ratio times the response).
    void addK(int Z, double kAlphaCounts)
    {
        const LineEnergies e = LineEnergy(Z);
        const double r = KBetaRatio(e.energyKAlpha) * DetectorResponse(e.energyKBeta) /
                         DetectorResponse(e.energyKAlpha);
        lines.push_back({Z, "Kα", e.energyKAlpha, kAlphaCounts});
        lines.push_back({Z, "Kβ", e.energyKBeta, kAlphaCounts * r});
    }
    // The L lines; Lβ/Lα is taken as 0.6 at emission, a rough value.
    void addL(int Z, double lAlphaCounts)
    {
        const LineEnergies e = LineEnergy(Z);
        const double r = 0.6 * DetectorResponse(e.energyLBeta) / DetectorResponse(e.energyLAlpha);
        lines.push_back({Z, "Lα", e.energyLAlpha, lAlphaCounts});
        lines.push_back({Z, "Lβ", e.energyLBeta, lAlphaCounts * r});
    }
    // What an X-ray tube of about 40 kV excites: K lines up to 30 keV, and
    // L lines above 1.5 keV at a third of K (alone where K is out of reach).
    void addElement(int Z, double counts)
    {
        const LineEnergies e = LineEnergy(Z);
        const bool k = e.energyKAlpha <= 30.0;
        if (k)
            addK(Z, counts);
        if (Z >= 30 && e.energyLAlpha >= 1.5)
            addL(Z, k ? counts / 3.0 : counts);
    }

    std::vector<double> mean() const
    {
        std::vector<double> m(static_cast<std::size_t>(channels), 0.0);
        const double half = slopeKeV / 2.0;
        for (int i = 0; i < channels; ++i) {
            const double e = energyOf(i);
            if (e > 1.0)
                m[static_cast<std::size_t>(i)] +=
                    continuumLevel * std::exp(-e / continuumDecayKeV) * DetectorResponse(e);
        }
        for (const XrfLine& l : lines) {
            const double s = detector.sigmaKeV(l.energyKeV) * std::sqrt(2.0);
            const int centre = static_cast<int>(std::lround((l.energyKeV - offsetKeV) / slopeKeV));
            const int reach = static_cast<int>(std::ceil(8.0 * s / slopeKeV)) + 1;
            for (int i = std::max(0, centre - reach); i <= std::min(channels - 1, centre + reach);
                 ++i) {
                const double e = energyOf(i);
                // The share of the line that falls into the channel.
                const double share = 0.5 * (std::erf((e + half - l.energyKeV) / s) -
                                            std::erf((e - half - l.energyKeV) / s));
                m[static_cast<std::size_t>(i)] += l.counts * share;
            }
        }
        return m;
    }

    std::vector<double> draw(std::uint64_t seed) const { return poissonSpectrum(mean(), seed); }
};

} // namespace quarvel
