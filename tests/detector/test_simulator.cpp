// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/simulator_driver.h"

#include "analysis/kbeta_ratio.h"
#include "base/clock.h"
#include "detector/protocol.h"
#include "detector/sim_options.h"

#include <QCommandLineParser>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarvel {
namespace {

// A started detector on a manual clock, read like the program reads it.
struct Bench {
    // The members are declared clock, driver, handle, so the clock is built before the driver that
    // keeps using it; moving `clock` below `driver` would hand the driver an unbuilt clock. The
    // driver is opened by its own advertised description, which fills `handle` for every later
    // call.
    explicit Bench(SimulatorConfig config = {}) : driver(clock, config)
    {
        driver.openByDescription(QByteArray(SimulatorDriver::Description), handle);
    }
    void send(QByteArrayView bytes) { SendCommand(driver, handle, bytes); }
    // Drains everything the driver holds at the current clock time without advancing the clock.
    // Each ReadQueued call returns at most PollReadLimit bytes, so a backlog is taken in several
    // chunks and the loop ends on the first empty chunk. A non-OK status fails the expectation but
    // the loop still stops only on an empty read.
    QByteArray readAll()
    {
        QByteArray all;
        for (;;) {
            FtStatus status = FtOk;
            const QByteArray b = ReadQueued(driver, handle, PollReadLimit, status);
            EXPECT_EQ(status, FtOk);
            if (b.isEmpty())
                return all;
            all += b;
        }
    }
    // Runs `ms` in steps, reading after each.
    QByteArray run(std::uint32_t ms, std::uint32_t step = 100)
    {
        QByteArray all;
        for (std::uint32_t t = 0; t < ms; t += step) {
            clock.advance(step);
            all += readAll();
        }
        return all;
    }
    // Uses a fresh RecordBuffer on each call, so it must be given a whole stream; a record cut
    // between two separate calls would not be rejoined. Each record is copied out of the view into
    // its own QByteArray.
    std::vector<QByteArray> records(const QByteArray& stream)
    {
        RecordBuffer rx;
        std::vector<QByteArray> out;
        SplitRecords(rx, stream, [&out](QByteArrayView r) { out.push_back(r.toByteArray()); });
        return out;
    }

