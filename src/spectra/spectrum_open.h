// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/mca_file.h"

#include <QString>

namespace quarvel {

class CurveStore;
struct EnergyCalibration;
struct Settings;

inline const QString CorruptedFileMessage = QStringLiteral("Corrupted File!");
inline const QString BadFileCalibrationMessage =
    QStringLiteral("The energy calibration of this file is not a rising line of finite numbers.\r"
                   "Its curves are shown in channels, and the calibration in use stays.");

// The channel count a document announces for the question whether to keep
// the curves already shown: two-column text announces none.
int announcedChannels(const SpectrumDocument& document);

// Places of the curve table that a file's curves may take: those not in use,
// and those of temporary fit components, which the first new curve frees.
int freePlaces(const CurveStore& store);
// Empty when every curve of the document fits after the curves of the store;
// otherwise the read error that refuses the whole file.
QString mergeRefusal(const SpectrumDocument& document, const CurveStore& store);

// What the window must show after a document went into the store.
struct OpenOutcome {
    FileAxes axes;       // in the units of the representation below
    bool calAsE = false; // the representation the chart switches to
    int curvesAdded = 0;
    // Not empty: the document was refused as a whole and nothing changed.
    QString refused;
    bool calibrationRefused = false; // the file's calibration was not taken
};

// Puts a completely read document into the store, the calibration and the
// settings as Open does after its questions, or nothing at all when its
// curves do not fit (mergeRefusal): unique titles on merging, kinds
// taken from the titles, stored times, the display entries as the properties
// dialog applies them, fit components, bar graph and the representation.
// `currentAxes` is what the older layout, which carries none, keeps. A
// calibration that is no rising line of finite numbers is not taken: the
// curves open in channels, after a warning through the store's prompts.
// Pass the document as an rvalue when it is done with: its counts then move
// into the store instead of being copied.
OpenOutcome applySpectrumDocument(SpectrumDocument document, CurveStore& store,
                                  EnergyCalibration& calibration, Settings& settings,
                                  const FileAxes& currentAxes);

// How a document made from the store holds the counts: a copy of its own, or
// lent by the store for a save that ends before the store changes again, which
// spares a copy of every curve.
enum class StoreCounts { Copied, Lent };

// Everything Save writes: the curves of the store with the calibration, the
// settings and the axes. The caller drops temporary fit components first.
SpectrumDocument documentFromStore(const CurveStore& store, const EnergyCalibration& calibration,
                                   const Settings& settings, const FileAxes& axes,
                                   StoreCounts counts = StoreCounts::Copied);

} // namespace quarvel
