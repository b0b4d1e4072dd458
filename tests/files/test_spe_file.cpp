// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// IAEA SPE, read and written: hand-made files, the calibration between the
// two channel numberings, what the curve store gets back, hostile bytes.
#include "spectra/curve_store.h"
#include "spectra/measurement_notes.h"
#include "spectra/spe_file.h"
#include "spectra/spectrum_export.h"
#include "spectra/spectrum_open.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using namespace quarvel;

// Checks the IAEA SPE reader and writer, from fixture files loaded by this helper and from bytes
// built in the tests. A Program ties a CurveStore to its own settings and calibration. Curves
// built in one Program are written with spectrumSpe, and the bytes go through readSpectrum and
// applySpectrumDocument into a second Program, whose store, calibration and OpenOutcome are
// compared with the first. Other tests call parseSpe directly to see the straight-line calibration
// and section handling, or readSpectrum for its errors and warnings, and the last one checks the
// CSV export and how a curve is chosen for export.
QByteArray dataFile(const char* name)
{
    QFile f(QStringLiteral(QUARVEL_TEST_DATA "/files/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing test file " << name;
    return f.readAll();
}

struct Program {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};

    // Starts in the channel view, so a calAsE that is true afterwards can only come from the
    // opened file.
    Program() { calibration.calAsE = false; }

    OpenOutcome open(const QByteArray& bytes)
    {
        const SpectrumReadResult r = readSpectrum(bytes);
        EXPECT_TRUE(r.ok()) << r.error.detail.toStdString();
        // After a failed read the test gets a default OpenOutcome rather than dereferencing an
        // absent document.
        if (!r.ok())
            return {};
        return applySpectrumDocument(*r.document, store, calibration, settings, FileAxes{});
    }
};

TEST(SpeCalibration, ChannelNumbersFromOneBecomeChannelsFromZero)
{
    // Channel number 101 is 6 keV and 201 is 16 keV: 0.1 keV a channel, and
    // channel number 1 (SPE channel 0) lies 100 channels below 6 keV.
    EnergyCalibration cal{101, 201, 6.0, 16.0, true};
    // (16 - 6) / (201 - 101) = 0.1 keV a channel; SPE channel 0 is channel number 1, so its energy
    // is 6 - 100 * 0.1 = -4 keV.
    const SpeCalibration spe = speCalibrationOf(cal);
    EXPECT_NEAR(spe.offset, -4.0, 1e-12);
    EXPECT_NEAR(spe.slope, 0.1, 1e-12);

    // Back: 0.5 keV at SPE channel 0, 0.02 keV a channel, 1024 channels.
    const auto points = calibrationPointsOf({0.5, 0.02}, 1024);
    ASSERT_TRUE(points);
    const EnergyCalibration back{points->n1, points->n2, points->E1, points->E2, true};
    // Channel number 1 is SPE channel 0, so back.energyOf(n) is 0.5 + 0.02 * (n - 1); 1024 gives
    // 0.5 + 20.46 = 20.96.
    EXPECT_NEAR(back.energyOf(1), 0.5, 1e-12);
    EXPECT_NEAR(back.energyOf(513), 0.5 + 0.02 * 512, 1e-12); // 10.74 keV
    EXPECT_NEAR(back.energyOf(1024), 20.96, 1e-12);

    EXPECT_FALSE(calibrationPointsOf({1.0, 0.0}, 1024)) << "a flat line has no inverse";
    // 1.1e106 + 2 * 1023 rounds back to 1.1e106 in a double, so both points get the same energy.
    EXPECT_FALSE(calibrationPointsOf({1.1e106, 2.0}, 1024))
        << "a slope lost against the offset leaves two equal energies";
    // 1e308 + 1e306 * 1023 is past the largest double.
    EXPECT_FALSE(calibrationPointsOf({1e308, 1e306}, 1024)) << "the last energy overflows";
}

TEST(SpeFile, WrittenAndReadBackKeepsCountsTimesAndCalibration)
{
    Program a;
    a.calibration = {101, 201, 6.0, 16.0, true};
    a.store.chanNum = 256;
    a.store.CreateNewSpectrum(QLatin1Char('N'));
    a.store.CreateNewSpectrum(QLatin1Char('N'));
    // Exports the second curve, so the written file cannot simply be the store's first curve.
    const int c = 1;
    for (int i = 0; i < 256; ++i)
        a.store.setY(c, i, i % 7 == 0 ? 1234567.0 : i * 3.0);
    a.store.setSlot(c, TElapsed, QStringLiteral("300"));
    a.store.setSlot(c, TFull, QStringLiteral("300"));
    // Written on a machine with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German));
    a.store.setSlot(c, Comment,
                    startNote(QDateTime(QDate(2013, 2, 3), QTime(9, 5, 7))) +
                        QStringLiteral("Fe ") + deadTimeNote(12.5, 300));
    const QByteArray bytes = spectrumSpe(a.store, a.calibration, c);
    QLocale::setDefault(QLocale::c());

    // The start time is written month first: 3 February becomes 02/03/2013.
    EXPECT_TRUE(bytes.contains("$DATE_MEA:\r\n02/03/2013 09:05:07\r\n"));
    // The live time is the real time less the 12.5 s dead time from the comment, written with a
    // decimal point despite the German locale.
    EXPECT_TRUE(bytes.contains("$MEAS_TIM:\r\n287.5 300\r\n")) << bytes.left(400).toStdString();
    EXPECT_TRUE(bytes.contains("$MCA_CAL:\r\n2\r\n-4 0.1 keV\r\n"));
    // Both calibration sections must come before the counts.
    EXPECT_LT(bytes.indexOf("$MCA_CAL:"), bytes.indexOf("$DATA:"));
    EXPECT_LT(bytes.indexOf("$ENER_FIT:"), bytes.indexOf("$DATA:"));
    EXPECT_TRUE(bytes.contains("$DATA:\r\n0 255\r\n1234567\r\n3\r\n"));

    Program b;
    const OpenOutcome outcome = b.open(bytes);
    // The reader gets only the exported curve, at index 0, compared with index 1 in the writer.
    ASSERT_EQ(b.store.count(), 1);
    EXPECT_EQ(b.store.chanNum, 256);
    EXPECT_EQ(b.store.title(0), a.store.title(c));
    EXPECT_EQ(b.store.slot(0, Comment), a.store.slot(c, Comment));
    EXPECT_EQ(b.store.curve(0).y, a.store.curve(c).y);
    const CurveTimes times = curveTimes(b.store, 0);
    EXPECT_EQ(times.realTime, 300.0);
    EXPECT_DOUBLE_EQ(times.liveTime, 287.5);
    EXPECT_TRUE(outcome.calAsE);
    // Both ends and both calibration points of the 256 channels must give the same energy after
    // the round trip.
    for (int channel : {1, 101, 201, 256})
        EXPECT_NEAR(b.calibration.energyOf(channel), a.calibration.energyOf(channel), 1e-9)
            << channel;
}

TEST(SpeFile, HandWrittenFilesOpen)
{
    struct Case {
        const char* file;
        QString title;
        int channels;
        std::vector<double> firstCounts;
        double realTime;
        double liveTime;
        double energyOfChannelNumber3; // NaN without a calibration
        QString comment;
    };
    const Case cases[] = {
        {"spe_crlf_blank_lines.spe",
         QStringLiteral("Brass sample 7"),
         10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         100,
         95.5,
         // 0.25 + 0.01 j + 1e-6 j^2 over channels 0 to 9 (centre 4.5, half
         // width 4.5, the channels nearest the centre 0.5 off it): the
         // closest line has the slope 0.01 + 2e-6 * 4.5 and lies
         // 1e-6 * ((4.5^2 + 0.5^2) / 2 - 4.5^2) off the constant term.
         0.25 + 1e-6 * ((4.5 * 4.5 + 0.25) / 2 - 4.5 * 4.5) + (0.01 + 2e-6 * 4.5) * 2,
         QStringLiteral("Measurement started at 14:3:9 on 24.11.2025; first line second line "
                        "Dead Time=4.5 s; (4.5 %)")},
        {"spe_ener_fit_short_data.spe",
         QStringLiteral("N3"),
         8,
         {10, 20, 30, 40, 0, 0, 0, 0},
         60,
         60,
         -0.1 + 0.05 * 2,
         QString()},
        {"spe_data_only.spe", QStringLiteral("N1"), 4, {4, 3, 2, 1}, 0, 0, std::nan(""), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Program p;
        p.open(dataFile(c.file));
        ASSERT_EQ(p.store.count(), 1);
        EXPECT_EQ(p.store.title(0), c.title);
        EXPECT_EQ(p.store.chanNum, c.channels);
        EXPECT_EQ(p.store.curve(0).y, c.firstCounts);
        EXPECT_EQ(p.store.slot(0, Comment), c.comment);
        const CurveTimes t = curveTimes(p.store, 0);
        EXPECT_EQ(t.realTime, c.realTime);
        // The live time is compared to within 0.05 s, not exactly.
        EXPECT_NEAR(t.liveTime, c.liveTime, 0.05);
        // NaN marks the case without a calibration; it is tested with isnan because NaN never
        // compares equal to anything.
        if (std::isnan(c.energyOfChannelNumber3)) {
            EXPECT_FALSE(p.calibration.calAsE);
        } else {
            EXPECT_TRUE(p.calibration.calAsE);
            EXPECT_NEAR(p.calibration.energyOf(3), c.energyOfChannelNumber3, 1e-12);
        }
    }
}

TEST(SpeFile, AnyBytesGiveABoundedSpectrumOrAnError)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int channels; // 0: an error whose text contains `error`
        const char* error;
    };
    const Case cases[] = {
        {"declared range beyond the limit", "$DATA:\n0 99999999\n1\n2\n", 2, ""},
        {"negative first channel", "$DATA:\n-5 3\n1 2 3 4\n", 4, ""},
        {"first channel shifts the counts", "$DATA:\n2 3\n7 8\n", 4, ""},
        {"a second data section is not read", "$DATA:\n0 7\n1\n$DATA:\n30\n40\n", 8, ""},
        {"no data section", "$SPEC_ID:\nx\n", 0, "no counts"},
        {"no counts", "$DATA:\n0 1023\n", 0, "no counts"},
        {"one channel", "$DATA:\n0 0\n5\n", 0, "fewer than 2 channels"},
        {"letter among counts", "$DATA:\n0 3\n1\nx7\n", 0, "Line 4 holds 'x7'"},
        {"more counts than channels", "$DATA:\n65530 65535\n1 2 3 4 5 6 7\n", 0,
         "more than 65536 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No file name is given; readSpectrum works from the bytes alone.
        const SpectrumReadResult r = readSpectrum(c.bytes);
        if (c.channels == 0) {
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.error.detail.contains(QLatin1String(c.error)))
                << r.error.detail.toStdString();
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error.detail.toStdString();
        EXPECT_EQ(r.document->channels, c.channels);
        ASSERT_EQ(r.document->curves.size(), 1u);
        EXPECT_EQ(r.document->curves[0].counts.size(), std::size_t(c.channels));
    }
    // The two counts land at channels 2 and 3, with zeros before them.
    const SpectrumReadResult shifted = readSpectrum("$DATA:\n2 3\n7 8\n");
    ASSERT_TRUE(shifted.ok());
    EXPECT_EQ(shifted.document->curves[0].counts, (std::vector<double>{0, 0, 7, 8}));
}

TEST(SpeFile, ATitleReadsBackTheSameInEitherLayout)
{
    // A byte-order mark that a trimmed line starts with is part of the title.
    const SpectrumReadResult r = readSpectrum("$SPEC_ID:\n\r\xEF\xBB\xBF"
                                              "Brass\n$DATA:\n0 1\n1 2\n");
    ASSERT_TRUE(r.ok());
    const QString title = r.document->curves[0].title;
    EXPECT_EQ(title, QStringLiteral("\uFEFFBrass"));
    // Parsed, written and parsed again as SPE, the title must match the one readSpectrum gave.
    const SpeReadResult spe = parseSpe(writeSpe(*parseSpe("$SPEC_ID:\n\r\xEF\xBB\xBF"
                                                          "Brass\n$DATA:\n0 1\n1 2\n")
                                                     .spectrum));
    ASSERT_TRUE(spe.spectrum);
    EXPECT_EQ(spe.spectrum->title, title);
    // The same title must also survive MC2.
    const SpectrumReadResult mc2 = readMc2(writeMc2(*r.document));
    ASSERT_TRUE(mc2.ok()) << mc2.error.detail.toStdString();
    EXPECT_EQ(mc2.document->curves[0].title, title);
}

TEST(SpeFile, ACurveShownAgainstChannelsIsWrittenWithoutACalibration)
{
    for (const bool energyView : {true, false}) {
        SCOPED_TRACE(energyView ? "energy view" : "channel view");
        Program a;
        // The same calibration in both cases: only the view flag differs.
        a.calibration = {1, 1024, 0.0, 64.0, energyView};
        a.store.chanNum = 4;
        a.store.CreateNewSpectrum(QLatin1Char('N'));
        a.store.setY(0, 2, 9);
        const QByteArray bytes = spectrumSpe(a.store, a.calibration, 0);
        // In the channel view neither calibration section is written, and the reader then stays in
        // the channel view.
        EXPECT_EQ(bytes.contains("$MCA_CAL:"), energyView);
        EXPECT_EQ(bytes.contains("$ENER_FIT:"), energyView);

        Program b;
        const OpenOutcome outcome = b.open(bytes);
        EXPECT_EQ(outcome.calAsE, energyView);
        ASSERT_EQ(b.store.count(), 1);
        // The count in channel 2 comes back in place with or without a calibration.
        EXPECT_EQ(b.store.curve(0).y, (std::vector<double>{0, 0, 9, 0}));
    }
}

TEST(SpeFile, ACurvedCalibrationBecomesTheClosestStraightLine)
{
    struct Case {
        const char* name;
        QByteArray calibration; // the $MCA_CAL: section
        int first;
        int last;
        double offset; // of the straight line, keV at channel 0
        double slope;  // keV a channel
        QString warning;
    };
    // For E = a + b j + c j^2 over channels of centre m and half width h,
    // whose channel nearest the centre lies sqrt(q) off it, the line closest
    // in its largest difference has the slope b + 2 c m, runs
    // c ((h^2 + q) / 2 - m^2) off a, and differs by |c| (h^2 - q) / 2 at the
    // ends and next to the centre.
    const double m = 2047.5;
    const double h = 2047.5;
    const double q = 0.25;
    const Case cases[] = {
        {"quadratic over 4096 channels", "$MCA_CAL:\n3\n0.1 0.015 2E-6 keV\n", 0, 4095,
         0.1 + 2e-6 * ((h * h + q) / 2 - m * m), 0.015 + 2 * 2e-6 * m,
         QStringLiteral("The energy calibration of $MCA_CAL: is not a straight line. Quarvel uses "
                        "the straight line closest to it over channels 0 to 4095, which differs "
                        "from it by up to 4.19 keV.")},
        {"quadratic over channels 100 to 355", "$MCA_CAL:\n3\n0.1 0.015 -2E-6\n", 100, 355,
         0.1 - 2e-6 * ((127.5 * 127.5 + q) / 2 - 227.5 * 227.5), 0.015 - 2 * 2e-6 * 227.5,
         QStringLiteral("The energy calibration of $MCA_CAL: is not a straight line. Quarvel uses "
                        "the straight line closest to it over channels 100 to 355, which differs "
                        "from it by up to 0.0163 keV.")},
        // (j - 10)^3 / 1000 over channels 0 to 20: the closest line to t^3 on
        // [-1, 1] is 3/4 t, a quarter off at t = -1, -1/2, 1/2 and 1.
        {"cubic", "$MCA_CAL:\n4\n-1 0.3 -0.03 0.001\n", 0, 20, -0.75, 0.075,
         QStringLiteral("The energy calibration of $MCA_CAL: is not a straight line. Quarvel uses "
                        "the straight line closest to it over channels 0 to 20, which differs "
                        "from it by up to 0.250 keV.")},
        {"a vanishing square term", "$MCA_CAL:\n3\n0.5 0.02 0\n", 0, 4095, 0.5, 0.02, {}},
        {"a straight line", "$MCA_CAL:\n2\n0.5 0.02\n", 0, 4095, 0.5, 0.02, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = "$ENER_FIT:\n7 0.5\n" + c.calibration + "$DATA:\n" +
                          QByteArray::number(c.first) + ' ' + QByteArray::number(c.last) + '\n';
        // One count for each channel of the declared range.
        for (int j = c.first; j <= c.last; ++j)
            file += "1\n";
        const SpeReadResult parsed = parseSpe(file);
        ASSERT_TRUE(parsed.spectrum) << parsed.error.toStdString();
        ASSERT_TRUE(parsed.spectrum->calibration);
        EXPECT_NEAR(parsed.spectrum->calibration->offset, c.offset, 1e-9);
        EXPECT_NEAR(parsed.spectrum->calibration->slope, c.slope, 1e-12);

        const SpectrumReadResult r = readSpectrum(file);
        ASSERT_TRUE(r.ok());
        // The warning reaches only the document that readSpectrum returns; a straight line leaves
        // the list empty.
        EXPECT_EQ(r.document->warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    }
}

TEST(SpeFile, OnlyKnownSectionNamesStartASection)
{
    const QByteArray file = "$SPEC_ID:\nGold foil 3\n"
                            "$SPEC_REM:\n$5 a sample\n$TODO: check the foil\n$FILTER:\nAl 50 um\n"
                            "$MEAS_TIM:\n10 10\n"
                            "$DATA:\n0 3\n1 2 3 4\n"
                            "$KV:\n40\n";
    const SpeReadResult r = parseSpe(file);
    ASSERT_TRUE(r.spectrum) << r.error.toStdString();
    EXPECT_EQ(r.spectrum->title, QStringLiteral("Gold foil 3"));
    // The comment lines are joined with single spaces.
    EXPECT_EQ(r.spectrum->comment,
              QStringLiteral("$5 a sample $TODO: check the foil $FILTER: Al 50 um"));
    EXPECT_EQ(r.spectrum->realTime, 10.0);
    // Another program's section after the counts is skipped, not counted.
    EXPECT_EQ(r.spectrum->counts, (std::vector<double>{1, 2, 3, 4}));
}

TEST(SpectrumExport, CsvAndTheCurveOfAnSpeFile)
{
    Program p;
    p.store.chanNum = 2;
    // Channel view, yet the CSV below still gives each channel's energy.
    p.calibration = {1, 2, 1.5, 2.5, false};
    p.store.CreateNewSpectrum(QLatin1Char('N'));
    p.store.CreateNewSpectrum(QLatin1Char('N'));
    p.store.setTitle(1, QStringLiteral("a,\"b\""));
    p.store.setY(0, 1, 2.5);
    p.store.setY(1, 0, 7);
    EXPECT_EQ(spectrumCsv(p.store, p.calibration),
              "channel,energy_keV,N1,\"a,\"\"b\"\"\"\n1,1.5,0,7\n2,2.5,2.5,0\n");
    // With no name curve 1 is chosen here; a name picks the curve with that title, and an unknown
    // name gives -1.
    EXPECT_EQ(curveForExport(p.store), 1);
    EXPECT_EQ(curveForExport(p.store, QStringLiteral("N1")), 0);
    EXPECT_EQ(curveForExport(p.store, QStringLiteral("N9")), -1);
}

} // namespace