    ManualClock clock;
    SimulatorDriver driver;
    FtHandle handle = 0;
};

TEST(SimulatedDetector, SilentUntilStartedThenPacedByTheLink)
{
    Bench b(SimulatorConfig{SimSource::Fe55, 100000.0, 3, 1}); // far above what the link carries
    EXPECT_TRUE(b.run(2000).isEmpty());
    b.send(cmd::StartDetector);
    std::uint32_t previous = 0;
    // Steps one millisecond at a time and never reads, so the queue can only grow; the bound is
    // the link budget so far plus one byte of rounding, e.g. 11521 at 1000 ms.
    for (int ms = 1; ms <= 3000; ++ms) {
        b.clock.advance(1);
        std::uint32_t queued = 0;
        b.driver.getQueueStatus(b.handle, queued);
        // Never more than 11,520 bytes a second, counted from the start.
        ASSERT_LE(queued, static_cast<std::uint32_t>(ms * 11520 / 1000 + 1));
        ASSERT_GE(queued, previous);
        previous = queued;
    }
    // After 3000 ms the budget is 34560 bytes, so at least 34360 must have arrived: the 100000 cps
    // source keeps the link saturated.
    EXPECT_GE(previous, 3u * 11520 - 200); // and the link is full
}

TEST(SimulatedDetector, SameSeedSameBytesDifferentSeedDifferentBytes)
{
    // Each call builds its own Bench, so every stream starts from clock zero with a new detector
    // and only the seed and read step differ.
    auto stream = [](std::uint64_t seed, std::uint32_t step) {
        Bench b(SimulatorConfig{SimSource::Brass, 1500.0, 3, seed});
        b.send(cmd::StartDetector);
        return b.run(5000, step);
    };
    const QByteArray a = stream(42, 100);
    EXPECT_EQ(a, stream(42, 100));
    // Reading more often changes nothing in what is streamed.
    EXPECT_EQ(a, stream(42, 8));
    EXPECT_NE(a, stream(43, 100));
}

TEST(SimulatedDetector, Fe55LinesAtTheirEnergiesWithPileUps)
{
    Bench b(SimulatorConfig{SimSource::Fe55, 1500.0, 3, 9});
    b.send(cmd::StartDetector);
    // 100 s at 1500 cps gives enough events for the peak search, the ratio and the width to
    // settle.
    const QByteArray stream = b.run(100000);
    std::vector<int> hist(1024);
    int events = 0;
    int deadTimeSlots = 0;
    int records = 0;
    for (const QByteArray& r : b.records(stream)) {
        SpectrumRecord rec;
        if (!DecodeSpectrumRecord(r, rec))
            continue;
        ++records;
        EXPECT_FALSE(rec.lowVoltage);
        for (const SpectrumSlot& s : rec.slotData) {
            if (s.deadTimeReport) {
                ++deadTimeSlots;
                continue;
            }
            ++events;
            // Amplitudes are divided by 32 into 1024 point indices; clamp sends anything at or
            // above 32768 into index 1023 and negatives into index 0, so no value writes outside
            // the histogram.
            ++hist[static_cast<std::size_t>(std::clamp(s.value / 32, 0, 1023))];
        }
    }
    EXPECT_GT(records, 0);
    EXPECT_GT(deadTimeSlots, 0);
    // Dead-time reports must appear but stay under 5 % of the event slots.
    EXPECT_LT(deadTimeSlots, events / 20);
    // Default calibration: point index i is (i) * 64 / 1023 keV.
    auto indexOf = [](double keV) { return static_cast<int>(keV * 1023.0 / 64.0); };
    const auto peak = std::max_element(hist.begin(), hist.end()) - hist.begin();
    EXPECT_EQ(peak, indexOf(5.899));
    // K-beta to K-alpha from the counts around each line.
    auto around = [&hist](int i) {
        return hist[i - 3] + hist[i - 2] + hist[i - 1] + hist[i] + hist[i + 1] + hist[i + 2] +
               hist[i + 3];
    };
    const double ratio = double(around(indexOf(6.490))) / around(indexOf(5.899));
    EXPECT_NEAR(ratio, KBetaRatio(5.899), 0.02);
    // Width: sigma of the K-alpha line from noise and Fano, in channels.
    double sum = 0, sum2 = 0, n = 0;
    // Ten indices around K-alpha, 89 to 98 for index 94, stopping short of the K-beta window that
    // starts at 100.
    for (int i = indexOf(5.899) - 5; i <= indexOf(5.899) + 4; ++i) {
        sum += i * double(hist[i]);
        sum2 += double(i) * i * hist[i];
        n += hist[i];
    }
    // Variance as E[i^2] - E[i]^2 over the window, weighting each index by its count.
    const double sigmaChannels = std::sqrt(sum2 / n - (sum / n) * (sum / n));
    // The two terms add in quadrature in keV and are scaled by 1023 / 64 into indices: 0.0036 +
    // 0.0026118 = 0.0062118, root 0.0788 keV, about 1.26 indices at 5.899 keV.
    const double expected = std::sqrt(0.06 * 0.06 + 0.115 * 0.00385 * 5.899) * 1023.0 / 64.0;
    EXPECT_NEAR(sigmaChannels, expected, 0.15);
}

// What the program makes of each one-second poll: every slot counts as an
// incoming event, each event slot stands for 200 us of dead time and each
// report for d * 35 + 200 us.
struct PollTally {
    std::int64_t bytes = 0;
    std::int64_t slotCount = 0;
    double deadUs = 0;
};

// One RecordBuffer lives across all the polls, so a record that straddles a one-second boundary is
// completed in the next poll instead of being dropped. Each second advances the clock by 1000 ms,
// then drains and tallies what arrived; the first entry also covers the start-up.
std::vector<PollTally> pollSeconds(const SimulatorConfig& config, int seconds)
{
    Bench b(config);
    b.send(cmd::StartDetector);
    RecordBuffer rx;
    std::vector<PollTally> polls;
    for (int s = 0; s < seconds; ++s) {
        b.clock.advance(1000);
        const QByteArray bytes = b.readAll();
        PollTally t;
        t.bytes = bytes.size();
        SplitRecords(rx, bytes, [&t](QByteArrayView r) {
            SpectrumRecord rec;
            if (!DecodeSpectrumRecord(r, rec))
                return;
            for (const SpectrumSlot& slot : rec.slotData) {
                ++t.slotCount;
                // An event slot adds a fixed 200 us and a dead-time report adds its own decoded
                // value, both in microseconds.
                t.deadUs += slot.deadTimeReport ? slot.value : 200;
            }
        });
        polls.push_back(t);
    }
    return polls;
}

TEST(SimulatedDetectorDeadTime, LiveTimeEstimateRecoversTheSetRate)
{
    for (const double rate : {500.0, 1500.0, 5000.0, 20000.0}) {
        const std::vector<PollTally> polls = pollSeconds({SimSource::Brass, rate, 3, 21}, 41);
        double slotTotal = 0;
        double deadUs = 0;
        // Starts at index 1, leaving out the first poll, so the averages run over the 40 later
        // seconds.
        for (std::size_t i = 1; i < polls.size(); ++i) {
            ASSERT_LE(polls[i].deadUs, 1e6) << rate << " cps, poll " << i;
            slotTotal += static_cast<double>(polls[i].slotCount);
            deadUs += polls[i].deadUs;
        }
        const double seconds = static_cast<double>(polls.size() - 1);
        const double deadFraction = deadUs / (seconds * 1e6);
        const double shown = slotTotal / seconds;
        // A non-paralysable dead time of 200 us per event: n = m / (1 + m * tau).
        EXPECT_NEAR(shown, rate / (1.0 + rate * 200e-6), rate * 0.03) << rate;
        // Dividing the shown rate by the live fraction, one minus the dead fraction, must give
        // back the set rate within 3 %.
        EXPECT_NEAR(shown / (1.0 - deadFraction), rate, rate * 0.03) << rate;
    }
}

TEST(SimulatedDetectorDeadTime, HighRatesKeepTheLinkFullAndTheDeadTimeBelowTheStretch)
{
    for (const double rate : {1e5, 2e6, 5e6, 1e7}) {
        const std::vector<PollTally> polls = pollSeconds({SimSource::Am241, rate, 3, 4}, 4);
        for (std::size_t i = 1; i < polls.size(); ++i) {
            // 11400 to 11521 bytes a second: the link budget of 11520 plus a byte of rounding, and
            // nearly all of it used.
            EXPECT_LE(polls[i].bytes, 11521) << rate;
            EXPECT_GE(polls[i].bytes, 11400) << rate;
            EXPECT_LE(polls[i].deadUs, 1e6) << rate;
            // Busy nearly all the time: what the link cannot carry is lost.
            EXPECT_GE(polls[i].deadUs, 0.85e6) << rate;
        }
    }
}

// The detector's response curve: window absorption below a few keV, the
// sensor growing transparent above 20 keV.
double response(double keV)
{
    // The first factor tends to 0 at low energy and the second at high energy. At 59.5 keV it is
    // about 0.011, the 1 % named below; at 13.9 keV about 0.46.
    return std::exp(-8.87 / std::pow(keV, 2.81)) * (1.0 - std::exp(-910.0 / std::pow(keV, 2.77)));
}

// Events per point index of the default calibration (index i is i * 64 / 1023 keV).
std::vector<double> spectrumOf(const SimulatorConfig& config, std::uint32_t ms)
{
    Bench b(config);
    b.send(cmd::StartDetector);
    std::vector<double> hist(1024);
    // Reads once a second, so the detector's queue never fills during the run.
    for (const QByteArray& r : b.records(b.run(ms, 1000))) {
        SpectrumRecord rec;
        if (!DecodeSpectrumRecord(r, rec))
            continue;
        for (const SpectrumSlot& s : rec.slotData) {
            if (!s.deadTimeReport)
                ++hist[static_cast<std::size_t>(std::clamp(s.value / 32, 0, 1023))];
        }
    }
    return hist;
}

// Half-open range over the index energies i * 64 / 1023: 58.9 to 60.1 keV takes indices 942 to
// 960, nineteen in all.
double countsBetween(const std::vector<double>& hist, double fromKeV, double toKeV)
{
    double sum = 0;
    for (std::size_t i = 0; i < hist.size(); ++i) {
        const double e = static_cast<double>(i) * 64.0 / 1023.0;
        if (e >= fromKeV && e < toKeV)
            sum += hist[i];
    }
    return sum;
}

TEST(SimulatedDetectorResponse, LinesAndContinuumWeightedByTheDetectionProbability)
{
    // Am-241: 35.9 gammas of 59.5 keV and 13.1 Np L-alpha photons of 13.9 keV
    // per 100 decays; the sensor stops about 1 % of the first, 46 % of the second.
    const std::vector<double> am = spectrumOf({SimSource::Am241, 3000.0, 3, 2}, 60000);
    const double gamma = countsBetween(am, 58.9, 60.1);
    const double lAlpha = countsBetween(am, 13.3, 14.5);
    EXPECT_NEAR(gamma / lAlpha, 35.9 * response(59.5) / (13.1 * response(13.9)), 0.006);
    // With the response values 35.9 * 0.011 / (13.1 * 0.46) comes to about 0.066, close to 1 / 15.
    EXPECT_NEAR(gamma / lAlpha, 1.0 / 15.0, 0.01);
    // Energy-weighted mean over indices 900 to 1023, from about 56.3 keV up, divided by the counts
    // in the same span, since 64.1 keV lies past index 1023.
    double centre = 0;
    for (int i = 900; i < 1024; ++i)
        centre += i * 64.0 / 1023.0 * am[static_cast<std::size_t>(i)];
    // Each index is the lower edge of its amplitude bin, so the centroid sits half an index, about
    // 0.031 keV, above the 59.5 keV line.
    EXPECT_NEAR(centre / countsBetween(am, 900 * 64.0 / 1023.0, 64.1), 59.5 + 0.5 * 64.0 / 1023.0,
                0.1);
    // 13.9 * 1023 / 64 is 222.18, so index 222, searched for among indices 200 to 239.
    const int i139 = static_cast<int>(13.9 * 1023.0 / 64.0);
    EXPECT_EQ(std::max_element(am.begin() + 200, am.begin() + 240) - am.begin(), i139);

    // Brass: the tube's scattered continuum, exp(-E / 7 keV) as emitted, seen
    // through the response, in bands clear of the Cu and Zn lines.
    const std::vector<double> brass = spectrumOf({SimSource::Brass, 5000.0, 3, 3}, 60000);
    // Midpoint sum in 0.01 keV steps of the emitted continuum times the response; only ratios of
    // these sums are used, so the step size and overall scale cancel.
    auto expected = [](double from, double to) {
        double sum = 0;
        for (double e = from + 0.005; e < to; e += 0.01)
            sum += std::exp(-e / 7.0) * response(e);
        return sum;
    };
    // Every band is compared with the 4 to 6 keV band, which removes the source rate and run time
    // from the comparison.
    const double reference = countsBetween(brass, 4.0, 6.0);
    for (const auto& [from, to] : {std::pair{2.0, 3.0}, {11.0, 14.0}, {16.0, 24.0}}) {
        EXPECT_NEAR(countsBetween(brass, from, to) / reference,
                    expected(from, to) / expected(4.0, 6.0),
                    0.06 * expected(from, to) / expected(4.0, 6.0))
            << from << " keV";
    }
}

TEST(SimulatedDetector, MnKAlphaWidthFromNoiseAndFanoStatistics)
{
    Bench b(SimulatorConfig{SimSource::Fe55, 1500.0, 3, 17});
    b.send(cmd::StartDetector);
    std::vector<int> amplitudes;
    for (const QByteArray& r : b.records(b.run(60000, 1000))) {
        SpectrumRecord rec;
        if (!DecodeSpectrumRecord(r, rec))
            continue;
        for (const SpectrumSlot& s : rec.slotData) {
            if (!s.deadTimeReport)
                amplitudes.push_back(s.value);
        }
    }
    // Centre and spread of the strongest cluster above `above`.
    auto cluster = [&amplitudes](int above) {
        // 4096 bins of 8 amplitude units cover 0 to 32767; `centre` is the middle of the fullest
        // bin.
        std::vector<int> bins(32768 / 8);
        for (const int a : amplitudes) {
            if (a > above)
                ++bins[static_cast<std::size_t>(a / 8)];
        }
        const int centre =
            static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin()) * 8 + 4;
        double n = 0, sum = 0, sum2 = 0;
        for (const int a : amplitudes) {
            // Mean and spread are taken from the raw amplitudes within 150 units of that centre,
            // not from the coarse bins.
            if (std::abs(a - centre) <= 150) {
                n += 1;
                sum += a;
                sum2 += double(a) * a;
            }
        }
        const double mean = sum / n;
        return std::pair{mean, std::sqrt(sum2 / n - mean * mean)};
    };
    const auto [alpha, sigmaAlpha] = cluster(0);
    // Searching above alpha plus six sigma keeps the K-alpha cluster out of the K-beta search.
    const double beta = cluster(static_cast<int>(alpha + 6 * sigmaAlpha)).first;
    // The energy scale from the two Mn lines themselves.
    const double keVPerUnit = (6.490 - 5.899) / (beta - alpha);
    // For a Gaussian the full width at half maximum is 2.3548 sigma; with the 0.0788 keV sigma of
    // the Fe-55 check this is about 186 eV.
    const double fwhmEv = 2.3548 * sigmaAlpha * keVPerUnit * 1000.0;
    EXPECT_GE(fwhmEv, 150.0);
    EXPECT_LE(fwhmEv, 200.0);
}

