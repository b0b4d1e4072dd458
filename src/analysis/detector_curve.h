// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The detector's efficiency drawn as a curve over the energies of the channels.
#pragma once

#include <QString>

namespace quarvel {

class CurveStore;
class Prompts;
struct EnergyCalibration;

inline const QString NeedEnergyCalibrationMessage =
    QStringLiteral("You should make energy calibration first.");

// Draws the detector's response over the energies of the channels as a new
// named curve "Detector". It is made as an extra curve that keeps its own
// colour and legend entry and then counts as an ordinary curve, so that it is
// not dropped with fit components. Needs the energy representation; without
// it the user is told so. Returns the new index or -1.
int CreateDetectorCurve(CurveStore& store, const EnergyCalibration& calibration, Prompts& prompts);

} // namespace quarvel
