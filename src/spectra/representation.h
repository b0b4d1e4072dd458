// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The representation switch applied to the store: curves in channels or in energies.
#pragma once

namespace quarvel {

class CurveStore;
struct EnergyCalibration;

// Rewrites the x values of every curve for `cal`: the channel number when
// `cal.calAsE` is false, the energy of that channel when it is true. Marks the
// data as changed when the store holds real curves.
void applyRepresentation(CurveStore& store, const EnergyCalibration& cal);

} // namespace quarvel