TEST(SimulatedDetector, VersionAndFirmwareUpdateReplies)
{
    Bench b(SimulatorConfig{SimSource::Fe55, 1500.0, 0x020104, 1});
    b.send(cmd::StartDetector);
    b.run(500);
    b.send(cmd::ResetDetector);
    b.run(100);
    b.send(cmd::RequestVersion);
    // The reply is 'v' and the three bytes of 0x020104, lowest first.
    EXPECT_EQ(b.run(300), QByteArray("v\x04\x01\x02", 4));

    QByteArray frame(PageFrameSize, '\0');
    // The command is copied into `frame` and the send tick recorded before sending, so
    // AwaitReplyByte measures its wait from the moment of sending.
    auto await = [&b, &frame](QByteArrayView command) {
        frame = command.toByteArray();
        const std::uint32_t sent = b.clock.tickCount();
        b.send(command);
        return AwaitReplyByte(b.driver, b.handle, b.clock, sent, frame);
    };
    EXPECT_EQ(await(cmd::EraseFlash), 'e');
    std::array<std::uint64_t, PageWords> words{};
    words[5] = 0x1234567890ull;
    // Twenty page frames at addresses 0x80 apart, all with the same words, each acknowledged with
    // 'W'.
    for (int page = 0; page < 20; ++page)
        EXPECT_EQ(await(BuildPageFrame(0x80 * page, words)), 'W');
    // Changing one byte of an otherwise valid page frame draws 'F' instead of 'W'.
    QByteArray bad = BuildPageFrame(0x80, words);
    bad[324] = static_cast<char>(bad[324] + 1);
    EXPECT_EQ(await(bad), 'F');
    // Six configuration frames at 0xF80000, 0xF80002 and so on up to 0xF8000A, each carrying 7.
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(await(BuildConfigFrame(0xF80000 + 2 * c, 7)), 'W');
    // After the update sequence the detector reports firmware 3 instead of the 0x020104 it started
    // with.
    EXPECT_EQ(b.driver.detector().firmwareVersion(), 3);
}

