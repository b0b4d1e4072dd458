// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "detector/stream_recorder.h"
#include "support/scripted_prompts.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// Each case gives the arguments, the expected exit status, the stream that must hold the expected
// text, and the text itself. Help and version exit with 0 on stdout, and every usage error exits
// with 2 on stderr.
TEST(Cli, HelpVersionAndBadOptions)
{
    struct Case {
        QStringList args;
        int status;
        bool toStdout;
        const char* contains;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, true, "simulate"},
        {{"--version"}, 0, true, "quarvel-cli 0."},
        {{"simulate", "--help"}, 0, true, "--mode spectrum|pulse"},
        {{"capture", "--help"}, 0, true, "--seconds"},
        {{}, 2, false, "Usage"},
        {{"--frobnicate"}, 2, false, "unknown option '--frobnicate'"},
        {{"histogramm"}, 2, false, "unknown command 'histogramm'"},
        {{"simulate", "--out"}, 2, false, "Missing value"},
        {{"simulate", "--seconds", "1"}, 2, false, "--out FILE is required"},
        {{"simulate", "--out", "x", "--source", "lead"}, 2, false, "unknown source 'lead'"},
        {{"simulate", "--out", "x", "--seconds", "-3"}, 2, false, "--seconds"},
        {{"simulate", "--out", "x", "--mode", "scope"}, 2, false, "--mode"},
        {{"simulate", "--out", "x", "--rate", "0"}, 2, false, "--rate"},
        {{"capture", "--out", "x", "--seconds", "abc"}, 2, false, "--seconds"},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(r.status, c.status) << name;
        // The text is looked for in stdout when toStdout is set and in stderr otherwise. On
        // failure both streams are printed so the message shows what actually came out.
        EXPECT_TRUE((c.toStdout ? r.out : r.err).contains(QLatin1String(c.contains)))
            << name << ": " << r.out.toStdString() << r.err.toStdString();
        // The other stream must stay empty, so help never writes to stderr and an error never
        // writes to stdout.
        EXPECT_TRUE((c.toStdout ? r.err : r.out).isEmpty()) << name;
    }
}

TEST(Cli, SimulateWritesTheSameStreamForTheSameSeed)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.bin");
    const QString b = dir.filePath("b.bin");
    const QString c = dir.filePath("c.bin");
    // Seed 5 twice and seed 6 once, each for 20 seconds. Only --seed and --out differ, so every
    // other setting is the command's default.
    ASSERT_EQ(runCli({"simulate", "--seconds", "20", "--seed", "5", "--out", a}).status, 0);
    ASSERT_EQ(runCli({"simulate", "--seconds", "20", "--seed", "5", "--out", b}).status, 0);
    ASSERT_EQ(runCli({"simulate", "--seconds", "20", "--seed", "6", "--out", c}).status, 0);
    // Reads a whole file, or gives an empty array if it cannot be opened, so a missing output
    // fails the comparisons below.
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray stream = bytes(a);
    EXPECT_EQ(stream, bytes(b));
    EXPECT_NE(stream, bytes(c));
    // 1500 photons a second, less those lost in the 200 us after each one
    // taken: about 230 records of 13 bytes a second.
    EXPECT_NEAR(stream.size(), 20 * 230 * 13, 20 * 230 * 13 / 10);
    // The same bytes as the recorder gives directly, from StartDetector on.
    QBuffer direct;
    direct.open(QIODevice::WriteOnly);
    // Config for an Fe55 source at 1500 with seed 5; 20000 matches --seconds 20. The byte-for-byte
    // equality below holds only if the command's defaults amount to this same config.
    ASSERT_TRUE(recordSimulatedStream(SimulatorConfig{SimSource::Fe55, 1500.0, 3, 5}, 20000,
                                      StreamMode::Spectrum, direct));
    EXPECT_EQ(direct.data(), stream);

    const QString p = dir.filePath("p.bin");
    ASSERT_EQ(runCli({"simulate", "--seconds", "3", "--mode", "pulse", "--out", p}).status, 0);
    // Pulse mode writes about 11520 bytes a second: 3 s gives 34560 bytes, give or take 4320.
    EXPECT_NEAR(bytes(p).size(), 3 * 11520, 3 * 11520 / 8);
}

TEST(Cli, SimulateIntoAnUnwritablePlaceFails)
{
    // The parent directory does not exist, so the output cannot be opened. Status 1 marks a
    // failure at run time, unlike the 2 given for usage errors.
    const CliResult r = runCli({"simulate", "--seconds", "1", "--out", "/nonexistent-dir/x.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("cannot write")) << r.err.toStdString();
}

TEST(Capture, StreamsFromTheFoundDetectorThenResetsAndClosesIt)
{
    ManualClock clock;
    SimulatorDriver sim(clock, SimulatorConfig{SimSource::Fe55, 1500.0, 3, 3});
    ScriptedPrompts prompts;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Captures 5000 from the simulator into the buffer; with no prompt scripted, the capture must
    // run through without asking anything.
    ASSERT_EQ(captureStream(sim, clock, prompts, 5000, out), CaptureResult::Ok);
    // At about 230 records of 13 bytes a second, 5 seconds give 14950 bytes, within one eighth
    // (1868).
    EXPECT_NEAR(out.data().size(), 5 * 230 * 13, 5 * 230 * 13 / 8);
    // After the capture the detector must be back in Idle and every handle that was opened must be
    // closed again.
    EXPECT_EQ(sim.detector().mode(), SimulatedDetector::Mode::Idle);
    EXPECT_EQ(sim.openHandleCount(), 0);
    EXPECT_TRUE(prompts.shown().empty());

    // With the device unplugged, the capture finds nothing, reports NoDetector and writes no byte.
    sim.unplug();
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    EXPECT_EQ(captureStream(sim, clock, prompts, 1000, none), CaptureResult::NoDetector);
    EXPECT_TRUE(none.data().isEmpty());
}

} // namespace
} // namespace quarvel
