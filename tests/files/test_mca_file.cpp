// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/mca_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace quarvel;

// An unreadable file records a failure and yields an empty array.
QByteArray dataFile(const char* name)
{
    QFile f(QStringLiteral(QUARVEL_TEST_DATA "/files/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing test file " << name;
    return f.readAll();
}

// On a failed read the failure is recorded and a default document is returned, so callers need no
// check of their own.
SpectrumDocument readOk(QByteArrayView bytes, const ReadOptions& options = {})
{
    SpectrumReadResult r = readSpectrum(bytes, options);
    if (!r.ok()) {
        ADD_FAILURE() << "read error: " << r.error.detail.toStdString();
        return {};
    }
    return std::move(*r.document);
}

// Checks that the read failed and that it failed as Corrupted, then returns the detail text for
// the caller to compare.
QString readError(QByteArrayView bytes, const ReadOptions& options = {})
{
    const SpectrumReadResult r = readSpectrum(bytes, options);
    EXPECT_FALSE(r.ok()) << "read without an error";
    EXPECT_EQ(r.error.kind, ReadError::Kind::Corrupted);
    return r.error.detail;
}

// Sets seven slot texts, the two times first, then four zeros and 4, matching the slot line
// block() writes as "60\t60\t0\t0\t0\t0\t4".
SpectrumCurveRecord curve(const QString& title, const QString& comment, std::vector<double> counts,
                          const QString& tElapsed = "60", const QString& tFull = "60")
{
    SpectrumCurveRecord c;
    c.title = title;
    c.comment = comment;
    c.slotTexts = {tElapsed, tFull, "0", "0", "0", "0", "4"};
    c.hasDisplaySlots = true;
    c.counts = std::move(counts);
    return c;
}

// This is the document one_curve_256.mca holds byte for byte. Calibration is n1 1, n2 256, E1 0,
// E2 64, with one curve "N1" and an empty comment. The counts try each number shape: a large whole
// number, 2.5, one third, a small fraction, a negative, 10^9 and a value in the last channel.
SpectrumDocument exampleDocument()
{
    SpectrumDocument d;
    d.channels = 256;
    d.calibration = CalibrationPoints{1.0, 256.0, 0.0, 64.0};
    d.settings = FileSettings{};
    d.axes = FileAxes{0.0, 256.0, 0.0, 1000.0, false};
    std::vector<double> counts(256, 0.0);
    counts[1] = 1234567.0;
    counts[2] = 2.5;
    counts[3] = 1.0 / 3.0;
    counts[4] = 0.00001234;
    counts[5] = -0.5;
    counts[6] = 1e9;
    counts[255] = 17.0;
    d.curves.push_back(curve("N1", "", counts));
    return d;
}

// The header of a current-layout file up to the curve blocks.
QByteArray mc2Header(int channels, int curves)
{
    return "mc2\r\n" + QByteArray::number(channels) + "\t" + QByteArray::number(curves) +
           "\r\n0 1.0E+0000\t 2.0E+0002\t 0.0E+0000\t 6.4E+0001\r\n"
           "1\t0\t300\t0\t600\t1\r\n0\t0\t1\r\n5\t0\t10\t1\t0\r\n"
           "0\t256\t0\t1000\t0\r\n0\t0.25\t0.113\r\n";
}

QByteArray block(const char* title)
{
    // Writes a title line, then a comment "<title>; " (the text an empty comment reads back as),
    // then the seven slots from curve().
    return QByteArray(title) + "\r\n" + title + "; \r\n60\t60\t0\t0\t0\t0\t4\r\n";
}

TEST(Mc2Writer, ExampleFileByteForByte)
{
    // The writer must produce the stored file exactly, number formats and CRLF line ends included.
    EXPECT_EQ(writeMc2(exampleDocument()), dataFile("one_curve_256.mca"));
}

TEST(Mc2Reader, ExampleFileGivesItsDocument)
{
    const SpectrumDocument d = readOk(dataFile("one_curve_256.mca"));
    EXPECT_EQ(d.layout, SpectrumLayout::Mc2);
    EXPECT_EQ(d.channels, 256);
    EXPECT_FALSE(d.calAsE);
    ASSERT_TRUE(d.calibration && d.settings && d.axes);
    EXPECT_EQ(d.calibration->n2, 256.0);
    EXPECT_EQ(d.calibration->E2, 64.0);
    EXPECT_EQ(d.settings->TFull_Default, 300);
    EXPECT_EQ(d.settings->PreviewInterval, 10);
    EXPECT_TRUE(d.settings->ShowGauss);
    EXPECT_EQ(d.settings->Sigma, 0.25);
    EXPECT_EQ(d.settings->Fano, 0.113);
    EXPECT_EQ(d.axes->xmax, 256.0);
    EXPECT_EQ(d.axes->ymax, 1000.0);
    ASSERT_EQ(d.curves.size(), 1u);
    const SpectrumCurveRecord& c = d.curves[0];
    EXPECT_EQ(c.title, "N1");
    EXPECT_EQ(c.comment, "N1; ") << "an empty comment comes back as the title and \"; \"";
    EXPECT_EQ(c.kind(), QLatin1Char('N'));
    EXPECT_EQ(c.storedTime(2), "60");
    EXPECT_EQ(c.displayIndex(8), 4);
    ASSERT_EQ(c.counts.size(), 256u);
    EXPECT_EQ(c.counts[1], 1234567.0);
    // The file keeps six significant digits of one third, so it reads back as 0.333333, while
    // 0.00001234 and 1e9 come back exact.
    EXPECT_EQ(c.counts[3], 0.333333);
    EXPECT_EQ(c.counts[4], 0.00001234);
    EXPECT_EQ(c.counts[6], 1e9);
    EXPECT_EQ(c.counts[255], 17.0);
}

TEST(Mc2Reader, LineFeedOnlyReadsLikeCarriageReturnLineFeed)
{
    // Every CRLF turned into LF still reads, and writing the result gives back CRLF bytes equal to
    // the original file.
    QByteArray lf = dataFile("one_curve_256.mca");
    lf.replace("\r\n", "\n");
    EXPECT_EQ(writeMc2(readOk(lf)), dataFile("one_curve_256.mca"));
}

// Documents as the store produces them, written, read and written again.
class RoundTrip : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(RoundTrip, KeepsEverythingButTheDigitsOfFractions)
{
    const auto [curves, channels] = GetParam();
    // Seeding from the parameters makes each size draw the same numbers on every run.
    std::mt19937_64 rng(std::uint64_t(curves) * 7919u + std::uint64_t(channels));
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    SpectrumDocument d;
    d.channels = channels;
    d.calAsE = curves % 2 == 1;
    d.calibration = CalibrationPoints{-3.5, 4021.25, 0.1234567890123, 40.96};
    FileSettings s;
    s.DirectStart = false;
    s.EfficiencyCorr = true;
    s.TFull_Default = 86400;
    s.Auto = true;
    s.Period_Auto = 3600;
    s.N_auto = 24;
    s.Grid = true;
    s.Stairs = true;
    s.RedrawInterval = 5;
    s.MaxFitT = 30;
    s.ShowPreview = true;
    s.PreviewInterval = 2;
    s.ShowGauss = false;
    s.SaveGauss = true;
    s.NoiseCalibrated = true;
    s.Sigma = 0.0712345678901234;
    s.Fano = 0.1189;
    d.settings = s;
    d.axes = FileAxes{-1.5, 1e-7, 0.5, 1.2e9, true};
    const QString titles[] = {u8"N1",  u8"Fe: K",       u8"Fit3", u8"Gauss1", u8"Σ μ σ ε ² α β",
                              u8"N7I", u8"Math2: N1+N2"};
    const QString comments[] = {u8"", u8"Start 12.03.2024 10:00; dead time 3.2 % ", u8"abc def ",
                                u8"σ=0.12 keV; Kα/Kβ", u8"   "};
    for (int i = 0; i < curves; ++i) {
        std::vector<double> counts(std::size_t(channels), 0.0);
        for (double& v : counts) {
            const double u = unit(rng);
            // Half the values are whole numbers from 1 to 10^9, three tenths are signed fractions
            // scaled by 10^-6 to 10^6, and the rest stay 0.
            if (u < 0.5)
                v = std::floor(std::pow(10.0, 9.0 * unit(rng))); // 1 to 10^9, whole
            else if (u < 0.8)
                v = (unit(rng) - 0.3) * std::pow(10.0, 12.0 * unit(rng) - 6.0);
        }
        // Whatever the draws, every curve starts with a whole number and ends with a fraction.
        counts.front() = 1e9;
        counts.back() = 1.0 / 3.0;
        const QString title = titles[i % 7] + (i >= 7 ? QString::number(i) : QString());
        // Every third curve carries "abc" in its second time slot, text that is no number, and it
        // must come back unchanged.
        SpectrumCurveRecord c = curve(title, comments[i % 5], counts, QString::number(i * 17),
                                      i % 3 == 0 ? QStringLiteral("abc") : QStringLiteral("300"));
        c.slotTexts[2] = QString::number(i % 6);
        c.slotTexts[6] = QString::number(i % 5);
        d.curves.push_back(c);
    }

    const QByteArray first = writeMc2(d);
    const SpectrumDocument back = readOk(first);
    // Writing what was read must give the same bytes, so the text stays stable even though
    // fractions lose digits on the first write.
    EXPECT_EQ(writeMc2(back), first);

    EXPECT_EQ(back.channels, channels);
    EXPECT_EQ(back.calAsE, d.calAsE);
    EXPECT_EQ(back.calibration->n1, -3.5);
    EXPECT_NEAR(back.calibration->E1, 0.1234567890123, 1e-16);
    EXPECT_EQ(back.settings->TFull_Default, 86400);
    EXPECT_EQ(back.settings->N_auto, 24);
    EXPECT_TRUE(back.settings->SaveGauss);
    EXPECT_FALSE(back.settings->ShowGauss);
    EXPECT_NEAR(back.settings->Sigma, s.Sigma, 1e-16);
    EXPECT_EQ(back.axes->ymax, 1.2e9);
    EXPECT_TRUE(back.axes->log);
    ASSERT_EQ(back.curves.size(), d.curves.size());
    for (std::size_t i = 0; i < d.curves.size(); ++i) {
        const SpectrumCurveRecord& want = d.curves[i];
        const SpectrumCurveRecord& got = back.curves[i];
        EXPECT_EQ(got.title, want.title);
        // An empty comment reads back as the title followed by "; ".
        EXPECT_EQ(got.comment, want.comment.isEmpty() ? want.title + "; " : want.comment);
        EXPECT_EQ(got.slotTexts, want.slotTexts);
        ASSERT_EQ(got.counts.size(), want.counts.size());
        for (std::size_t k = 0; k < want.counts.size(); ++k) {
            const double w = want.counts[k];
            // Whole values must come back exact. Others may differ by five parts per million, the
            // rounding of six significant digits.
            if (w == std::trunc(w))
                ASSERT_EQ(got.counts[k], w) << "curve " << i << " point " << k;
            else
                ASSERT_NEAR(got.counts[k], w, std::fabs(w) * 5e-6)
                    << "curve " << i << " point " << k;
        }
    }
}

// 101 curves is the default number of free places, the largest count a read accepts without
// ReadOptions.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip,
                         ::testing::Values(std::pair{1, 256}, std::pair{2, 1024},
                                           std::pair{7, 2048}, std::pair{101, 4096}));

TEST(Mc2Writer, GreekLettersAsUtf8AndLineBreaksInsideFieldsBecomeBlanks)
{
    SpectrumDocument d = exampleDocument();
    d.curves[0].title = u8"Kα";
    d.curves[0].comment = "two\r\nlines";
    d.curves[0].slotTexts[1] = "3\t00";
    // The CR LF pair becomes two blanks and the tab one blank. The title's α is written as the
    // UTF-8 bytes CE B1.
    const QByteArray bytes = writeMc2(d);
    EXPECT_TRUE(bytes.contains("\r\nK\xce\xb1\r\ntwo  lines\r\n60\t3 00\t0\t0\t0\t0\t4\r\n"));
    // The blank that replaced the tab stays a blank on reading, so the slot comes back as "3 00".
    EXPECT_EQ(readOk(bytes).curves[0].slotTexts[1], "3 00");
}

TEST(Mc2Writer, NegativeFirstCalibrationPointIsReadApartFromTheFlag)
{
    SpectrumDocument d = exampleDocument();
    d.calAsE = true;
    d.calibration->n1 = -2.0;
    const QByteArray bytes = writeMc2(d);
    // The flag 1 is followed directly by the sign of −2, with no blank between, yet the reader
    // still separates the flag from the point.
    EXPECT_TRUE(bytes.contains("\r\n1-2.00000000000000E+0000\t"));
    const SpectrumDocument back = readOk(bytes);
    EXPECT_TRUE(back.calAsE);
    EXPECT_EQ(back.calibration->n1, -2.0);
}

TEST(Mc2Reader, DataCutOffReadsZeros)
{
    QByteArray bytes = dataFile("one_curve_256.mca");
    bytes.truncate(bytes.indexOf("\r\n3\t2.5"));
    // Point 3 now holds only "2.", which reads as 2 in channel 2, and every later channel stays 0.
    bytes += "\r\n3\t2.";
    const SpectrumDocument d = readOk(bytes);
    ASSERT_EQ(d.curves[0].counts.size(), 256u);
    EXPECT_EQ(d.curves[0].counts[1], 1234567.0);
    EXPECT_EQ(d.curves[0].counts[2], 2.0);
    EXPECT_EQ(d.curves[0].counts[3], 0.0);
    EXPECT_EQ(d.curves[0].counts[255], 0.0);

    // Each data line holds the point number and one value per curve. "1\t5\t6" gives 5 and 6, and
    // the cut line "2\t7" gives N1 a 7 and leaves N2 at 0.
    const QByteArray twoCurves = mc2Header(4, 2) + block("N1") + block("N2") + "1\t5\t6\r\n2\t7";
    const SpectrumDocument e = readOk(twoCurves);
    EXPECT_EQ(e.curves[0].counts, (std::vector<double>{5, 7, 0, 0}));
    EXPECT_EQ(e.curves[1].counts, (std::vector<double>{6, 0, 0, 0}));
}

// Whole counts take a shorter way than other numbers; both must give the
// value the text means, at the boundaries between them too.
TEST(Mc2Reader, CountTokensOfEveryShape)
{
    const struct {
        const char* token;
        double value;
    } cases[] = {
        {"0", 0.0},
        {"007", 7.0},
        {"999999999999999", 999999999999999.0},    // 15 digits
        {"1234567890123456", 1234567890123456.0},  // 16 digits
        {"123456789012345678901", 1.2345678901234568e20},
        {"12.5", 12.5},
        {"-3", -3.0},
        {"+4", 4.0},
        {"1E0003", 1000.0},
        {"2.5e-1", 0.25},
    };
    // The cases straddle 15 and 16 digits. A 21-digit token must round to the nearest double,
    // 1.2345678901234568e20. Signs, leading zeros and exponents in either case are accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        // ended by the line, by blanks, and by the end of the file
        for (const char* rest : {"\r\n2\t1\r\n", " \t\r\n2\t1\r\n", ""}) {
            const SpectrumDocument d =
                readOk(mc2Header(2, 1) + block("N1") + "1\t" + c.token + rest);
            EXPECT_EQ(d.curves[0].counts[0], c.value);
        }
    }
    EXPECT_EQ(readError(mc2Header(2, 1) + block("N1") + "1\t12x\r\n"),
              "Line 12: \"12x\" is not a number.");
    EXPECT_EQ(readError(mc2Header(2, 1) + block("N1") + "1\t1234567890123456x\r\n"),
              "Line 12: \"1234567890123456x\" is not a number.");
}