TEST(SimulatedDetector, AStopCommandLeavesWhatTheChipHoldsOnItsWay)
{
    // The link is full, so the chip holds records waiting to go out.
    Bench b(SimulatorConfig{SimSource::Fe55, 100000.0, 3, 6});
    b.send(cmd::StartDetector);
    b.run(2000);
    // The version request also stops the stream; with the link full, records already in the chip
    // still arrive before the reply.
    b.send(cmd::RequestVersion);
    const QByteArray after = b.run(300);
    // More than the 4 reply bytes but under 1024 bytes: some leftover records, then the version
    // reply, then silence.
    ASSERT_GT(after.size(), 4);
    EXPECT_LT(after.size(), 1024);
    EXPECT_TRUE(after.endsWith(QByteArray("v\x03\x00\x00", 4)));
    EXPECT_TRUE(b.run(1000).isEmpty());
}

TEST(SimulatedDetector, NoReplyTimesOutAfterOneSecondWithTheCommandLetter)
{
    Bench b;
    // A silent detector answers nothing, so the wait can only end by timing out.
    b.driver.detector().setSilent(true);
    QByteArray frame("P");
    const std::uint32_t sent = b.clock.tickCount();
    // Nothing sent, so nothing answers.
    EXPECT_EQ(AwaitReplyByte(b.driver, b.handle, b.clock, sent, frame), 'P');
    // The wait must last just over one second, 1001 to 1002 ms after the send.
    EXPECT_GT(b.clock.since(sent), 1000u);
    EXPECT_LE(b.clock.since(sent), 1002u);
}

