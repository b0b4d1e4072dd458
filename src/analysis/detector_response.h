// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The detector's efficiency against photon energy, and the correction of spectra for it.
#pragma once

namespace quarvel {

// The detector's efficiency as a function of photon energy (keV): absorption in
// the entrance window falls off at low energy, transmission through the sensor
// at high energy. Peaks at about 0.950 near 6.7 keV; 0 for E <= 0.
double DetectorResponse(double energyKeV);

// The weight of one counted event at the given energy when spectra are
// corrected for the response: 1/R(E), taken at 1.3 keV for energies at or
// below it so that the window's steep edge cannot blow single events up.
double ResponseWeight(double energyKeV);

} // namespace quarvel
