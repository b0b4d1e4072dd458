// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/protocol.h"

#include "detector/link_messages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quarvel {
namespace {

// Each int is truncated to a char, so values 0–255 give the byte with that value.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

// Feeds one read into rx and collects each record passed to the callback. rx keeps unfinished
// bytes between calls.
std::vector<QByteArray> split(RecordBuffer& rx, const QByteArray& incoming)
{
    std::vector<QByteArray> out;
    SplitRecords(rx, incoming, [&out](QByteArrayView r) { out.push_back(r.toByteArray()); });
    return out;
}

// Eleven bytes with no 0x55, the length DecodeSpectrumRecord accepts, so it always comes out of
// the splitter unchanged.
const QByteArray kRecord = bytes({0x21, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0});

struct SplitCase {
    const char* name;
    QByteArray input;
    std::vector<QByteArray> records;
    QByteArray rest;
};

TEST(SplitRecords, EdgeCases)
{
    const QByteArray uu("UU");
    const QByteArray endsInU = kRecord.left(10) + "U";
    // The separator is "UU" (0x55 0x55), found by scanning left to right. In "UUU", the first two
    // close the record and the third starts the next one, "Uab". When a record ends in U, that U
    // and the next U form the separator: 10 bytes, then "U" plus kRecord. Five U give two empty
    // records and keep one U.
    const std::vector<SplitCase> cases = {
        {"empty input", {}, {}, {}},
        {"one record", kRecord + uu, {kRecord}, {}},
        {"record then UUUU gives an empty record", kRecord + uu + uu, {kRecord, {}}, {}},
        {"leading separator gives an empty record first", uu + kRecord + uu, {{}, kRecord}, {}},
        {"three 0x55: the separator is the first two",
         kRecord + "UUU" + "ab" + uu,
         {kRecord, QByteArray("Uab")},
         {}},
        {"last data byte 0x55 is taken by the search",
         endsInU + uu + kRecord + uu,
         {kRecord.left(10), QByteArray("U") + kRecord},
         {}},
        {"tail stays", kRecord + uu + "abc", {kRecord}, QByteArray("abc")},
        {"lone trailing U stays", kRecord + "U", {}, kRecord + "U"},
        {"only 0x55", QByteArray(5, 'U'), {{}, {}}, QByteArray("U")},
    };
    for (const SplitCase& c : cases) {
        RecordBuffer rx;
        EXPECT_EQ(split(rx, c.input), c.records) << c.name;
        // rx.bytes holds whatever no separator has closed yet.
        EXPECT_EQ(rx.bytes, c.rest) << c.name;
    }
}

TEST(SplitRecords, AnyCutAcrossReadsGivesTheSameRecords)
{
    // Seeded generator, so every run sees the same stream and the same cuts.
    std::mt19937 gen(7);
    QByteArray stream;
    for (int i = 0; i < 400; ++i) {
        // Mostly records, with 0x55 bytes thrown in to make odd separators.
        const int len = (gen() % 4 == 0) ? static_cast<int>(gen() % 20) : 11;
        for (int k = 0; k < len; ++k)
            stream.append(gen() % 6 == 0 ? 'U' : static_cast<char>(gen()));
        stream.append("UU");
    }
    RecordBuffer whole;
    const std::vector<QByteArray> expected = split(whole, stream);
    for (int trial = 0; trial < 50; ++trial) {
        RecordBuffer rx;
        std::vector<QByteArray> got;
        for (qsizetype at = 0; at < stream.size();) {
            // Chunks are 0–39 bytes long. Zero-length reads are allowed and must change nothing.
            const qsizetype n = std::min<qsizetype>(gen() % 40, stream.size() - at);
            for (QByteArray& r : split(rx, stream.mid(at, n)))
                got.push_back(r);
            at += n;
        }
        ASSERT_EQ(got, expected) << "trial " << trial;
        // The bytes left over must match a single split as well.
        EXPECT_EQ(rx.bytes, whole.bytes);
    }
}

TEST(SplitRecords, LongStretchWithoutSeparatorStaysBoundedAndIsDropped)
{
    RecordBuffer rx;
    QByteArray junk(100000, 'x');
    junk[50000] = 'U';
    // Index 50000 is a lone U that no separator follows.
    junk[99999] = 'U'; // first half of a separator that comes in the next read
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(split(rx, junk.mid(i * 5000, 5000)).empty());
    // Without a separator the kept bytes stay within RecordKeepLimit; the one extra byte is room
    // for the trailing U that might start a separator.
    EXPECT_LE(rx.bytes.size(), RecordKeepLimit + 1);
    // The leading "U" completes the separator begun at index 99999. The kept stretch comes out as
    // one overlong record, then kRecord.
    const std::vector<QByteArray> out = split(rx, QByteArray("U") + kRecord + "UU");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_GT(out[0].size(), PulseRecordSize); // a record of another length
    EXPECT_EQ(out[1], kRecord);
}

// A first byte of 0x21 means normal voltage and 0x3F means low voltage. Slots 1–4 are
// little-endian signed 16-bit values: 0x7FFF is 32767, 0x8000 is −32768, 0xFF01 is −255, and
// 0x0020 is 32.
TEST(DecodeSpectrumRecord, SlotsStatusAndLength)
{
    SpectrumRecord r;
    ASSERT_TRUE(DecodeSpectrumRecord(
        bytes({0x21, 0x10, 0xAA, 0xFF, 0x7F, 0x00, 0x80, 0x01, 0xFF, 0x20, 0x00}), r));
    EXPECT_FALSE(r.lowVoltage);
    EXPECT_TRUE(r.slotData[0].deadTimeReport);
    EXPECT_EQ(r.slotData[0].value, 16 * 35 + 200);
    EXPECT_FALSE(r.slotData[1].deadTimeReport);
    EXPECT_EQ(r.slotData[1].value, 32767);
    EXPECT_EQ(r.slotData[2].value, -32768);
    EXPECT_EQ(r.slotData[3].value, -255);
    EXPECT_EQ(r.slotData[4].value, 32);

    ASSERT_TRUE(DecodeSpectrumRecord(bytes({0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), r));
    EXPECT_TRUE(r.lowVoltage);
    // Lengths of 10 and 12 bytes are refused.
    EXPECT_FALSE(DecodeSpectrumRecord(QByteArray(10, '!'), r));
    EXPECT_FALSE(DecodeSpectrumRecord(QByteArray(12, '!'), r));
}

TEST(DecodePulseRecord, VoltagesAndLength)
{
    QByteArray rec(PulseRecordSize, '\0');
    rec[0] = static_cast<char>(0xFF); // 0x7FFF
    rec[1] = 0x7F;
    rec[2] = 0x00; // 0x8000
    rec[3] = static_cast<char>(0x80);
    rec[4] = 0x00; // 0x0100
    rec[5] = 0x01;
    std::array<double, PulseSamples> mv{};
    ASSERT_TRUE(DecodePulseRecord(rec, mv));
    // Samples are little-endian signed 16-bit values scaled by 1500/32768 mV. For example, 0x7FFF
    // gives 1499.954 and 0x0100 gives 256·1500/32768 = 11.71875.
    EXPECT_NEAR(mv[0], 1499.95, 0.005);
    EXPECT_DOUBLE_EQ(mv[1], -1500.0);
    EXPECT_NEAR(mv[2], 11.72, 0.005);
    // Sample n lies n·2.3 µs after the first.
    EXPECT_DOUBLE_EQ(PulseSampleTimeUs(173), 173 * 2.3);
    // Both a shorter and a longer record are refused.
    EXPECT_FALSE(DecodePulseRecord(rec.left(347), mv));
    EXPECT_FALSE(DecodePulseRecord(rec + "x", mv));
}

TEST(Frames, PageFrameForAddress0x80)
{
    std::array<std::uint64_t, PageWords> words{};
    for (int k = 0; k < PageWords; ++k)
        words[static_cast<std::size_t>(k)] = 0xFF00000000ull * (k % 2) + 0x0102030405ull + k;
    const QByteArray f = BuildPageFrame(0x80, words);
    ASSERT_EQ(f.size(), PageFrameSize);
    // The command byte 0x50 is followed by the address as 3 little-endian bytes. The frame is 1 +
    // 3 + 64·5 + 1 = 325 bytes.
    EXPECT_EQ(f.left(4), bytes({0x50, 0x80, 0x00, 0x00}));
    // Word 1 at offset 4, most significant byte first.
    EXPECT_EQ(f.mid(4, 5), bytes({0x01, 0x02, 0x03, 0x04, 0x05}));
    // Word 2 is 0x10002030406: the 41st bit is not sent.
    EXPECT_EQ(f.mid(9, 5), bytes({0x00, 0x02, 0x03, 0x04, 0x06}));
    // The checksum at byte 324 is the sum of bytes 1–323 mod 256; the command byte is not
    // included.
    unsigned sum = 0;
    for (int i = 1; i <= 323; ++i)
        sum += static_cast<unsigned char>(f[i]);
    EXPECT_EQ(static_cast<unsigned char>(f[324]), sum % 256);
    // Only the low 24 bits of the address and the low 40 bits of a word go out.
    words[0] = 0xAB'0102030405ull;
    const QByteArray g = BuildPageFrame(0x12345678, words);
    // 0x12345678 goes out as 78 56 34; the top byte is dropped.
    EXPECT_EQ(g.left(4), bytes({0x50, 0x78, 0x56, 0x34}));
    EXPECT_EQ(g.mid(4, 5), bytes({0x01, 0x02, 0x03, 0x04, 0x05}));
}

TEST(Frames, ConfigFrameByteOrders)
{
    // 0x43, then the address as 3 little-endian bytes, then the low 24 bits of the value, most
    // significant byte first; the 0xAB byte is dropped.
    EXPECT_EQ(BuildConfigFrame(0xF80004, 0xAB123456),
              bytes({0x43, 0x04, 0x00, 0xF8, 0x12, 0x34, 0x56}));
}

TEST(VersionReply, OnlyFourBytesCount)
{
    std::int32_t v = -1;
    // Byte 0 is ignored, and bytes 1–3 form a little-endian value: 03 00 00 gives 3, and 01 02 03
    // gives 0x030201.
    EXPECT_TRUE(DecodeVersionReply(bytes({0x76, 0x03, 0x00, 0x00}), v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(DecodeVersionReply(bytes({0x00, 0x01, 0x02, 0x03}), v));
    EXPECT_EQ(v, 0x030201);
    v = 9;
    EXPECT_FALSE(DecodeVersionReply(bytes({0, 3, 0}), v));
    EXPECT_FALSE(DecodeVersionReply(bytes({0, 3, 0, 0, 0}), v));
    // A reply that is not exactly 4 bytes long leaves v unchanged.
    EXPECT_EQ(v, 9);
    EXPECT_EQ(VersionText(2), QStringLiteral("V2.0"));
}

TEST(LinkMessages, TextsWithLineBreaks)
{
    // The texts use '\r' as their line break.
    EXPECT_EQ(linkMessage(LinkError::E07),
              QStringLiteral("Error 07:\rFailed to initialize communication channel!"));
    EXPECT_EQ(linkMessage(LinkError::E13),
              QStringLiteral("Error 13:\rConnection to detector failed at start!"));
    EXPECT_EQ(linkMessage(LinkError::E17), QStringLiteral("Error 17:\rInitiating erase failed!"));
}

} // namespace
} // namespace quarvel
