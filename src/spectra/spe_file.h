// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/mca_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// IAEA SPE: the text format of the IAEA's X-ray analysis tools, one spectrum
// per file in sections headed "$NAME:". It numbers channels from 0, while a
// curve's point index i is channel number i + 1 of the energy calibration.
namespace quarvel {

class CurveStore;
struct EnergyCalibration;

// Energy of channel j (from 0) = offset + slope * j, in keV.
struct SpeCalibration {
    double offset = 0.0;
    double slope = 0.0;
};

SpeCalibration speCalibrationOf(const EnergyCalibration& calibration);
// Two points of the program's calibration on the same line: channel numbers 1
// and `channels`. nullopt for a slope of 0, which has no inverse.
std::optional<CalibrationPoints> calibrationPointsOf(const SpeCalibration& spe, int channels);

struct SpeSpectrum {
    QString title;
    QString comment;
    std::optional<QDateTime> start;
    double liveTime = 0.0; // seconds
    double realTime = 0.0; // seconds
    std::optional<SpeCalibration> calibration;
    int firstChannel = 0;
    std::vector<double> counts; // from firstChannel on
    // What the reader had to change to take the file, for the user to know.
    QStringList warnings;
};

// The spectrum of one curve: times and start from its slots and notes; the
// calibration only when the curves are shown against energy.
SpeSpectrum speSpectrumOf(const CurveStore& store, const EnergyCalibration& calibration, int curve);

// Lines end CR LF; the calibration comes before the data, as some readers stop
// at "$DATA:". Numbers use "." whatever the locale.
QByteArray writeSpe(const SpeSpectrum& spectrum);

struct SpeReadResult {
    std::optional<SpeSpectrum> spectrum;
    QString error;
};
// Takes any bytes: sections in any order, unknown ones skipped, CR LF or LF,
// blank lines; the declared first and last channel only place and pad the
// counts, within MaxFileChannels. A $MCA_CAL: polynomial becomes the straight
// line closest to it over the file's channels, with a warning that says how
// far they differ.
SpeReadResult parseSpe(QByteArrayView bytes);

// The document Open puts into the store: one measured curve that keeps its
// times whatever its title, with the start and the dead time noted in its
// comment unless the comment already notes them.
SpectrumReadResult readSpe(QByteArrayView bytes, const ReadOptions& options = {});

} // namespace quarvel
