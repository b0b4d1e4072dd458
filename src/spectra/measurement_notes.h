// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quarvel {

class CurveStore;

// A measurement leaves its start and its dead time as notes in the curve's
// comment; that is all files of every version keep of them, so the times are
// read back from there.
QString startNote(const QDateTime& when);
QString deadTimeNote(double deadSeconds, int elapsedSec);

// The start of the first measurement noted in `comment`.
std::optional<QDateTime> startIn(const QString& comment);
// The dead time of all measurements noted in `comment`, in seconds: a curve
// measured on gets one note for each part. 0 without a note.
double deadTimeIn(const QString& comment);

// The dead time the acquisition adds for every pulse the detector reports,
// sorted or rejected.
inline constexpr double PulseBusySeconds = 200e-6;

struct CurveTimes {
    double realTime = 0.0; // the measured time, seconds
    double liveTime = 0.0; // real time less the dead time
    // The counts of the curve and the pulses the detector rejected as piled
    // up: those come only as dead time, at least PulseBusySeconds each, so
    // the dead time beyond that of the counts stands for them.
    double events = 0.0;
    // Events per second of live time, or 0 without live time.
    double inputRate() const { return liveTime > 0.0 ? events / liveTime : 0.0; }
};

CurveTimes curveTimes(const CurveStore& store, int curve);
// While a measurement fills the curve, the time and dead time of its running
// part are not in the slots and notes yet: they come from the acquisition.
CurveTimes runningCurveTimes(const CurveStore& store, int curve, int elapsedSec,
                             double runningDeadSeconds);
// "Real Time: 300 s; Live Time: 150.0 s; Input Rate: 5000 Counts/s" in the
// locale's notation.
QString curveTimesText(const CurveTimes& times);

} // namespace quarvel
