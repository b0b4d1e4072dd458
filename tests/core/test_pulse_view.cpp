// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/pulse_view.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quarvel;

namespace {

const QByteArray Separator("UU");

// A trace record whose samples are all `sample`, except the first three,
// which carry the full-scale ends and one small step.
QByteArray traceRecord(std::int16_t sample)
{
    QByteArray r;
    for (int i = 0; i < PulseSamples; ++i) {
        std::uint16_t v = static_cast<std::uint16_t>(sample);
        if (i == 0)
            v = 0x7FFF;
        else if (i == 1)
            v = 0x8000;
        else if (i == 2)
            v = 0x0100;
        r.append(static_cast<char>(v & 0xFF));
        r.append(static_cast<char>(v >> 8));
    }
    return r;
}

} // namespace

TEST(PulseTrace, ShowsTheSamplesOfATraceRecordInMillivolts)
{
    RecordBuffer rx;
    PulsePoll poll;
    TakePulseTrace(rx, traceRecord(-0x4000) + Separator, poll);
    ASSERT_TRUE(poll.traceFound);
    EXPECT_NEAR(poll.millivolts[0], 1499.95, 0.005);
    EXPECT_DOUBLE_EQ(poll.millivolts[1], -1500.0);
    EXPECT_NEAR(poll.millivolts[2], 11.72, 0.005);
    EXPECT_DOUBLE_EQ(poll.millivolts[173], -750.0);

    const auto t = PulseSampleTimes();
    EXPECT_DOUBLE_EQ(t[0], 0.0);
    EXPECT_NEAR(t[173], 397.9, 1e-9);
}

TEST(PulseTrace, UsesTheFirstTraceOfAPollAndDropsTheRest)
{
    const QByteArray spectrumRecord("!\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 11);
    const QByteArray second = traceRecord(200);
    RecordBuffer rx;
    PulsePoll poll;
    TakePulseTrace(rx,
                   spectrumRecord + Separator + Separator + traceRecord(100) + Separator + second +
                       Separator + second.left(100),
                   poll);
    ASSERT_TRUE(poll.traceFound);
    EXPECT_NEAR(poll.millivolts[10], 100 * 1500.0 / 32768.0, 1e-9);
    EXPECT_EQ(poll.emptyRecords, 1);
    EXPECT_EQ(poll.droppedRecords, 1);
    EXPECT_TRUE(rx.bytes.isEmpty());

    // The cut trace was dropped with the rest: its tail is a fragment now.
    PulsePoll next;
    TakePulseTrace(rx, second.mid(100) + Separator + traceRecord(300) + Separator, next);
    ASSERT_TRUE(next.traceFound);
    EXPECT_NEAR(next.millivolts[10], 300 * 1500.0 / 32768.0, 1e-9);
    EXPECT_EQ(next.droppedRecords, 1);
}

TEST(PulseTrace, ATraceCutBetweenTwoPollsIsCompletedByTheNext)
{
    const QByteArray r = traceRecord(500) + Separator;
    RecordBuffer rx;
    PulsePoll first;
    TakePulseTrace(rx, r.left(200), first);
    EXPECT_FALSE(first.traceFound);
    PulsePoll second;
    TakePulseTrace(rx, r.mid(200), second);
    ASSERT_TRUE(second.traceFound);
    EXPECT_NEAR(second.millivolts[50], 500 * 1500.0 / 32768.0, 1e-9);
}

TEST(PulseTrace, RecordsOfOtherLengthsAreNoTraces)
{
    for (const qsizetype length : {347, 349, 11}) {
        RecordBuffer rx;
        PulsePoll poll;
        TakePulseTrace(rx, QByteArray(length, '\x01') + Separator, poll);
        EXPECT_FALSE(poll.traceFound) << length;
        EXPECT_EQ(poll.droppedRecords, 1) << length;
    }
}

// The voltage axis spans the pulse heights of the channels on screen: top
// channel x (32768 / channels) amplitude units of 1500/32768 mV each.
TEST(PulseViewAxes, VoltageRangeFollowsTheChannelsOnScreen)
{
    struct Case {
        double axisMaxPixel, zeroPixel, pixelsPerChannel;
        int chanNum;
        double topMv;
    } cases[] = {
        {40 + 512 * 0.5, 40, 0.5, 1024, 750.0},   // channel 512 at the right edge
        {40 + 512.9 * 0.5, 40, 0.5, 1024, 750.0}, // a part channel does not count
        {10 + 4096 * 0.2, 10, 0.2, 4096, 1500.0}, // the whole of 4096 channels
        {10 + 100 * 2.0, 10, 2.0, 256, 100 * 128 * 1500.0 / 32768.0},
        {40, 40, 0.5, 1024, 1500.0},  // nothing on screen: full scale
        {100, 40, 0.0, 1024, 1500.0}, // no scale at all
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PulseTopVoltage(c.axisMaxPixel, c.zeroPixel, c.pixelsPerChannel, c.chanNum),
                    c.topMv, 1e-9)
            << c.axisMaxPixel << " " << c.chanNum;

    const AxisRanges r = PulseViewRanges(750.0);
    EXPECT_DOUBLE_EQ(r.xMin, -400.0);
    EXPECT_DOUBLE_EQ(r.xMax, 800.0);
    EXPECT_DOUBLE_EQ(r.yMin, -150.0);
    EXPECT_DOUBLE_EQ(r.yMax, 750.0);
}
