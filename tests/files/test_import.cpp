// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The two layouts Open reads but never writes: the older "mca" layout and
// two-column text.
#include "spectra/mca_file.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace quarvel;

// A missing file records a failure but returns an empty array, so the test goes on and fails on
// what it reads.
QByteArray dataFile(const char* name)
{
    QFile f(QStringLiteral(QUARVEL_TEST_DATA "/files/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing test file " << name;
    return f.readAll();
}

// asciiChannels is the channel count two-column text gets; the older layout takes its count from
// the file.
SpectrumReadResult read(QByteArrayView bytes, int asciiChannels = 1024)
{
    ReadOptions options;
    options.asciiChannels = asciiChannels;
    return readSpectrum(bytes, options);
}

QByteArray olderFile(int factor, const char* lastLine)
{
    return QByteArray("mca\r\n1\r\n0 1 1024 0 64\r\n0 ") + QByteArray::number(factor) +
           "\r\nN1\r\nc\r\n10 5\r\n1 7\r\n" + lastLine + "\r\n";
}

TEST(OlderLayout, TwoCurves)
{
    const SpectrumReadResult r = read(dataFile("older_two_curves.mca"));
    ASSERT_TRUE(r.ok()) << r.error.detail.toStdString();
    const SpectrumDocument& d = *r.document;
    EXPECT_EQ(d.layout, SpectrumLayout::Mca);
    EXPECT_EQ(d.channels, 1024);
    EXPECT_TRUE(d.calAsE);
    EXPECT_FALSE(d.settings.has_value());
    EXPECT_FALSE(d.axes.has_value()) << "the older layout keeps the current axes";
    ASSERT_TRUE(d.older && d.calibration);
    EXPECT_EQ(d.older->representationFlag, 1);
    EXPECT_EQ(d.older->responseFlag, 1);
    EXPECT_EQ(d.older->channelFactor, 1);
    EXPECT_EQ(d.calibration->n2, 1024.0);
    ASSERT_EQ(d.curves.size(), 2u);

    // duration first, then measured time
    const SpectrumCurveRecord& n1 = d.curves[0];
    EXPECT_EQ(n1.title, "N1");
    EXPECT_EQ(n1.comment, "first curve");
    EXPECT_EQ(n1.storedTime(3), "300");
    EXPECT_EQ(n1.storedTime(2), "120");
    EXPECT_FALSE(n1.displayIndex(4).has_value());
    const SpectrumCurveRecord& fe = d.curves[1];
    EXPECT_EQ(fe.kind(), QLatin1Char('x'));
    EXPECT_EQ(fe.storedTime(3), "0");
    EXPECT_EQ(fe.storedTime(2), "0");

    // points by trunc(x) - 1; lines outside the curve write nothing
    ASSERT_EQ(n1.counts.size(), 1024u);
    EXPECT_EQ(n1.counts[0], 5.0);
    EXPECT_EQ(n1.counts[1], 7.0);
    EXPECT_EQ(n1.counts[1023], 9.0);
    EXPECT_EQ(fe.counts[0], 6.0);
    EXPECT_EQ(fe.counts[1], 8.0);
    EXPECT_EQ(fe.counts[1023], 10.0);
    EXPECT_EQ(std::count(n1.counts.begin(), n1.counts.end(), 99.0), 0);
}

TEST(OlderLayout, ChannelCountFromTheLastLineAndTheFactor)
{
    const struct {
        int factor;
        const char* lastLine;
        int channels;
    } cases[] = {
        {1, "1024 3", 1024},   {2, "1024 3", 2048},   {5, "1000 3", 4096},
        {2, "1023.7 3", 2047}, {1, "256 3\r\n", 256}, {4, "1024 3\r\n   \r\n", 4096},
    };
    // Products above 4096 are cut to 4096 (5 × 1000 gives 4096). 2 × 1023.7 = 2047.4 gives 2047.
    // Empty or blank lines after the last point do not count as the last line.
    for (const auto& c : cases) {
        const SpectrumReadResult r = read(olderFile(c.factor, c.lastLine));
        ASSERT_TRUE(r.ok()) << c.lastLine << ": " << r.error.detail.toStdString();
        EXPECT_EQ(r.document->channels, c.channels) << c.factor << " x " << c.lastLine;
        // The point "1 7" lands in channel 0 whatever the channel count.
        EXPECT_EQ(r.document->curves[0].counts[0], 7.0);
    }
}

TEST(OlderLayout, Errors)
{
    // A product of zero or below fails instead of being raised to 2. The message shows the factor
    // and the last channel it came from.
    EXPECT_EQ(read(olderFile(0, "1024 3")).error.detail,
              "The channel count 0 (factor 0 times the last channel 1024) lies outside 2 to 4096.");
    EXPECT_EQ(read(olderFile(-1, "1024 3")).error.detail,
              "The channel count -1024 (factor -1 times the last channel 1024) lies outside 2 "
              "to 4096.");
    EXPECT_EQ(read(olderFile(1, "1024 3x")).error.detail, "Line 9: \"3x\" is not a number.");
    EXPECT_EQ(read(olderFile(1, "1O24 3")).error.detail, "Line 9: \"1O24\" is not a number.");
    // With the default of 101 free places, a count of 102 fails.
    EXPECT_EQ(read("mca\r\n102\r\n").error.detail,
              "The file holds 102 curves, but only 101 places are free.");
}

TEST(AsciiImport, TwoColumns)
{
    // The blank line is skipped, tabs and CRLF ends are accepted, and words after the second
    // number are ignored. The second numbers 10, 20.25 and 30 fill channels 0 to 2, and the other
    // five stay 0.
    const SpectrumReadResult r = read("0.5 10\n1.5\t20.25 ignored rest\r\n\n2.5 30\n", 8);
    ASSERT_TRUE(r.ok()) << r.error.detail.toStdString();
    const SpectrumDocument& d = *r.document;
    EXPECT_EQ(d.layout, SpectrumLayout::Ascii);
    EXPECT_EQ(d.channels, 8);
    EXPECT_FALSE(d.calAsE);
    ASSERT_TRUE(d.axes.has_value());
    EXPECT_EQ(d.axes->xmin, 0.0);
    // The axes run from 0 to the channel count, 8, and from 0 to 1000.
    EXPECT_EQ(d.axes->xmax, 8.0);
    EXPECT_EQ(d.axes->ymin, 0.0);
    EXPECT_EQ(d.axes->ymax, 1000.0);
    EXPECT_FALSE(d.axes->log);
    ASSERT_EQ(d.curves.size(), 1u);
    const SpectrumCurveRecord& c = d.curves[0];
    EXPECT_EQ(c.kind(), QLatin1Char('N'));
    EXPECT_EQ(c.comment, "Import from an ASCII file.");
    EXPECT_EQ(c.storedTime(2), "0");
    EXPECT_EQ(c.storedTime(3), "0");
    EXPECT_EQ(c.counts, (std::vector<double>{10, 20.25, 30, 0, 0, 0, 0, 0}));
}

TEST(AsciiImport, MoreLinesThanChannelsAreLeftUnread)
{
    // Reading stops once three channels are filled, so the text line at the end causes no error.
    const SpectrumReadResult r = read("1 1\n2 2\n3 3\n4 4\nno numbers here\n", 3);
    ASSERT_TRUE(r.ok()) << r.error.detail.toStdString();
    EXPECT_EQ(r.document->curves[0].counts, (std::vector<double>{1, 2, 3}));
}

TEST(AsciiImport, AnEmptyFileIsOneCurveOfZeros)
{
    // Even with no lines, the document holds one curve of asciiChannels zeros, here 256.
    const SpectrumReadResult r = read("", 256);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.document->curves.size(), 1u);
    EXPECT_EQ(r.document->curves[0].counts, std::vector<double>(256, 0.0));
    EXPECT_EQ(r.document->curves[0].comment, "Import from an ASCII file.");
}

TEST(AsciiImport, AHeaderLineIsAnError)
{
    // A header line fails on its first word, and a decimal comma fails the whole token. Text files
    // take the same 2 to 65536 range as the current layout.
    const SpectrumReadResult r = read("Channel\tCounts\n1\t5\n", 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.kind, ReadError::Kind::Corrupted);
    EXPECT_EQ(r.error.detail, "Line 1: \"Channel\" is not a number.");
    EXPECT_EQ(read("1\t5\n2\t5,5\n", 4).error.detail, "Line 2: \"5,5\" is not a number.");
    EXPECT_EQ(read("1 5\n", 1).error.detail, "The channel count 1 lies outside 2 to 65536.");
}

} // namespace
