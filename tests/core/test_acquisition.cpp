// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/detector_response.h"
#include "base/clock.h"
#include "detector/acquisition.h"
#include "detector/memory_link.h"
#include "detector/simulator_driver.h"
#include "detector/stream_recorder.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QBuffer>
#include <QLocale>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace quarvel;

namespace {

// Passes everything on to the simulated detector and keeps a copy of every
// byte the program read.
class TeeLink final : public FtdiInterface {
public:
    // Holds a reference, so inner must outlive the TeeLink.
    explicit TeeLink(FtdiInterface& inner) : inner_(inner) {}
    // Every byte returned by a successful read, in order, over the whole test.
    QByteArray received;

    FtStatus listDeviceCount(std::uint32_t& c) override { return inner_.listDeviceCount(c); }
    FtStatus listDeviceDescription(std::uint32_t i, QByteArray& d) override
    {
        return inner_.listDeviceDescription(i, d);
    }
    FtStatus openByDescription(const QByteArray& d, FtHandle& h) override
    {
        return inner_.openByDescription(d, h);
    }
    FtStatus setBaudRate(FtHandle h, std::uint32_t b) override { return inner_.setBaudRate(h, b); }
    FtStatus setDataCharacteristics(FtHandle h, std::uint8_t w, std::uint8_t s,
                                    std::uint8_t p) override
    {
        return inner_.setDataCharacteristics(h, w, s, p);
    }
    FtStatus purge(FtHandle h, std::uint32_t m) override { return inner_.purge(h, m); }
    FtStatus write(FtHandle h, const char* d, std::uint32_t n, std::uint32_t& w) override
    {
        return inner_.write(h, d, n, w);
    }
    FtStatus getQueueStatus(FtHandle h, std::uint32_t& q) override
    {
        return inner_.getQueueStatus(h, q);
    }
    // Appends only when the read reports FtOk, and only the n bytes actually read.
    FtStatus read(FtHandle h, char* buffer, std::uint32_t size, std::uint32_t& n) override
    {
        const FtStatus s = inner_.read(h, buffer, size, n);
        if (s == FtOk)
            received.append(buffer, n);
        return s;
    }
    FtStatus close(FtHandle h) override { return inner_.close(h); }

private:
    FtdiInterface& inner_;
};

// The two bytes of one slot in a record, low byte first.
struct Slot {
    int lo;
    int hi;
};
// Splits a 16-bit amplitude into its low and high byte; a negative amplitude such as -1 becomes
// 0xFF, 0xFF.
Slot event(int amplitude)
{
    return {amplitude & 0xFF, (amplitude >> 8) & 0xFF};
}
// A dead-time slot: the value goes in the low byte and 0xAA in the high byte. The sorter counts
// such a slot as an event but puts it in no channel.
Slot deadTime(int d)
{
    return {d, 0xAA};
}

// One spectrum record with its separator.
QByteArray record(std::initializer_list<Slot> slotList, char status = NormalStatus)
{
    // A status byte first, then two bytes per slot, then the "UU" separator. With five slots a
    // record is 11 bytes before the separator.
    QByteArray r(1, status);
    for (const Slot& s : slotList) {
        r.append(static_cast<char>(s.lo));
        r.append(static_cast<char>(s.hi));
    }
    return r + "UU";
}
// Each empty record is a bare pair of separator bytes; enough of them in one poll raise the
// overload warning.
QByteArray emptyRecords(int n)
{
    return QByteArray(2 * n, RecordSeparatorByte);
}

// Members are built in declaration order, so the store, clock, settings and calibration exist
// before acq is constructed from them.
struct AcquisitionFixture : ::testing::Test {
    // Begin writes the clock's wall time into the start note.
    ManualClock clock{5000, QDateTime(QDate(2013, 2, 3), QTime(9, 5, 7))};
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    Acquisition acq{store, clock, settings, calibration};
    MemoryLink link;
    const FtHandle handle = 1;

    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        fresh(1024);
    }
    // Restores the system locale so that later tests do not inherit the C locale.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Empties the store to chanNum channels, adds one measured curve and begins acquisition on it;
    // every case that needs a clean start calls this.
    void fresh(int chanNum)
    {
        store.clearAll(chanNum);
        ASSERT_GE(store.NewMeasuredSpectrum(), 0);
        ASSERT_TRUE(acq.Begin(link, handle));
    }
    // Queues the bytes on the link and sorts them in one poll, with the response correction off.
    Acquisition::Poll poll(const QByteArray& bytes)
    {
        link.append(bytes);
        return acq.readAndSort(link, handle, false);
    }
    const std::vector<double>& counts() const { return store.curve(store.activeCurve).y; }
    double total() const { return std::accumulate(counts().begin(), counts().end(), 0.0); }
};

