// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting and decoding of the record stream, in bytes of stream per second.
// The link delivers 11,520 bytes a second.
#include "detector/protocol.h"
#include "detector/stream_recorder.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

QByteArray simulatedStream(quarvel::StreamMode mode)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    quarvel::SimulatorConfig config;
    // Above what the link carries, so the recorded stream is as dense as the link allows.
    config.rate = 5000.0; // the link is full
    quarvel::recordSimulatedStream(config, 60000, mode, buffer);
    return buffer.data();
}

void splitAndDecode(benchmark::State& state, quarvel::StreamMode mode)
{
    const QByteArray stream = simulatedStream(mode);
    // Fixed 8192-byte pieces make records straddle piece boundaries; rx carries each partial
    // record into the next call.
    const qsizetype chunk = 8192;
    std::int64_t sink = 0;
    for (auto _ : state) {
        // A fresh buffer per pass, so no leftover bytes from the previous pass reach the next one.
        quarvel::RecordBuffer rx;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            quarvel::SplitRecords(
                rx, QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)),
                [&sink](QByteArrayView record) {
                    quarvel::SpectrumRecord spectrum;
                    // A record that does not decode as spectrum is tried as a pulse.
                    if (quarvel::DecodeSpectrumRecord(record, spectrum)) {
                        for (const auto& slot : spectrum.slotData)
                            sink += slot.value;
                        return;
                    }
                    std::array<double, quarvel::PulseSamples> mv;
                    if (quarvel::DecodePulseRecord(record, mv))
                        sink += static_cast<std::int64_t>(mv[100]);
                });
        }
        benchmark::DoNotOptimize(sink);
    }
    // Reported as stream bytes per second, to compare with the link's 11,520 bytes a second.
    state.SetBytesProcessed(state.iterations() * stream.size());
}

void BM_SplitDecodeSpectrum(benchmark::State& state)
{
    splitAndDecode(state, quarvel::StreamMode::Spectrum);
}
void BM_SplitDecodePulse(benchmark::State& state)
{
    splitAndDecode(state, quarvel::StreamMode::Pulse);
}

} // namespace

BENCHMARK(BM_SplitDecodeSpectrum);
BENCHMARK(BM_SplitDecodePulse);
BENCHMARK_MAIN();
