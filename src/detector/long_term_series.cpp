// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/long_term_series.h"

#include "base/clock.h"
#include "base/number_format.h"

namespace quarvel {

LongTermSeries::Fields LongTermSeries::ReadFields(const QString& periodText,
                                                  const QString& countText)
{
    Fields f;
    if (const std::optional<int> period = integerIn(periodText)) {
        f.periodSec = *period;
    } else {
        f.periodSec = DefaultPeriodSec;
        f.periodShown = QString::number(DefaultPeriodSec);
    }
    const std::optional<int> count = integerIn(countText);
    if (!count) {
        f.count = DefaultCount;
        f.countShown = QString::number(DefaultCount);
    } else if (*count > MaxMeasurements) {
        f.count = MaxMeasurements;
        f.countShown = QString::number(MaxMeasurements);
    } else {
        f.count = *count;
    }
    return f;
}

LongTermSeries::LongTermSeries(Clock& clock) : clock_(clock)
{
}

void LongTermSeries::start(int periodSec, int count)
{
    periodSec_ = periodSec;
    count_ = count;
    running_ = true;
    startMs_ = clock_.monotonicMs();
    done_ = 0;
}

LongTermSeries::AfterMeasurement LongTermSeries::measurementCompleted()
{
    if (!running_)
        return AfterMeasurement::NotRunning;
    ++done_;
    if (done_ < count_)
        return AfterMeasurement::Pause;
    running_ = false;
    return AfterMeasurement::Finished;
}

LongTermSeries::PauseTick LongTermSeries::tick() const
{
    // Measured from the start of the series on a count that never wraps: the
    // 32-bit tick wraps after 49.7 days, which a series of daily measurements
    // outlasts, and then the next start would never come.
    const std::int64_t dueMs = std::int64_t(done_) * periodSec_ * 1000;
    const std::int64_t elapsedMs = clock_.monotonicMs() - startMs_;
    PauseTick t;
    if (elapsedMs >= dueMs) {
        t.startNext = true;
        return t;
    }
    t.status = QStringLiteral("Automatic long-term measurement: PAUSE. ") +
               QString::number((dueMs - elapsedMs) / 1000) +
               QStringLiteral(" s till next measurements. ") + QString::number(count_ - done_) +
               QStringLiteral(" measurements remained.");
    return t;
}

} // namespace quarvel