// An event lands at its amplitude divided by 32768/chanNum, rounded down. For 1024 channels that
// is 32 per channel, so 31 → 0 and 32 → 1. For 4096 it is 8, so 0x7FAB = 32683 → 4085. Every
// negative amplitude goes to channel 0.
TEST_F(AcquisitionFixture, ChannelRule)
{
    const struct {
        int amplitude;
        int chanNum;
        int index;
    } cases[] = {
        {31, 1024, 0},        {32, 1024, 1}, {32767, 1024, 1023}, {32767, 4096, 4095},
        {7, 4096, 0},         {8, 4096, 1},  {32767, 256, 255},   {128, 256, 1},
        {0, 1024, 0},         {-1, 1024, 0}, {-32768, 1024, 0},   {-32768, 4096, 0},
        {0x7FAB, 4096, 4085}, // the high byte just below the dead-time mark is an event
    };
    for (const auto& c : cases) {
        fresh(c.chanNum);
        const Slot s = event(c.amplitude);
        // Five identical events fill one record, and each adds 200 ticks of dead time.
        const Acquisition::Poll p = poll(record({s, s, s, s, s}));
        const std::string name =
            std::to_string(c.amplitude) + " in " + std::to_string(c.chanNum) + " channels";
        ASSERT_EQ(counts().size(), static_cast<std::size_t>(c.chanNum)) << name;
        EXPECT_EQ(counts()[static_cast<std::size_t>(c.index)], 5.0) << name;
        EXPECT_EQ(total(), 5.0) << name;
        EXPECT_EQ(p.tally.tickDeadTime, 5 * 200) << name;
    }
}

TEST_F(AcquisitionFixture, DeadTimeReportsCountAsEventsButFillNoChannel)
{
    const Acquisition::Poll p =
        poll(record({deadTime(0), deadTime(1), deadTime(16), deadTime(255), deadTime(100)}));
    EXPECT_EQ(p.tally.events, 5);
    EXPECT_EQ(p.tally.usedRecords, 1);
    // A dead-time report with value d adds 35·d + 200 ticks: 0 → 200, 1 → 235, 16 → 760, 100 →
    // 3700.
    EXPECT_EQ(p.tally.tickDeadTime, 200 + 235 + 760 + (255 * 35 + 200) + 3700);
    EXPECT_EQ(total(), 0.0);
}

TEST_F(AcquisitionFixture, RecordsCutAcrossPollsAreCompletedAndOddLengthsDropped)
{
    // Events at 40, 80, 120, 160 and 200 fall in channels 1, 2, 3, 5 and 6 of 1024.
    const QByteArray r = record({event(40), event(80), event(120), event(160), event(200)});
    // Ten data bytes instead of the 11 that a record needs.
    const QByteArray shortRecord = QByteArray(10, 0x21) + "UU";
    const QByteArray stream = shortRecord + r + r;
    // The stream is 12 + 13 + 13 = 38 bytes. The first poll gets 33 of them: the short record, the
    // first full one and 8 bytes of the second. The rest of the second record waits for the 5
    // bytes of the next poll.
    const Acquisition::Poll first = poll(stream.left(stream.size() - 5));
    EXPECT_EQ(first.tally.droppedRecords, 1);
    EXPECT_EQ(first.tally.usedRecords, 1);
    const Acquisition::Poll second = poll(stream.right(5));
    EXPECT_EQ(second.tally.usedRecords, 1);
    EXPECT_EQ(total(), 10.0);
    // Two complete records, so channels 1 and 6 hold 2 each.
    EXPECT_EQ(counts()[1], 2.0);
    EXPECT_EQ(counts()[6], 2.0);
}

