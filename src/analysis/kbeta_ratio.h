// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The intensity ratio of the K-beta to the K-alpha line.
#pragma once

namespace quarvel {

// Intensity of the K-beta line relative to K-alpha, as a function of the
// K-alpha energy in keV. The steps at 5.41 and 12 keV belong to the function.
double KBetaRatio(double energyKAlpha);

} // namespace quarvel