TEST(Mc2Reader, SlotsSeparatedByBlanksAreReadAsNumbers)
{
    // Blanks, even two in a row, separate slots as tabs do, and the title "Fit1" gives the curve
    // kind 'F'.
    const SpectrumDocument d =
        readOk(mc2Header(2, 1) + "Fit1\r\nc\r\n120 300  2 1 0 3 4\r\n1\t1\r\n2\t2\r\n");
    const SpectrumCurveRecord& c = d.curves[0];
    EXPECT_EQ(c.slotTexts, (std::array<QString, 7>{"120", "300", "2", "1", "0", "3", "4"}));
    EXPECT_EQ(c.kind(), QLatin1Char('F'));
    EXPECT_EQ(c.storedTime(2), "120") << "the times come back as Save wrote them";
    EXPECT_EQ(c.storedTime(3), "300");
    EXPECT_EQ(c.displayIndex(4), 2);
}

// A title from outside (another program's SPE, a renamed curve) must not
// make a curve a temporary fit component: only the titles the fit gives its
// components do, and never in an SPE file, which holds one measured spectrum.
TEST(SpectrumFile, TitleKindsInEveryLayout)
{
    // 'G' comes only from "Gauss" followed by digits alone, and never from SPE. "N1I" and "Av1"
    // keep 'N' and 'A' in all three layouts, and every other title here gives 'x'.
    const struct {
        const char* title;
        char mc2;   // current layout, also the recovery file
        char older; // older layout
        char spe;
    } cases[] = {
        {"Eu-152 source", 'x', 'x', 'x'}, {"Gold foil", 'x', 'x', 'x'},
        {"Ge", 'x', 'x', 'x'},            {"Empty cup", 'x', 'x', 'x'},
        {"Gd", 'x', 'x', 'x'},            {"Gauss", 'x', 'x', 'x'},
        {"Gauss2x", 'x', 'x', 'x'},       {"Gauss2", 'G', 'G', 'x'},
        {"Gauss12", 'G', 'G', 'x'},       {"Fe: K", 'x', 'x', 'x'},
        {"N1I", 'N', 'N', 'N'},           {"Av1", 'A', 'A', 'A'},
        {"x", 'x', 'x', 'x'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QByteArray title(c.title);
        const SpectrumDocument mc2 = readOk(mc2Header(2, 1) + block(c.title) + "1\t1\r\n");
        const SpectrumDocument older =
            readOk("mca\r\n1\r\n0 1 2 0 64\r\n0 1\r\n" + title + "\r\nc\r\n300 120\r\n1 5\r\n2 6\r\n");
        const SpectrumDocument spe = readOk("$SPEC_ID:\r\n" + title +
                                            "\r\n$MEAS_TIM:\r\n100 120\r\n$DATA:\r\n0 1\r\n1\r\n2\r\n");
        ASSERT_EQ(mc2.curves.size(), 1u);
        ASSERT_EQ(older.curves.size(), 1u);
        ASSERT_EQ(spe.curves.size(), 1u);
        EXPECT_EQ(mc2.curves[0].title, QString::fromUtf8(title));
        EXPECT_EQ(spe.curves[0].title, QString::fromUtf8(title));
        EXPECT_EQ(mc2.curves[0].kind(), QLatin1Char(c.mc2));
        EXPECT_EQ(older.curves[0].kind(), QLatin1Char(c.older));
        EXPECT_EQ(spe.curves[0].kind(), QLatin1Char(c.spe));
        // The current layout and SPE keep the times of every curve.
        EXPECT_EQ(mc2.curves[0].storedTime(2), "60");
        // SPE's times "100 120" give 120 for both stored times.
        EXPECT_EQ(spe.curves[0].storedTime(2), "120");
        EXPECT_EQ(spe.curves[0].storedTime(3), "120");
    }
}

TEST(Mc2Reader, Errors)
{
    const QByteArray good = dataFile("one_curve_256.mca");
    QByteArray letter = good;
    letter.replace("\r\n5\t1.234E-0005\r\n", "\r\n5\t1.234F-0005\r\n");
    EXPECT_EQ(readError(letter), "Line 16: \"1.234F-0005\" is not a number.");

    QByteArray badSlot = good;
    badSlot.replace("60\t60\t0\t0\t0\t0\t4", "60\t60\t0\tx\t0\t0\t4");
    EXPECT_EQ(readError(badSlot), "Line 11: \"x\" is not a whole number.");

    QByteArray badFlag = good;
    badFlag.replace("1\t0\t300\t0\t600\t1", "1\t0\t300.5\t0\t600\t1");
    EXPECT_EQ(readError(badFlag), "Line 4: \"300.5\" is not a whole number.");
}

TEST(Mc2Reader, Limits)
{
    // Channel counts from 2 to 65536 are accepted, both ends included. A file of "mc2" alone reads
    // as 0 channels.
    const QByteArray tail = block("N1") + "1\t1\r\n";
    EXPECT_EQ(readError(mc2Header(1, 1) + tail), "The channel count 1 lies outside 2 to 65536.");
    EXPECT_EQ(readError(mc2Header(65537, 1) + tail),
              "The channel count 65537 lies outside 2 to 65536.");
    EXPECT_EQ(readError(mc2Header(-4096, 1) + tail),
              "The channel count -4096 lies outside 2 to 65536.");
    EXPECT_EQ(readError("mc2\r\n"), "The channel count 0 lies outside 2 to 65536.");
    EXPECT_EQ(readOk(mc2Header(65536, 1) + tail).curves[0].counts.size(), 65536u);

    // freePlaces caps the curve count. A count of two billion fails on the header alone, and a
    // negative count has its own message.
    ReadOptions twoFree;
    twoFree.freePlaces = 2;
    const QByteArray three = mc2Header(2, 3) + block("N1") + block("N2") + block("N3");
    EXPECT_EQ(readError(three, twoFree), "The file holds 3 curves, but only 2 places are free.");
    EXPECT_EQ(readError(mc2Header(2, 2000000000)),
              "The file holds 2000000000 curves, but only 101 places are free.");
    EXPECT_EQ(readError(mc2Header(2, -1)), "The number of curves -1 is negative.");
    EXPECT_EQ(readOk(mc2Header(2, 2) + block("N1") + block("N2"), twoFree).curves.size(), 2u);

}

// Whatever the writer writes, the reader reads back: titles and comments of
// any length, and Windows-1253 text that grows when it is written as UTF-8.
TEST(SpectrumFile, WhatTheWriterWritesReadsBack)
{
    constexpr qsizetype MiB = qsizetype(1) << 20;
    // 0xE1 is Greek small alpha in Windows-1253: one byte there, two in UTF-8.
    const QByteArray greekBytes(MiB / 2 + 4096, '\xE1');
    // 524288 + 4096 = 528384 such bytes become 1056768 bytes of UTF-8, just over 1 MiB (1048576).
    const QByteArray greekFile = mc2Header(2, 1) + "Alpha\r\n" + greekBytes +
                                 "\r\n60\t60\t0\t0\t0\t0\t4\r\n1\t5\r\n2\t6\r\n";
    const SpectrumDocument greek = readOk(greekFile);
    ASSERT_EQ(greek.curves.size(), 1u);
    // The comment is not valid UTF-8, so it is read as Windows-1253 and each byte becomes α.
    ASSERT_EQ(greek.curves[0].comment, QString(greekBytes.size(), QChar(0x03B1)));

    struct Case {
        const char* name;
        SpectrumDocument document;
    };
    SpectrumDocument longComment = exampleDocument();
    longComment.curves[0].comment = QString(MiB + 1, QLatin1Char('c'));
    longComment.curves[0].counts.assign(256, 7.0);
    SpectrumDocument longTitle = exampleDocument();
    longTitle.curves[0].title = QStringLiteral("N") + QString(MiB, QLatin1Char('t'));
    longTitle.curves[0].comment = QStringLiteral("c");
    longTitle.curves[0].counts.assign(256, 7.0);
    // Each case writes a file above 1 MiB, so reading must cope with a single line of that length.
    const Case cases[] = {
        {"a comment just over 1 MiB", longComment},
        {"a title over 1 MiB", longTitle},
        {"a Windows-1253 comment that grows past 1 MiB", greek},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case saves to the same path, overwriting the file left by the case before.
        const QString path = dir.filePath(QStringLiteral("back.mca"));
        ASSERT_EQ(saveSpectrumFile(path, c.document), QString());
        ASSERT_GT(QFileInfo(path).size(), MiB);
        const SpectrumReadResult back = loadSpectrumFile(path);
        ASSERT_TRUE(back.ok()) << back.error.detail.toStdString();
        ASSERT_EQ(back.document->curves.size(), 1u);
        EXPECT_EQ(back.document->curves[0].title, c.document.curves[0].title);
        EXPECT_EQ(back.document->curves[0].comment, c.document.curves[0].comment);
        EXPECT_EQ(back.document->curves[0].counts, c.document.curves[0].counts);
    }
}

TEST(SpectrumFile, AFileAbove256MegabytesIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.mca");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mc2\r\n");
    // Only the size matters: the loader refuses the file without reading its contents.
    ASSERT_TRUE(f.resize(MaxFileBytes + 1)); // sparse: nothing is written to disk
    f.close();
    const SpectrumReadResult r = loadSpectrumFile(path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.kind, ReadError::Kind::Corrupted);
    EXPECT_EQ(r.error.detail, "The file is larger than 256 MB.");
}