TEST(SimulatedDetector, PulseModeAndBack)
{
    Bench b;
    b.send(cmd::StartDetector);
    b.run(1000);
    b.send(cmd::SelectPulseMode);
    // Drops the event records queued before the switch.
    b.readAll();
    b.run(200); // records in flight
    const std::vector<QByteArray> traces = b.records(b.run(2000));
    int full = 0;
    for (const QByteArray& r : traces) {
        // The decoded trace is in millivolts, one value per sample.
        std::array<double, PulseSamples> mv{};
        if (!DecodePulseRecord(r, mv))
            continue;
        ++full;
        const double peak = *std::max_element(mv.begin(), mv.end());
        // Mn K-alpha: amplitude ~ 3033 of 32768, ~139 mV; baseline near 0.
        EXPECT_GT(peak, 100.0);
        EXPECT_LT(peak, 175.0);
        // The first sample is baseline, and sample 173 must have decayed below half the peak.
        EXPECT_LT(std::abs(mv[0]), 5.0);
        EXPECT_LT(mv[173], peak / 2);
    }
    EXPECT_GT(full, 40); // about 32 a second fit the link
    // "f" then "k" within 50 ms is not taken: the detector stays quiet.
    b.send("f");
    b.clock.advance(20);
    b.send("k");
    b.run(300);
    EXPECT_TRUE(b.run(500).isEmpty());
    // With the pause the event records come back.
    b.send("f");
    SendSelectSpectrumMode(b.driver, b.handle, b.clock);
    b.run(100);
    int spectrum = 0;
    for (const QByteArray& r : b.records(b.run(1000)))
        spectrum += r.size() == SpectrumRecordSize;
    EXPECT_GT(spectrum, 200);
}

