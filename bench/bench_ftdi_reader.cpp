// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The libftdi backend while the detector streams at 115200 baud into a chip
// that holds 256 bytes (an FT232R), in real time: a line thread hands the chip
// its bytes as the line would, and the program takes what is queued once every
// `poll_ms`, as the measurement loop does, for three seconds. Counters:
// "lost_pct", the share of the stream the chip dropped because nobody read it
// in time; "delivered_pct", the share the program got, in order; "call_max_us",
// the longest queue-status call plus read, which the window waits for;
// "line_gap_max_ms", the longest the line thread itself was held up: past
// about 22 ms it brings more than the chip holds at once, and what is lost then
// is the machine's doing, not the reader's.
#include "detector/chip_queue_driver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace quarvel;
using Steady = std::chrono::steady_clock;

constexpr qsizetype ChipBuffer = 256;
constexpr qint64 BytesPerSecond = 115200 / 10;
constexpr int StreamMs = 3000;

char streamByte(qint64 i)
{
    return static_cast<char>(i * 7 + 3);
}

struct Line {
    std::mutex m;
    QByteArray held;
    qint64 sent = 0;
    qint64 lost = 0;
    double gapMaxMs = 0;
};

struct Chip final : UsbSerialChip {
    explicit Chip(Line& line) : line_(line) {}
    bool setBaudRate(std::uint32_t) override { return true; }
    bool setLineProperties(std::uint8_t, std::uint8_t, std::uint8_t) override { return true; }
    bool purgeReceive() override
    {
        const std::lock_guard lock(line_.m);
        line_.held.clear();
        return true;
    }
    bool purgeTransmit() override { return true; }
    bool write(const char*, std::uint32_t) override { return true; }
    int readAvailable(char* buffer, int capacity) override
    {
        const std::lock_guard lock(line_.m);
        const int n = std::min<int>(capacity, static_cast<int>(line_.held.size()));
        std::copy_n(line_.held.constData(), n, buffer);
        line_.held.remove(0, n);
        return n;
    }
    Line& line_;
};

struct Bus final : UsbSerialBus {
    Line line;
    std::vector<UsbSerialChipEntry> list() override { return {{"X-Ray Detector", {}}}; }
    std::unique_ptr<UsbSerialChip> open(std::size_t) override
    {
        return std::make_unique<Chip>(line);
    }
};

// The line brings its bytes whether or not anyone reads; the chip keeps
// what fits in its buffer.
void runLine(Line& line, Steady::time_point start, const std::atomic<bool>& stop)
{
    auto last = start;
    while (!stop.load()) {
        const auto now = Steady::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
        {
            const std::lock_guard lock(line.m);
            line.gapMaxMs = std::max(line.gapMaxMs, gap);
            const qint64 due = std::min<qint64>(us, StreamMs * 1000LL) * BytesPerSecond / 1000000;
            for (; line.sent < due; ++line.sent) {
                if (line.held.size() < ChipBuffer)
                    line.held.append(streamByte(line.sent));
                else
                    ++line.lost;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_StreamWithPolls(benchmark::State& state)
{
    const auto poll = std::chrono::milliseconds(state.range(0));
    double lostPct = 0;
    double deliveredPct = 0;
    double callMaxUs = 0;
    double gapMaxMs = 0;
    for (auto _ : state) {
        Bus bus;
        ChipQueueDriver driver(bus);
        FtHandle h = 0;
        if (driver.openByDescription("X-Ray Detector", h) != FtOk) {
            state.SkipWithError("open failed");
            return;
        }
        driver.setBaudRate(h, 115200);
        std::atomic<bool> stop = false;
        const auto start = Steady::now();
        std::thread line(runLine, std::ref(bus.line), start, std::cref(stop));
        QByteArray taken;
        char buffer[65536];
        const auto end = start + std::chrono::milliseconds(StreamMs) + poll;
        for (auto next = start + poll; next <= end; next += poll) {
            std::this_thread::sleep_until(next);
            const auto callStart = Steady::now();
            std::uint32_t queued = 0;
            driver.getQueueStatus(h, queued);
            std::uint32_t got = 0;
            driver.read(h, buffer, std::min<std::uint32_t>(queued, sizeof buffer), got);
            const auto took = std::chrono::duration<double, std::micro>(Steady::now() - callStart);
            callMaxUs = std::max(callMaxUs, took.count());
            taken.append(buffer, got);
        }
        stop = true;
        line.join();
        const std::lock_guard lock(bus.line.m);
        qint64 inOrder = 0;
        while (inOrder < taken.size() && taken[inOrder] == streamByte(inOrder))
            ++inOrder;
        lostPct = 100.0 * static_cast<double>(bus.line.lost) / static_cast<double>(bus.line.sent);
        gapMaxMs = bus.line.gapMaxMs;
        deliveredPct = 100.0 * static_cast<double>(inOrder) / static_cast<double>(bus.line.sent);
    }
    state.counters["lost_pct"] = lostPct;
    state.counters["delivered_pct"] = deliveredPct;
    state.counters["call_max_us"] = callMaxUs;
    state.counters["line_gap_max_ms"] = gapMaxMs;
}
BENCHMARK(BM_StreamWithPolls)
    ->Arg(1000)
    ->Arg(100)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