TEST(SpectrumFile, SaveAndLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mca");
    // An empty string means success. A missing file gives CannotOpen with a detail, and a save
    // into a missing folder returns a non-empty error text.
    EXPECT_EQ(saveSpectrumFile(path, exampleDocument()), QString());
    const SpectrumReadResult r = loadSpectrumFile(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(writeMc2(*r.document), dataFile("one_curve_256.mca"));

    const SpectrumReadResult missing = loadSpectrumFile(dir.filePath("none.mca"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error.kind, ReadError::Kind::CannotOpen);
    EXPECT_FALSE(missing.error.detail.isEmpty());
    EXPECT_FALSE(
        saveSpectrumFile(dir.filePath("no/such/folder/a.mca"), exampleDocument()).isEmpty());
}

TEST(Encoding, AFileThatIsNotUtf8IsWindows1253)
{
    // The test file is not UTF-8, so its title and comment are read as Windows-1253. Writing puts
    // them out as UTF-8, which reads back the same.
    const SpectrumDocument d = readOk(dataFile("greek_cp1253.mca"));
    ASSERT_EQ(d.curves.size(), 1u);
    EXPECT_EQ(d.curves[0].title, QString::fromUtf8(u8"Fe Kα β"));
    EXPECT_EQ(d.curves[0].comment, QString::fromUtf8(u8"Σ μ σ ε ²"));
    EXPECT_EQ(d.curves[0].counts, (std::vector<double>{3, 4}));

    const QByteArray utf8 = writeMc2(d);
    EXPECT_TRUE(utf8.contains("\r\nFe K\xce\xb1 \xce\xb2\r\n"));
    EXPECT_EQ(readOk(utf8).curves[0].comment, d.curves[0].comment);
}

TEST(Dispatch, FirstThreeCharacters)
{
    // The layout follows the first three bytes, case included, after an optional UTF-8 byte order
    // mark. Anything else, short or empty input included, is read as two-column text.
    EXPECT_EQ(layoutOf("mc2\r\n"), SpectrumLayout::Mc2);
    EXPECT_EQ(layoutOf("\xEF\xBB\xBFmc2\r\n"), SpectrumLayout::Mc2);
    EXPECT_EQ(layoutOf("mca\r\n"), SpectrumLayout::Mca);
    EXPECT_EQ(layoutOf("MC2\r\n"), SpectrumLayout::Ascii);
    EXPECT_EQ(layoutOf("mc"), SpectrumLayout::Ascii);
    EXPECT_EQ(layoutOf(""), SpectrumLayout::Ascii);
}

} // namespace