// The noise on a trace is the electronic noise of the detector: 60 eV on the
// energy scale that the pulse heights themselves give. Most Fe-55 traces are
// Mn K-alpha pulses (5.895 keV), so their median height fixes mV per keV.
TEST(SimulatedDetector, TraceNoiseMatchesTheEnergyResolution)
{
    Bench b;
    b.send(cmd::StartDetector);
    b.run(500);
    b.send(cmd::SelectPulseMode);
    b.run(300);
    std::vector<double> peaks;
    double sumSq = 0;
    int samples = 0;
    for (const QByteArray& r : b.records(b.run(6000))) {
        std::array<double, PulseSamples> mv{};
        if (!DecodePulseRecord(r, mv))
            continue;
        peaks.push_back(*std::max_element(mv.begin(), mv.end()));
        // Well before the trigger, which lies 40 samples into the trace.
        for (int i = 0; i < 36; ++i) {
            sumSq += mv[static_cast<std::size_t>(i)] * mv[static_cast<std::size_t>(i)];
            ++samples;
        }
    }
    ASSERT_GT(peaks.size(), 150u);
    // nth_element places the median at the middle position without sorting the rest.
    std::nth_element(peaks.begin(), peaks.begin() + static_cast<long>(peaks.size() / 2),
                     peaks.end());
    // E.g. a median peak of 139 mV gives 23.6 mV per keV, so the expected noise is 0.060 * 23.6,
    // about 1.4 mV RMS.
    const double mvPerKeV = peaks[peaks.size() / 2] / 5.895;
    const double expected = 0.060 * mvPerKeV;
    const double measured = std::sqrt(sumSq / samples);
    EXPECT_NEAR(measured, expected, 0.06 * expected) << "mV per keV " << mvPerKeV;
}

