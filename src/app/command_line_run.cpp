// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line_run.h"

#include "app/mca_main.h"

#include <algorithm>
#include <memory>

namespace quarvel {

void pollFaster(TForm1& form, int speed)
{
    if (speed <= 1)
        return;
    // The update timer keeps saying whether a measurement polls and how
    // often; only its own beat is replaced.
    QObject::disconnect(&form.tmUpdate(), &QTimer::timeout, &form, &TForm1::tmUpdateTimer);
    auto* beat = new QTimer(&form);
    beat->setTimerType(Qt::PreciseTimer);
    const auto follow = [&form, beat, speed] {
        beat->setInterval(std::max(1, form.tmUpdate().interval() / speed));
    };
    follow();
    QObject::connect(beat, &QTimer::timeout, &form, [&form, follow] {
        if (form.tmUpdate().isActive())
            form.tmUpdateTimer();
        follow();
    });
    beat->start();
}

void startWhenConnected(TForm1& form)
{
    auto started = std::make_shared<bool>(false);
    // Connected after the window's own handler, so it sees the link that
    // handler has just opened.
    QObject::connect(&form.tmConnect(), &QTimer::timeout, &form, [&form, started] {
        if (*started || !form.detectorConnected())
            return;
        *started = true;
        form.mnStartClick();
    });
}

} // namespace quarvel
