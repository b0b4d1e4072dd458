// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/long_term_series.h"

namespace quarvel {

class Clock;
class TForm1;

// "Start Long-Term", "Stop Long-Term" and the pause timer `tmAuto` of the
// main window; the series itself is a LongTermSeries.
class LongTermSeriesController {
public:
    LongTermSeriesController(TForm1& form, Clock& clock);

    void mnStartAutoClick();
    void mnStopAutoClick();
    void tmAutoTimer();
    // The update timer's end test: a measurement ran to its preset.
    void measurementCompleted();
    // The detector cannot be reached: a running series ends. True when one
    // did, so that the message about the link says so.
    bool linkLost();

    const LongTermSeries& series() const { return series_; }

private:
    void endSeries();
    void endInteractiveTools();

    TForm1& form_;
    LongTermSeries series_;
};

} // namespace quarvel