TEST_F(AcquisitionFixture, WarningsAndTheirPriority)
{
    const QByteArray normal = record({event(100), event(100), event(100), event(100), event(100)});
    // The same events, but with status 0x3F in place of NormalStatus, which the cases name low
    // voltage.
    const QByteArray low =
        record({event(100), event(100), event(100), event(100), event(100)}, 0x3F);
    const struct {
        const char* name;
        QByteArray bytes;
        std::uint32_t quietMsBefore; // nothing arrives in this time, then the poll
        DetectorWarning expected;
    } cases[] = {
        {"normal", normal, 1000, DetectorWarning::None},
        {"three empty records", normal + emptyRecords(3), 1000, DetectorWarning::None},
        {"four empty records", normal + emptyRecords(4), 1000, DetectorWarning::Overload},
        {"low voltage in the last record", normal + low, 1000, DetectorWarning::LowVoltage},
        {"low voltage only before the last record", low + normal, 1000, DetectorWarning::None},
        {"low voltage beats overload", emptyRecords(6) + low, 1000, DetectorWarning::LowVoltage},
        {"silent for exactly 10 s", {}, 10000, DetectorWarning::None},
        {"silent for more than 10 s", {}, 10001, DetectorWarning::Silence},
        {"one byte is not data", "!", 10001, DetectorWarning::Silence},
        {"data ends the silence", normal, 60000, DetectorWarning::None},
    };
    // Each case starts clean, lets the clock run for the quiet time, then polls. Per 1000 ms poll
    // three empty records pass and four are overload. Only the last record's status decides low
    // voltage. Silence needs more than 10 s without data, and one stray byte does not count as
    // data.
    for (const auto& c : cases) {
        fresh(1024);
        clock.advance(c.quietMsBefore);
        const Acquisition::Poll p = poll(c.bytes);
        EXPECT_EQ(acq.warningFor(p.tally, 1000), c.expected) << c.name;
    }

    // Overload and low voltage are judged on the poll, silence on the link:
    // both win over silence.
    fresh(1024);
    // Twenty quiet seconds would be silence, yet overload and low voltage still take precedence.
    clock.advance(20000);
    SortTally overloaded;
    overloaded.emptyRecords = 4;
    EXPECT_EQ(acq.warningFor(overloaded, 1000), DetectorWarning::Overload);
    overloaded.lowVoltage = true;
    EXPECT_EQ(acq.warningFor(overloaded, 1000), DetectorWarning::LowVoltage);
    SortTally half;
    half.emptyRecords = 2; // 500 ms polls need only two
    // The overload threshold scales with the poll interval: four empty records per 1000 ms, two
    // per 500 ms.
    EXPECT_EQ(acq.warningFor(half, 500), DetectorWarning::Overload);

    EXPECT_EQ(Acquisition::warningText(DetectorWarning::LowVoltage),
              QStringLiteral("Voltage on USB port is too low!"));
    EXPECT_EQ(Acquisition::warningText(DetectorWarning::Overload),
              QStringLiteral("Ambient temperature or X-Ray load is too high!"));
    EXPECT_EQ(Acquisition::warningText(DetectorWarning::Silence),
              QStringLiteral("Detector malfunction is detected!"));
    // No warning means no text.
    EXPECT_TRUE(Acquisition::warningText(DetectorWarning::None).isEmpty());
}

TEST_F(AcquisitionFixture, StatusLineAndDeadTimeNote)
{
    // One second of clock raises 41 measured seconds to 42.
    acq.elapsedSec = 41;
    clock.advance(1000);
    ASSERT_TRUE(acq.advanceTime());
    SortTally t;
    t.events = 3155;
    t.tickDeadTime = 123000;
    // The rate is events over the span since the last poll, 3155 / 1 s. The dead-time share is
    // ticks in microseconds over that span: 123000 / 1,000,000 = 12.3 %.
    EXPECT_EQ(
        acq.finishPoll(QStringLiteral("N1"), 300, t),
        QStringLiteral(
            "Spectrum: N1; Duration: 300 s; Measured: 42 s; 3155 Counts/s; Dead Time: 12.3 %"));
    // Half a second between polls doubles the rate and the dead-time share.
    clock.advance(500);
    acq.advanceTime();
    // 3155 / 0.5 s = 6310, and 123000 / 500000 = 24.6 %.
    EXPECT_TRUE(acq.finishPoll(QStringLiteral("N1"), 300, t)
                    .endsWith(QStringLiteral("6310 Counts/s; Dead Time: 24.6 %")));
    // finishPoll adds each tally's ticks to totalDeadTime.
    EXPECT_EQ(acq.totalDeadTime, 2 * 123000);

    acq.totalDeadTime = 30'000'000; // 30 s of 300
    acq.elapsedSec = 300;
    // 30,000,000 µs = 30.0 s, which is 10 % of 300 s.
    EXPECT_EQ(acq.deadTimeNote(), QStringLiteral("Dead Time=30.0 s; (10.0 %)"));
    acq.elapsedSec = 0; // stopped before the first poll: no division by zero
    acq.totalDeadTime = 0;
    EXPECT_EQ(acq.deadTimeNote(), QStringLiteral("Dead Time=0.0 s; (0.0 %)"));

    // Ten hours at a quarter dead time pass 2^31 microseconds of dead time.
    SortTally busy;
    busy.tickDeadTime = 250'000;
    // 36000 one-second polls of 250000 µs sum to 9e9 µs, far above 2^31 ≈ 2.1e9, yet the note must
    // read 9000 s, 25 % of 36000 s.
    for (int s = 0; s < 36000; ++s) {
        clock.advance(1000);
        acq.advanceTime();
        acq.finishPoll(QStringLiteral("N1"), 36000, busy);
    }
    EXPECT_EQ(acq.deadTimeNote(), QStringLiteral("Dead Time=9000.0 s; (25.0 %)"));
}

