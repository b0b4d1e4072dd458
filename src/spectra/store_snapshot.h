// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "values/calibration.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

// What Undo puts back: the curve table with the store's shared state, the
// energy calibration and the settings a spectrum file carries, held as one
// value. Whatever a spectrum file holds apart from the axes is in here, so a
// state put back saves to the same bytes as before.
namespace quarvel {

struct Settings;

struct StoreSnapshot {
    std::vector<Curve> curves;
    int chanNum = 0;
    int activeCurve = -1;
    int fitCompCount = 0;
    bool fitTempShown = false;
    int fitCounter = 0;
    int mathCounter = 0;
    int avCounter = 0;
    int nCounter = 0;
    // Whether the state had unsaved work, and the save it was judged against.
    bool dataChanged = false;
    std::uint64_t saveGeneration = 0;
    EnergyCalibration calibration;
    FileSettings settings;

    // The memory the snapshot holds: its points, texts and records.
    std::size_t bytes() const;
};

// A copy of the live state.
StoreSnapshot takeSnapshot(const CurveStore& store, const EnergyCalibration& calibration,
                           const Settings& settings);

// The memory a snapshot of the live state would hold, without taking one.
std::size_t snapshotBytes(const CurveStore& store);

// Swaps the held state with the live one, without copying points: afterwards
// the store shows what `held` held, and `held` holds what the store showed.
// The file settings are swapped only with `withSettings`: a step that did
// not change them leaves later changes of the settings alone. The restored
// state counts as unsaved unless it was saved, or read, with the very file
// last saved.
void exchangeSnapshot(StoreSnapshot& held, CurveStore& store, EnergyCalibration& calibration,
                      Settings& settings, bool withSettings);

// True when the live state holds exactly what the snapshot holds: every point
// bit for bit, every text and look, the shared state, the calibration and the
// file settings. Whether the state counts as saved does not matter.
bool sameContent(const StoreSnapshot& snapshot, const CurveStore& store,
                 const EnergyCalibration& calibration, const Settings& settings);

// What a change did to the curves, found by their identities, each list in
// table order.
struct CurveChanges {
    QStringList added;
    QStringList removed;
    QStringList changed; // kept, with other points, texts or looks
    QStringList hidden;  // kept, and hidden by the change
    QStringList shown;   // kept, and shown by the change
    bool activeMoved = false;
};
CurveChanges compareCurves(const StoreSnapshot& before, const CurveStore& after);

} // namespace quarvel