TEST(SimulatedDetector, SwitchesAndReset)
{
    Bench b;
    b.send(cmd::StartDetector);
    b.run(1000);
    b.driver.detector().setLowVoltage(true);
    // Lets records produced before the switch drain before checking.
    b.run(100);
    const auto low = b.records(b.run(1000));
    ASSERT_FALSE(low.empty());
    for (const QByteArray& r : low) {
        if (r.size() == SpectrumRecordSize) {
            // The first byte of each spectrum record is its status and must differ from
            // NormalStatus at low voltage.
            EXPECT_NE(r[0], NormalStatus);
        }
    }
    b.driver.detector().setLowVoltage(false);
    b.driver.detector().setOverload(true);
    b.run(100);
    for (int second = 0; second < 3; ++second) {
        int empty = 0;
        for (const QByteArray& r : b.records(b.run(1000)))
            empty += r.isEmpty();
        // Under overload at least four empty records come each second.
        EXPECT_GE(empty, 4);
    }
    b.driver.detector().setOverload(false);
    b.driver.detector().setSilent(true);
    b.run(100);
    EXPECT_TRUE(b.run(2000).isEmpty());
    b.driver.detector().setSilent(false);
    EXPECT_FALSE(b.run(500).isEmpty());
    b.send(cmd::ResetDetector);
    // After a reset the stream stays off until started again.
    b.run(50);
    EXPECT_TRUE(b.run(1000).isEmpty());
}

TEST(SimulatedDetector, UnreadDataPilesUpToTheQueueCapacity)
{
    Bench b(SimulatorConfig{SimSource::Fe55, 100000.0, 3, 1});
    b.send(cmd::StartDetector);
    // Ten seconds unread at a saturated link: 10 * 11520 = 115200 bytes.
    b.clock.advance(10000);
    std::uint32_t queued = 0;
    b.driver.getQueueStatus(b.handle, queued);
    EXPECT_NEAR(queued, 115200, 20);
    // A day unread: the queue holds its capacity and the call stays quick.
    for (int hour = 0; hour < 24; ++hour)
        b.clock.advance(3600 * 1000);
    b.driver.getQueueStatus(b.handle, queued);
    EXPECT_EQ(queued, SimulatedDetector::QueueCapacity);
    // Purging empties the queue, and it refills at the link rate, over 11000 bytes in the next
    // second.
    b.driver.purge(b.handle, FtPurgeRx);
    b.driver.getQueueStatus(b.handle, queued);
    EXPECT_EQ(queued, 0u);
    b.clock.advance(1000);
    b.driver.getQueueStatus(b.handle, queued);
    EXPECT_GT(queued, 11000u);
}