// A poll held up behind a modal question or a long fit sorts everything that
// queued meanwhile; the measured time must cover the same span, or counts and
// time disagree and the measurement runs past its preset.
TEST_F(AcquisitionFixture, MeasuredTimeFollowsTheClockWhenAPollComesLate)
{
    // 7.5 s of clock give 7 whole seconds, but the rate and the dead time use the full 7.5 s: 7500
    // / 7.5 = 1000 counts/s, and 750000 µs / 7.5 s = 10 %.
    acq.elapsedSec = 0;
    clock.advance(7500);
    acq.advanceTime();
    EXPECT_EQ(acq.elapsedSec, 7);
    SortTally t;
    t.events = 7500;
    t.tickDeadTime = 750'000; // a tenth of the span
    EXPECT_TRUE(acq.finishPoll(QStringLiteral("N1"), 300, t)
                    .endsWith(QStringLiteral("Measured: 7 s; 1000 Counts/s; Dead Time: 10.0 %")));

    // The half second left over is carried, not lost: two more half-second
    // polls make up 8.5 s, shown as 8.
    clock.advance(500);
    acq.advanceTime();
    EXPECT_EQ(acq.elapsedSec, 8);
    clock.advance(500);
    acq.advanceTime();
    EXPECT_EQ(acq.elapsedSec, 8);
    clock.advance(500);
    acq.advanceTime();
    // 7.5 + 0.5 + 0.5 + 0.5 = 9.0 s.
    EXPECT_EQ(acq.elapsedSec, 9);

    // Polls at the nominal interval but a little jittered still add up.
    acq.elapsedSec = 0;
    // The five intervals sum to exactly 5000 ms, and no fraction is left from before, since the
    // total so far was 9.0 s.
    for (const std::uint32_t ms : {990u, 1010u, 1003u, 997u, 1000u}) {
        clock.advance(ms);
        acq.advanceTime();
    }
    EXPECT_EQ(acq.elapsedSec, 5);
}

