// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/ftdi_interface.h"
#include "detector/simulated_detector.h"

#include <QString>

#include <cstdint>

class QIODevice;

namespace quarvel {

class Clock;
class Prompts;

enum class StreamMode { Spectrum, Pulse };

// Writes exactly the bytes the simulated detector streams during `durationMs`
// of its own clock after StartDetector (and SelectPulseMode in pulse mode),
// as fast as the machine computes them. False when `out` fails.
bool recordSimulatedStream(const SimulatorConfig& config, std::uint64_t durationMs, StreamMode mode,
                           QIODevice& out);

enum class CaptureResult { Ok, NoDetector, LinkLost, WriteFailed };

// Finds and starts the first detector as the connection timer does, writes
// what it streams for `durationMs`, then resets and closes it.
CaptureResult captureStream(FtdiInterface& driver, Clock& clock, Prompts& prompts,
                            std::uint64_t durationMs, QIODevice& out);

} // namespace quarvel