TEST(SimulatorDriver, ListedOnlyWhilePluggedAndDeadHandlesStayDead)
{
    ManualClock clock;
    SimulatorDriver d(clock, {});
    std::uint32_t count = 0;
    QByteArray description;
    d.listDeviceCount(count);
    ASSERT_EQ(count, 1u);
    d.listDeviceDescription(0, description);
    EXPECT_TRUE(description.startsWith("X-Ray Detector"));
    FtHandle h = 0;
    ASSERT_EQ(d.openByDescription(description, h), FtOk);
    FtHandle second = 0;
    // Only one handle may be open at a time.
    EXPECT_NE(d.openByDescription(description, second), FtOk);
    d.unplug();
    d.listDeviceCount(count);
    EXPECT_EQ(count, 0u);
    std::uint32_t queued = 0;
    EXPECT_NE(d.getQueueStatus(h, queued), FtOk);
    d.plugIn();
    // Plugging back in does not revive a handle that died with the unplug; only a new open gives a
    // working one.
    EXPECT_NE(d.getQueueStatus(h, queued), FtOk);
    FtHandle fresh = 0;
    ASSERT_EQ(d.openByDescription(description, fresh), FtOk);
    EXPECT_EQ(d.getQueueStatus(fresh, queued), FtOk);
    // The dead handle still counts as open until it is closed, so two handles are counted.
    EXPECT_EQ(d.openHandleCount(), 2);
    EXPECT_EQ(d.close(h), FtOk);
    // Closing the same handle twice gives FtInvalidHandle.
    EXPECT_EQ(d.close(h), FtInvalidHandle);
}

TEST(SimulatorOptions, ParsedFromTheCommandLine)
{
    struct Case {
        QStringList args;
        bool enabled;
        bool error;
        SimSource source;
        double rate;
    };
    // A value is rejected when it is zero or not a number for the rate, negative for the firmware,
    // outside 1 to 500 or not whole for the speed, or when any --sim- option comes without
    // --simulate.
    const std::vector<Case> cases = {
        {{}, false, false, SimSource::Fe55, 1500},
        {{"--simulate"}, true, false, SimSource::Fe55, 1500},
        {{"--simulate=brass", "--sim-rate=250.5"}, true, false, SimSource::Brass, 250.5},
        {{"--simulate=am241", "--sim-seed=7", "--sim-firmware=2"},
         true,
         false,
         SimSource::Am241,
         1500},
        {{"--simulate=lead"}, true, true, SimSource::Fe55, 1500},
        {{"--simulate", "--sim-rate=0"}, true, true, SimSource::Fe55, 1500},
        {{"--simulate", "--sim-rate=abc"}, true, true, SimSource::Fe55, 1500},
        {{"--simulate", "--sim-firmware=-1"}, true, true, SimSource::Fe55, 1500},
        {{"--sim-rate=100"}, false, true, SimSource::Fe55, 1500},
        {{"--simulate", "--sim-speed=50"}, true, false, SimSource::Fe55, 1500},
        {{"--simulate", "--sim-speed=0"}, true, true, SimSource::Fe55, 1500},
        {{"--simulate", "--sim-speed=501"}, true, true, SimSource::Fe55, 1500},
        {{"--simulate", "--sim-speed=2.5"}, true, true, SimSource::Fe55, 1500},
        {{"--sim-speed=10"}, false, true, SimSource::Fe55, 1500},
    };
    for (const Case& c : cases) {
        QCommandLineParser parser;
        addSimulatorOptions(parser);
        // Parsing itself must succeed for every case; bad values are reported only by
        // simulatorConfigFromParser through `error`.
        ASSERT_TRUE(parser.parse(normalizeSimulatorArguments(QStringList{"quarvel"} + c.args)))
            << c.args.join(' ').toStdString();
        const SimulatorChoice choice = simulatorConfigFromParser(parser);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(!choice.error.isEmpty(), c.error) << name;
        // For error cases only the error flag is checked, not the fields.
        if (c.error)
            continue;
        EXPECT_EQ(choice.enabled, c.enabled) << name;
        EXPECT_EQ(choice.config.source, c.source) << name;
        EXPECT_DOUBLE_EQ(choice.config.rate, c.rate) << name;
    }
}

} // namespace
} // namespace quarvel