TEST_F(AcquisitionFixture, RepaintEveryRedrawInterval)
{
    const struct {
        int redrawInterval;
        std::vector<int> repaintsAt;
    } cases[] = {{5, {5, 10}},
                 {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                 {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                 {-3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    // An interval of 5 repaints at multiples of 5 s; any value of 1 or less repaints every second.
    for (const auto& c : cases) {
        settings.RedrawInterval = c.redrawInterval;
        // elapsedSec is reset between cases while the fixture's clock keeps running.
        acq.elapsedSec = 0;
        std::vector<int> at;
        for (int i = 0; i < 11; ++i) {
            clock.advance(1000);
            if (acq.advanceTime())
                at.push_back(acq.elapsedSec);
        }
        EXPECT_EQ(at, c.repaintsAt) << c.redrawInterval;
    }
}

TEST_F(AcquisitionFixture, BeginNotesTheStartAndEndKeepsTheMeasuredTime)
{
    // Hours, minutes, seconds, day, month and year are written without leading zeros, and the note
    // ends in "; ".
    EXPECT_EQ(Acquisition::startNote(QDateTime(QDate(2013, 2, 3), QTime(9, 5, 7))),
              QStringLiteral("Measurement started at 9:5:7 on 3.2.2013; "));
    EXPECT_EQ(Acquisition::startNote(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 0))),
              QStringLiteral("Measurement started at 23:59:0 on 31.12.1999; "));

    const int c = store.activeCurve;
    // The fixture's Begin already wrote the note into the active curve's comment.
    EXPECT_EQ(store.slot(c, Comment), QStringLiteral("Measurement started at 9:5:7 on 3.2.2013; "));
    EXPECT_TRUE(acq.running());
    acq.elapsedSec = 17;
    // End stores the elapsed seconds in the TElapsed slot and stops acquisition.
    acq.End();
    EXPECT_FALSE(acq.running());
    EXPECT_EQ(store.slot(c, TElapsed), QStringLiteral("17"));
    acq.elapsedSec = 99;
    acq.End(); // not running: nothing is written
    EXPECT_EQ(store.slot(c, TElapsed), QStringLiteral("17"));
}

TEST_F(AcquisitionFixture, BeginFailsWhenThePurgeFails)
{
    acq.End();
    const int c = store.NewMeasuredSpectrum();
    link.failPurge = true;
    acq.totalDeadTime = 777;
    // A failed purge leaves acquisition stopped and the new curve's comment untouched.
    EXPECT_FALSE(acq.Begin(link, handle));
    EXPECT_FALSE(acq.running());
    EXPECT_TRUE(store.slot(c, Comment).isEmpty());
    link.failPurge = false;
    // Handle 0 is refused even with a working purge.
    EXPECT_FALSE(acq.Begin(link, 0)) << "no device";
    EXPECT_TRUE(acq.Begin(link, handle));
}

TEST_F(AcquisitionFixture, PurgeDropsWhatCameBeforeTheStart)
{
    acq.End();
    link.clear();
    link.append(record({event(100), event(100), event(100), event(100), event(100)}));
    ASSERT_TRUE(acq.Begin(link, handle));
    // The bytes queued before Begin are discarded by its purge, so the first poll sorts nothing.
    EXPECT_EQ(acq.readAndSort(link, handle, false).tally.usedRecords, 0);
    EXPECT_EQ(total(), 0.0);
}

TEST_F(AcquisitionFixture, LostLinkKeepsTheCounts)
{
    poll(record({event(100), event(100), event(100), event(100), event(100)}));
    // From here on reads fail. The poll reports a lost link, and the five counts at channel 3 from
    // before remain.
    link.failRead = true;
    EXPECT_TRUE(
        poll(record({event(200), event(200), event(200), event(200), event(200)})).linkLost);
    EXPECT_EQ(counts()[3], 5.0);
    EXPECT_EQ(total(), 5.0);
}

TEST_F(AcquisitionFixture, ResetClearsCountsAndTimesAndCountingGoesOn)
{
    const QByteArray r = record({event(100), event(100), event(100), event(100), event(100)});
    poll(r);
    clock.advance(1000);
    acq.advanceTime();
    acq.totalDeadTime = 5000;
    // Counts, elapsed time and dead time go back to zero, but acquisition keeps running, so the
    // next poll counts again.
    acq.resetSpectrum();
    EXPECT_EQ(total(), 0.0);
    EXPECT_EQ(acq.elapsedSec, 0);
    EXPECT_EQ(acq.totalDeadTime, 0);
    EXPECT_TRUE(acq.running());
    poll(r);
    EXPECT_EQ(total(), 5.0);
}

TEST_F(AcquisitionFixture, ResponseCorrectionWeightsEventsByEnergy)
{
    // Channel index 1 lies far below the 1.3 keV floor of the correction,
    // index 94 at 5.9 keV and index 1000 at 62.6 keV on the default calibration.
    const Slot low = event(32);
    // 94·32 + 5 = 3013, which still divides down to channel 94.
    const Slot mid = event(94 * 32 + 5);
    const Slot high = event(1000 * 32);
    // Together the two records hold 2 low, 6 mid and 2 high events.
    const QByteArray bytes =
        record({low, mid, mid, high, mid}) + record({mid, low, high, mid, mid});
    const std::vector<double> x = store.curve(store.activeCurve).x;
    // The first sort, without correction, adds the plain counts 2, 6 and 2; the second, with
    // correction, adds each event times its weight.
    poll(bytes);
    link.clear();
    link.append(bytes);
    acq.readAndSort(link, handle, true);
    // Below the floor, the weight at 1.3 keV stands in for the channel's own energy.
    EXPECT_DOUBLE_EQ(counts()[1], 2.0 + 2.0 * ResponseWeight(1.3));
    EXPECT_DOUBLE_EQ(counts()[94], 6.0 + 6.0 * ResponseWeight(x[94]));
    EXPECT_DOUBLE_EQ(counts()[1000], 2.0 + 2.0 * ResponseWeight(x[1000]));
    EXPECT_GT(ResponseWeight(1.3), 1.0); // the window swallows soft photons

    // In channel representation the correction is skipped: after a fresh start only the plain 6
    // remain at channel 94.
    calibration.calAsE = false; // the weight needs energies on the x axis
    fresh(1024);
    link.clear();
    link.append(bytes);
    acq.readAndSort(link, handle, true);
    EXPECT_EQ(counts()[94], 6.0);
}

// At full link rate a second brings 11,520 bytes, more than one read of 8192
// bytes: a poll that took one read per second would fall behind until the
// driver queue overflowed. Ten minutes of a saturated link must arrive whole.
TEST(AcquisitionFullRate, TenMinutesOfASaturatedLinkLoseNothing)
{
    QLocale::setDefault(QLocale::c());
    ManualClock clock;
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    store.clearAll(1024);
    ASSERT_GE(store.NewMeasuredSpectrum(), 0);
    Acquisition acq{store, clock, settings, calibration};

    SimulatorConfig config;
    // Far beyond what the link carries even with the detector's dead time.
    config.rate = 1e6;
    // The fixed seed makes the stream reproducible; it is compared at the end with
    // recordSimulatedStream for the same config.
    config.seed = 11;
    SimulatorDriver simulator(clock, config);
    // TeeLink sits between the acquisition and the simulator and keeps every delivered byte.
    TeeLink link(simulator);
    FtHandle handle = 0;
    ASSERT_EQ(link.openByDescription(SimulatorDriver::Description, handle), FtOk);
    // The simulated detector sends only after the start command.
    ASSERT_EQ(SendCommand(link, handle, cmd::StartDetector), FtOk);
    ASSERT_TRUE(acq.Begin(link, handle));

    constexpr int Seconds = 600;
    std::int64_t events = 0;
    int fullSeconds = 0;
    // Each simulated second advances the clock 1000 ms, polls once and advances the measured time.
    // A second that delivers more than one 8192-byte read's worth counts as full.
    for (int s = 0; s < Seconds; ++s) {
        clock.advance(1000);
        const qsizetype before = link.received.size();
        const Acquisition::Poll p = acq.readAndSort(link, handle, false);
        ASSERT_FALSE(p.linkLost) << s;
        acq.advanceTime();
        events += p.tally.events;
        if (link.received.size() - before > 8192)
            ++fullSeconds;
        // left starts at 1, so the assertion passes only if getQueueStatus writes 0.
        std::uint32_t left = 1;
        simulator.getQueueStatus(handle, left);
        ASSERT_EQ(left, 0u) << "a poll left data queued at " << s << " s";
    }
    EXPECT_EQ(acq.elapsedSec, Seconds);
    EXPECT_EQ(simulator.detector().lostBytes(), 0u);
    // Every byte the link carried reached the program, at the link's full rate.
    EXPECT_EQ(static_cast<std::uint64_t>(link.received.size()), simulator.detector().linkBytes());
    // The link must deliver at least 599 seconds' worth of LinkBytesPerSecond, allowing one second
    // short.
    EXPECT_GE(link.received.size(), qsizetype(Seconds - 1) * LinkBytesPerSecond);
    EXPECT_GE(fullSeconds, Seconds - 1);

    // The same bytes sorted on their own give the curve, event by event.
    std::vector<double> expected(1024, 0.0);
    RecordBuffer rx;
    SortTally all;
    // Sorting all captured bytes in one pass, with a fresh buffer, must give the same events and
    // the same curve as the poll-by-poll run, so records cut across polls change nothing.
    SortStream(rx, link.received, expected, {}, all);
    EXPECT_EQ(all.events, events);
    EXPECT_EQ(store.curve(store.activeCurve).y, expected);
    // More than 880 records a second on average.
    EXPECT_GT(all.usedRecords, Seconds * 880);

    // And they are the stream the detector records for this seed.
    QBuffer recorded;
    recorded.open(QIODevice::WriteOnly);
    ASSERT_TRUE(recordSimulatedStream(config, Seconds * 1000, StreamMode::Spectrum, recorded));
    EXPECT_TRUE(recorded.data() == link.received);
    // Restores the system locale, since this test has no fixture TearDown to do it.
    QLocale::setDefault(QLocale::system());
}

} // namespace
