// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"

#include <QThread>

namespace quarvel {

SystemClock::SystemClock()
{
    timer_.start();
}

std::uint32_t SystemClock::tickCount() const
{
    return static_cast<std::uint32_t>(timer_.elapsed());
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::wait(std::uint32_t ms)
{
    const std::uint32_t start = tickCount();
    while (since(start) < ms) {
        if (idleHook_)
            idleHook_();
        QThread::msleep(1);
    }
}

} // namespace quarvel
