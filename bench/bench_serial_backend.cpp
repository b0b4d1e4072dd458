// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the kernel-serial backend while the detector streams and nobody
// reads, as between two measurements: 100 MB offered to a pseudo-terminal in
// 64 KiB pieces, with either the link watch (one queue-status call per piece)
// or the event loop watching the port. Counters: "held_MiB", what the driver
// then reports queued; "rss_growth_MiB", the resident memory the stream added;
// "line_took_MiB", what the line accepted before it was full (the rest is lost,
// as on a serial line without flow control).
#include "detector/serial_port_driver.h"
#include "support/pty_pair.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace quarvel;

constexpr qsizetype Piece = 64 * 1024;
constexpr std::int64_t Streamed = 100'000'000;
constexpr double MiB = 1024.0 * 1024.0;

std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The line carries a piece as far as the receiving side makes room for it;
// once that side stops taking bytes, the rest of the piece is lost.
template <typename Watch> qsizetype deliver(PtyPair& pty, const QByteArray& piece, Watch watch)
{
    qsizetype took = 0;
    for (int tries = 0; tries < 1000 && took < piece.size(); ++tries) {
        took += pty.offer(piece.constData() + took, piece.size() - took);
        watch();
        pollfd p{pty.master(), POLLOUT, 0};
        if (took < piece.size() && ::poll(&p, 1, 2) <= 0)
            break;
    }
    return took;
}

// Argument 0: the link watch pulls; 1: the event loop does.
void BM_UnreadStream(benchmark::State& state)
{
    const bool eventLoop = state.range(0) != 0;
    const QByteArray piece(Piece, 'U');
    std::int64_t growth = 0;
    std::int64_t took = 0;
    std::uint32_t held = 0;
    for (auto _ : state) {
        PtyPair pty;
        const QString port = pty.slaveName();
        SerialPortDriver driver([port] {
            return std::vector<SerialPortEntry>{{port, QByteArray("X-Ray Detector"), {}}};
        });
        FtHandle handle = 0;
        if (!pty.ok() || driver.openByDescription("X-Ray Detector", handle) != FtOk) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        const std::int64_t before = residentBytes();
        auto watch = [&] {
            if (eventLoop)
                QCoreApplication::processEvents();
            else
                driver.getQueueStatus(handle, held);
        };
        took = 0;
        for (std::int64_t offered = 0; offered < Streamed; offered += Piece)
            took += deliver(pty, piece, watch);
        growth = residentBytes() - before;
        driver.getQueueStatus(handle, held);
        driver.close(handle);
    }
    state.counters["held_MiB"] = held / MiB;
    state.counters["rss_growth_MiB"] = static_cast<double>(growth) / MiB;
    state.counters["line_took_MiB"] = static_cast<double>(took) / MiB;
    state.SetLabel(eventLoop ? "event loop" : "link watch");
}
BENCHMARK(BM_UnreadStream)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
