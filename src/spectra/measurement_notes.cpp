// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/measurement_notes.h"

#include "base/number_format.h"
#include "spectra/curve_store.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quarvel {

namespace {

// Notes are written in the locale of the machine that measured, which need
// not be this one: both separators are taken.
std::optional<double> noteNumber(QString text)
{
    // Commas become points so that "1,5" and "1.5" both read as 1.5, since the C locale takes "."
    // as its only decimal separator.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    // Text that does not parse and non-finite values both give no number, so one bad note cannot
    // make a sum infinite.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

QString startNote(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The fields are not zero-padded: a start at 09:05:03 is written "9:5:3". startIn's pattern
    // takes one or two digits for each field, so it reads this form back.
    return QStringLiteral("Measurement started at %1:%2:%3 on %4.%5.%6; ")
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .arg(d.day())
        .arg(d.month())
        .arg(d.year());
}

QString deadTimeNote(double deadSeconds, int elapsedSec)
{
    // The dead time's share of the elapsed time, in percent. For example, 1.5 s of 300 s gives
    // 0.5. Without elapsed time the share is 0, so there is no division by zero.
    const double p = elapsedSec > 0 ? deadSeconds * 100.0 / elapsedSec : 0.0;
    return QStringLiteral("Dead Time=") + formatFixed(deadSeconds, 1, 4) + QStringLiteral(" s; (") +
           formatFixed(p, 1, 4) + QStringLiteral(" %)");
}

std::optional<QDateTime> startIn(const QString& comment)
{
    // A single match is taken, so only the first note counts when a curve has been measured in
    // several parts.
    static const QRegularExpression note(
        QStringLiteral("Measurement started at (\\d{1,2}):(\\d{1,2}):(\\d{1,2}) on "
                       "(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4});"));
    const QRegularExpressionMatch m = note.match(comment);
    if (!m.hasMatch())
        return std::nullopt;
    // The captures are in note order (hour, minute, second, day, month, year), while QDate wants
    // year, month, day. A day that does not exist, such as 31.2., gives an invalid date and so no
    // start.
    const QDate date(m.captured(6).toInt(), m.captured(5).toInt(), m.captured(4).toInt());
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

double deadTimeIn(const QString& comment)
{
    // Both separators, signs and an exponent are taken, with at most 32 characters. The trailing "
    // s;" keeps the percentage in the same note from being read as a second number.
    static const QRegularExpression note(QStringLiteral("Dead Time=([-+0-9.,Ee]{1,32}) s;"));
    double total = 0.0;
    QRegularExpressionMatchIterator it = note.globalMatch(comment);
    while (it.hasNext())
        if (const std::optional<double> t = noteNumber(it.next().captured(1)); t && *t > 0.0)
            total += *t;
    return total;
}

namespace {

CurveTimes timesOf(const CurveStore& store, int curve, double realTime, double dead)
{
    CurveTimes times;
    times.realTime = realTime;
    // The clamp keeps live time between 0 and the real time. For example, 130 s of dead time in
    // 100 s gives a live time of 0.
    dead = std::clamp(dead, 0.0, realTime);
    times.liveTime = realTime - dead;
    const std::vector<double>& y = store.curve(curve).y;
    // The accumulation starts at 0.0, so the counts are summed as doubles.
    const double counts = std::accumulate(y.begin(), y.end(), 0.0);
    // Each event costs at least PulseBusySeconds of dead time, so dead time divided by that is a
    // lower bound. For example, 3 s gives 15000 events, even if the curve holds only 10000 counts.
    times.events = std::max(counts, dead / PulseBusySeconds);
    return times;
}

} // namespace

CurveTimes curveTimes(const CurveStore& store, int curve)
{
    // A missing or negative elapsed-time slot counts as 0 seconds.
    const int real = std::max(0, integerIn(store.slot(curve, TElapsed)).value_or(0));
    return timesOf(store, curve, real, deadTimeIn(store.slot(curve, Comment)));
}

CurveTimes runningCurveTimes(const CurveStore& store, int curve, int elapsedSec,
                             double runningDeadSeconds)
{
    // The running part's dead time is added to the dead time already noted for the finished parts
    // of the curve.
    return timesOf(store, curve, std::max(0, elapsedSec),
                   deadTimeIn(store.slot(curve, Comment)) + runningDeadSeconds);
}

QString curveTimesText(const CurveTimes& times)
{
    return QStringLiteral("Real Time: ") + formatFixed(times.realTime, 0, 10) +
           QStringLiteral(" s; Live Time: ") + formatFixed(times.liveTime, 1, 10) +
           QStringLiteral(" s; Input Rate: ") + formatFixed(times.inputRate(), 0, 10) +
           QStringLiteral(" Counts/s");
}

} // namespace quarvel
