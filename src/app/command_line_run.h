// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quarvel {

class TForm1;

// Polls a running measurement `speed` times as often as the update timer says,
// so that a clock running `speed` times faster sees one poll per interval of
// its own time. Does nothing for a speed of 1.
void pollFaster(TForm1& form, int speed);

// Starts a measurement as "Start" does as soon as a detector is connected,
// once per run.
void startWhenConnected(TForm1& form);

} // namespace quarvel
