// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/stream_recorder.h"

#include "base/clock.h"
#include "detector/connection.h"
#include "detector/protocol.h"
#include "detector/simulator_driver.h"

#include <QIODevice>

namespace quarvel {

namespace {

// Both loops move time forward in steps of at most this many milliseconds and drain the queue
// after each step.
constexpr std::uint32_t StepMs = 100;

// Everything queued, in chunks of the poll size.
bool drainTo(FtdiInterface& driver, FtHandle handle, QIODevice& out, bool& linkOk)
{
    // Reads until a read comes back empty. Returns false only when `out` takes fewer bytes than it
    // was given. A failed read also returns true but clears linkOk, so the caller can tell a lost
    // link from a failed write.
    for (;;) {
        FtStatus status = FtOk;
        const QByteArray bytes = ReadQueued(driver, handle, PollReadLimit, status);
        if (status != FtOk) {
            linkOk = false;
            return true;
        }
        if (bytes.isEmpty())
            return true;
        if (out.write(bytes) != bytes.size())
            return false;
    }
}

} // namespace

bool recordSimulatedStream(const SimulatorConfig& config, std::uint64_t durationMs, StreamMode mode,
                           QIODevice& out)
{
    ManualClock clock;
    SimulatorDriver driver(clock, config);
    FtHandle handle = 0;
    // Open and command statuses are not checked. A freshly built driver is plugged and has no
    // handles, so the open finds the device free.
    driver.openByDescription(QByteArray(SimulatorDriver::Description), handle);
    SendCommand(driver, handle, cmd::StartDetector);
    if (mode == StreamMode::Pulse)
        SendCommand(driver, handle, cmd::SelectPulseMode);
    bool linkOk = true;
    // The last step is cut to what remains. For example, 250 ms gives steps of 100, 100 and 50, so
    // the detector's clock ends exactly at durationMs.
    for (std::uint64_t done = 0; done < durationMs;) {
        const auto step =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(StepMs, durationMs - done));
        clock.advance(step);
        done += step;
        // Only a failure of `out` ends the recording early.
        if (!drainTo(driver, handle, out, linkOk))
            return false;
    }
    driver.close(handle);
    return true;
}

CaptureResult captureStream(FtdiInterface& driver, Clock& clock, Prompts& prompts,
                            std::uint64_t durationMs, QIODevice& out)
{
    DetectorConnection connection(driver, clock, prompts);
    connection.tmConnectTimer();
    // No retry: if the one timer pass did not connect a detector, the capture ends at once.
    if (!connection.detectorConnected())
        return CaptureResult::NoDetector;
    const FtHandle handle = connection.deviceHandle();
    // The stream as it comes after the start, nothing from before.
    driver.purge(handle, FtPurgeRx);
    // Elapsed time is measured from after the purge and read from the clock, so the time spent
    // draining also counts towards durationMs.
    const std::uint32_t start = clock.tickCount();
    bool linkOk = true;
    CaptureResult result = CaptureResult::Ok;
    while (linkOk) {
        const std::uint64_t elapsed = clock.since(start);
        if (elapsed >= durationMs)
            break;
        // Waits for the rest when less than a step remains: 30 ms left gives a wait of 30.
        clock.wait(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(StepMs, durationMs - elapsed)));
        if (!drainTo(driver, handle, out, linkOk)) {
            result = CaptureResult::WriteFailed;
            break;
        }
    }
    // A write failure takes precedence; LinkLost is reported only when the loop stopped on a
    // failed read.
    if (result == CaptureResult::Ok && !linkOk)
        result = CaptureResult::LinkLost;
    // Reached on every path after a connection, so the detector is reset and closed even after a
    // lost link or a failed write.
    connection.resetAndClose();
    return result;
}

} // namespace quarvel
