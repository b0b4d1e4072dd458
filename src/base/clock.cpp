// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"

#include <QThread>

#include <algorithm>

namespace quarvel {

SystemClock::SystemClock(int speed)
    : started_(QDateTime::currentDateTime()), speed_(std::max(1, speed))
{
    timer_.start();
}

std::uint32_t SystemClock::tickCount() const
{
    // The product is cut to 32 bits, so it wraps like the system tick; at speed 10 it wraps after
    // about 4.97 days of real time.
    return static_cast<std::uint32_t>(timer_.elapsed() * speed_);
}

QDateTime SystemClock::now() const
{
    // At real speed the system time is used directly; otherwise the time is scaled from the start.
    if (speed_ == 1)
        return QDateTime::currentDateTime();
    return started_.addMSecs(timer_.elapsed() * speed_);
}

void SystemClock::wait(std::uint32_t ms)
{
    const std::uint32_t start = tickCount();
    // since() subtracts without sign, so the wait ends correctly across a wrap of the tick.
    while (since(start) < ms) {
        if (idleHook_)
            idleHook_();
        QThread::msleep(1);
    }
}

} // namespace quarvel
