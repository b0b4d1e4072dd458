// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QElapsedTimer>

#include <cstdint>
#include <functional>

namespace quarvel {

// Time as the program sees it: a 32-bit millisecond tick count that wraps like
// the system tick, the local date and time, and busy waits measured on the
// tick. Tests and the simulated detector run on ManualClock, so no test sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t tickCount() const = 0;
    virtual QDateTime now() const = 0;
    // Returns once `ms` milliseconds of this clock have passed.
    virtual void wait(std::uint32_t ms) = 0;

    // Milliseconds from `start` to now, correct across one wrap of the tick.
    std::uint32_t since(std::uint32_t start) const { return tickCount() - start; }

    // Milliseconds on a count that never wraps, for spans that may outlast the
    // tick's 49.7 days: a long-term series runs for months. Only differences
    // mean anything. This fallback extends the tick and is right as long as
    // it is asked at least once per wrap; clocks that know better say so.
    virtual std::int64_t monotonicMs() const
    {
        const std::uint32_t tick = tickCount();
        if (!extendedStarted_) {
            extendedStarted_ = true;
            lastTick_ = tick;
        }
        extendedMs_ += tick - lastTick_;
        lastTick_ = tick;
        return extendedMs_;
    }

private:
    mutable bool extendedStarted_ = false;
    mutable std::uint32_t lastTick_ = 0;
    mutable std::int64_t extendedMs_ = 0;
};

class SystemClock final : public Clock {
public:
    // `speed` above 1 runs the clock that many times faster than real time,
    // for a simulated detector that streams faster.
    explicit SystemClock(int speed = 1);
    std::uint32_t tickCount() const override;
    QDateTime now() const override;
    void wait(std::uint32_t ms) override;
    std::int64_t monotonicMs() const override { return timer_.elapsed() * speed_; }

    // Called repeatedly during a wait, so that a window can keep painting.
    void setIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }

private:
    QElapsedTimer timer_;
    QDateTime started_;
    int speed_ = 1;
    std::function<void()> idleHook_;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint32_t startTick = 0,
                         QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)))
        : tick_(startTick), start_(std::move(start))
    {
    }

    std::uint32_t tickCount() const override { return tick_; }
    QDateTime now() const override { return start_.addMSecs(elapsed_); }
    void wait(std::uint32_t ms) override { advance(ms); }
    std::int64_t monotonicMs() const override { return elapsed_; }

    void advance(std::uint32_t ms)
    {
        tick_ += ms;
        elapsed_ += ms;
    }

private:
    std::uint32_t tick_;
    qint64 elapsed_ = 0;
    QDateTime start_;
};

} // namespace quarvel
