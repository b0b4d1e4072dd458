// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// Four channels, energy representation, a measured curve and an element curve.
const char* const SmallFile =
    "mc2\r\n4\t2\r\n"
    "1 2.00000000000000E+0000\t 4.00000000000000E+0000\t 1.00000000000000E+0000\t"
    " 3.00000000000000E+0000\r\n"
    "1\t0\t300\t0\t600\t1\r\n0\t1\t1\r\n5\t0\t10\t1\t0\r\n"
    " 1.00000000000000E+0000\t 2.00000000000000E+0000\t 0.00000000000000E+0000\t"
    " 5.00000000000000E+0001\t0\r\n"
    "0\t 2.50000000000000E-0001\t 1.13000000000000E-0001\r\n"
    "N1\r\nhello\r\n60\t120\t2\t1\t0\t0\t4\r\n"
    "Fe: K\r\nFe: K; \r\n5\t5\t0\t0\t0\t0\t4\r\n"
    "1\t10\t0.5\r\n2\t20\t1\r\n3\t30\t1.5\r\n4\t40\t2\r\n";

struct SpectrumCli : ::testing::Test {
    QTemporaryDir dir;
    // Path of NAME inside the temporary directory, which is removed with the fixture.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Writes BYTES to NAME and returns the full path. The QFile closes when it goes out of scope,
    // so the file is complete before any command reads it.
    QString write(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Output that is not valid JSON gives an empty object, so the field checks fail instead of
    // crashing.
    static QJsonObject json(const CliResult& r)
    {
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }
};

// Checks every field that info --json reports for SmallFile. It is used on the original and on a
// converted copy, so a round trip through convert must keep all of these fields.
void expectSmallFile(const QJsonObject& o)
{
    EXPECT_EQ(o[u"layout"].toString(), QStringLiteral("mc2"));
    EXPECT_EQ(o[u"channels"].toInt(), 4);
    EXPECT_TRUE(o[u"calAsE"].toBool());
    const QJsonObject cal = o[u"calibration"].toObject();
    // Channel 2 at 1 keV and channel 4 at 3 keV: 1 keV a channel.
    EXPECT_EQ(cal[u"n1"].toDouble(), 2);
    EXPECT_EQ(cal[u"n2"].toDouble(), 4);
    EXPECT_EQ(cal[u"E1"].toDouble(), 1);
    EXPECT_EQ(cal[u"E2"].toDouble(), 3);
    const QJsonObject axes = o[u"axes"].toObject();
    EXPECT_EQ(axes[u"xmin"].toDouble(), 1);
    EXPECT_EQ(axes[u"xmax"].toDouble(), 2);
    EXPECT_EQ(axes[u"ymax"].toDouble(), 50);
    EXPECT_FALSE(axes[u"log"].toBool());
    // Exactly two curves, the measured N1 first and the element curve second.
    const QJsonArray curves = o[u"curves"].toArray();
    ASSERT_EQ(curves.size(), 2);
    const QJsonObject n1 = curves[0].toObject();
    EXPECT_EQ(n1[u"title"].toString(), QStringLiteral("N1"));
    EXPECT_EQ(n1[u"comment"].toString(), QStringLiteral("hello"));
    EXPECT_EQ(n1[u"tElapsed"].toInt(), 60);
    EXPECT_EQ(n1[u"tFull"].toInt(), 120);
    EXPECT_EQ(n1[u"color"].toInt(), 2);
    EXPECT_EQ(n1[u"line"].toInt(), 1);
    EXPECT_EQ(n1[u"size"].toInt(), 4);
    EXPECT_EQ(n1[u"counts"].toArray(), (QJsonArray{10, 20, 30, 40}));
    const QJsonObject fe = curves[1].toObject();
    EXPECT_EQ(fe[u"title"].toString(), QStringLiteral("Fe: K"));
    EXPECT_EQ(fe[u"tElapsed"].toInt(), 5); // the times come back as written
    EXPECT_EQ(fe[u"counts"].toArray(), (QJsonArray{0.5, 1, 1.5, 2}));
}

TEST_F(SpectrumCli, InfoJsonShowsWhatOpenReads)
{
    const CliResult r =
        runCli({QStringLiteral("info"), write("a.mca", SmallFile), QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    expectSmallFile(json(r));
}

TEST_F(SpectrumCli, ConvertWritesCsvAndMcaThatReadsBackTheSame)
{
    const QString in = write("a.mca", SmallFile);
    // The output format follows the extension. A .csv file gets a header, one row per channel with
    // its energy, and a column for each curve title.
    ASSERT_EQ(runCli({QStringLiteral("convert"), in, path("a.csv")}).status, 0);
    QFile csv(path("a.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Energy of channel k: (k - 2) * 1 keV/channel + 1 keV.
    EXPECT_EQ(csv.readAll(), QByteArray("channel,energy_keV,N1,Fe: K\n1,0,10,0.5\n2,1,20,1\n"
                                        "3,2,30,1.5\n4,3,40,2\n"));

    // Converting to .mca and reading the result back must give every field of the original.
    ASSERT_EQ(runCli({QStringLiteral("convert"), in, path("b.mca")}).status, 0);
    const CliResult back =
        runCli({QStringLiteral("info"), path("b.mca"), QStringLiteral("--json")});
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    expectSmallFile(json(back));
}

// Converting a file the program wrote gives the same bytes again, and an SPE
// curve keeps its times on the way, whatever its title.
TEST_F(SpectrumCli, ConvertingAWrittenFileAgainGivesTheSameBytes)
{
    // A minimal SPE file: a title, two measurement times and four counts for channels 0 to 3.
    const QString spe = write("x.spe", "$SPEC_ID:\r\nEu-152 source\r\n$MEAS_TIM:\r\n90 100\r\n"
                                       "$DATA:\r\n0 3\r\n10\r\n20\r\n30\r\n40\r\n");
    const QString small = write("small.mca", SmallFile);
    // Each source is converted once, and the result is converted again. The second output must
    // equal the first byte for byte, so a file the program wrote passes through unchanged.
    for (const QString& source : {spe, small}) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_EQ(runCli({QStringLiteral("convert"), source, path("a.mca")}).status, 0);
        ASSERT_EQ(runCli({QStringLiteral("convert"), path("a.mca"), path("b.mca")}).status, 0);
        QFile a(path("a.mca"));
        QFile b(path("b.mca"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray first = a.readAll();
        EXPECT_FALSE(first.isEmpty());
        EXPECT_EQ(b.readAll(), first);
    }
    // After the loop a.mca holds the small file's conversion, so its N1 must still have 60 s
    // elapsed.
    const CliResult info =
        runCli({QStringLiteral("info"), path("a.mca"), QStringLiteral("--json")});
    ASSERT_EQ(info.status, 0);
    const QJsonObject n1 = json(info)[u"curves"].toArray()[0].toObject();
    EXPECT_EQ(n1[u"tElapsed"].toInt(), 60);

    ASSERT_EQ(runCli({QStringLiteral("convert"), spe, path("s.mca")}).status, 0);
    const CliResult fromSpe =
        runCli({QStringLiteral("info"), path("s.mca"), QStringLiteral("--json")});
    const QJsonObject eu = json(fromSpe)[u"curves"].toArray()[0].toObject();
    // The SPE title becomes the curve title. Of the times 90 and 100, both stored times become
    // 100.
    EXPECT_EQ(eu[u"title"].toString(), QStringLiteral("Eu-152 source"));
    EXPECT_EQ(eu[u"tElapsed"].toInt(), 100);
    EXPECT_EQ(eu[u"tFull"].toInt(), 100);
}

TEST_F(SpectrumCli, ConvertWritesSpeOfTheLastOrTheNamedCurveWithItsTimes)
{
    // A dead-time note in the N1 comment gives that curve a live time: 60 s real less 15 s dead is
    // 45 s.
    QByteArray withDeadTime(SmallFile);
    withDeadTime.replace("hello", "hello Dead Time=15.0 s; (25.0 %)");
    const QString in = write("a.mca", withDeadTime);

    const CliResult info = runCli({QStringLiteral("info"), in, QStringLiteral("--json")});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    const QJsonObject n1 = json(info)[u"curves"].toArray()[0].toObject();
    EXPECT_EQ(n1[u"realTime"].toDouble(), 60);
    EXPECT_EQ(n1[u"liveTime"].toDouble(), 45);
    // 15 s of dead time are 75,000 pulses of 200 us each: far more than the
    // 100 counts, the rest were rejected.
    EXPECT_DOUBLE_EQ(n1[u"inputRate"].toDouble(), 75000.0 / 45.0);

    // Without --curve the SPE file gets the last curve, Fe: K, whose title opens the file.
    ASSERT_EQ(runCli({QStringLiteral("convert"), in, path("last.spe")}).status, 0);
    QFile last(path("last.spe"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    const QByteArray lastBytes = last.readAll();
    EXPECT_TRUE(lastBytes.startsWith("$SPEC_ID:\r\nFe: K\r\n")) << lastBytes.toStdString();
    // 1 keV at channel number 2 and 1 keV a channel: 0 keV at SPE channel 0.
    EXPECT_TRUE(lastBytes.contains("$MCA_CAL:\r\n2\r\n0 1 keV\r\n"));

    // With --curve N1 the measured curve is written. Read back, it must be one SPE curve with the
    // same four counts, the same title and both times.
    const CliResult named = runCli({QStringLiteral("convert"), in, path("n1.spe"),
                                    QStringLiteral("--curve"), QStringLiteral("N1")});
    ASSERT_EQ(named.status, 0) << named.err.toStdString();
    const CliResult back =
        runCli({QStringLiteral("info"), path("n1.spe"), QStringLiteral("--json")});
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    const QJsonObject o = json(back);
    EXPECT_EQ(o[u"layout"].toString(), QStringLiteral("spe"));
    EXPECT_EQ(o[u"channels"].toInt(), 4);
    const QJsonArray curves = o[u"curves"].toArray();
    ASSERT_EQ(curves.size(), 1);
    const QJsonObject c = curves[0].toObject();
    EXPECT_EQ(c[u"title"].toString(), QStringLiteral("N1"));
    EXPECT_EQ(c[u"counts"].toArray(), (QJsonArray{10, 20, 30, 40}));
    EXPECT_EQ(c[u"realTime"].toDouble(), 60);
    EXPECT_EQ(c[u"liveTime"].toDouble(), 45);

    // An unknown title gives status 1 and a message naming it, and no output file is created.
    const CliResult unknown = runCli({QStringLiteral("convert"), in, path("x.spe"),
                                      QStringLiteral("--curve"), QStringLiteral("N7")});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("holds no curve titled 'N7'")))
        << unknown.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("x.spe")));
}

TEST_F(SpectrumCli, ACurvedCalibrationIsWarnedOfOnStandardErrorAndInTheJson)
{
    // 0.01 keV a channel and 2E-6 keV a channel squared over channels 0 to 3:
    // the closest line misses by 2E-6 * (1.5^2 - 0.5^2) / 2 at both ends and
    // at the two middle channels.
    const QString in = write("q.spe", "$MCA_CAL:\n3\n0 0.01 2E-6\n$DATA:\n0 3\n1 2 3 4\n");
    const QString warning =
        QStringLiteral("The energy calibration of $MCA_CAL: is not a straight line. Quarvel uses "
                       "the straight line closest to it over channels 0 to 3, which differs from "
                       "it by up to 0.00000200 keV.");
    // The same warning appears twice: in the warnings array and, as the only line on standard
    // error, after the program and command names.
    const CliResult j = runCli({QStringLiteral("info"), in, QStringLiteral("--json")});
    ASSERT_EQ(j.status, 0) << j.err.toStdString();
    EXPECT_EQ(json(j)[u"warnings"].toArray(), QJsonArray{warning});
    EXPECT_EQ(j.err, QStringLiteral("quarvel-cli info: warning: ") + warning + QLatin1Char('\n'));

    // convert prints the same warning under its own command name.
    const CliResult c = runCli({QStringLiteral("convert"), in, path("q.csv")});
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.err, QStringLiteral("quarvel-cli convert: warning: ") + warning + QLatin1Char('\n'));

    // A file with a straight calibration gives an empty warnings array and nothing on standard
    // error.
    const CliResult plain = runCli({QStringLiteral("info"), write("a.mca", SmallFile), QStringLiteral("--json")});
    EXPECT_EQ(json(plain)[u"warnings"].toArray(), QJsonArray{});
    EXPECT_EQ(plain.err, QString());
}

TEST_F(SpectrumCli, AsciiTakesTheChannelsFromTheCommandLine)
{
    // Each line pairs a channel number with a count, separated by a space or a tab. --channels
    // fixes the curve length at 256.
    const CliResult r =
        runCli({QStringLiteral("info"), write("a.txt", "1 5\n2\t6\n"), QStringLiteral("--channels"),
                QStringLiteral("256"), QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = json(r);
    EXPECT_EQ(o[u"layout"].toString(), QStringLiteral("ascii"));
    EXPECT_EQ(o[u"channels"].toInt(), 256);
    const QJsonObject curve = o[u"curves"].toArray()[0].toObject();
    EXPECT_EQ(curve[u"title"].toString(), QStringLiteral("N1"));
    EXPECT_EQ(curve[u"comment"].toString(), QStringLiteral("Import from an ASCII file."));
    const QJsonArray counts = curve[u"counts"].toArray();
    ASSERT_EQ(counts.size(), 256);
    // The count 6 of channel 2 lands at index 1, and channels that the file does not list stay 0.
    EXPECT_EQ(counts[1].toDouble(), 6);
    EXPECT_EQ(counts[2].toDouble(), 0);
}

TEST_F(SpectrumCli, ExitStatuses)
{
    QByteArray corrupted(SmallFile);
    // The letter o in place of a zero makes one count unreadable.
    corrupted.replace("3\t30\t", "3\t3o\t");
    const QString bad = write("bad.mca", corrupted);
    const QString good = write("a.mca", SmallFile);
    // Each case checks the status and the start of standard error. Status 1 means a file could not
    // be read, was corrupted or could not be written; status 2 means a wrong command line, such as
    // 7 channels, a .txt output or a missing OUT.
    const struct {
        const char* name;
        QStringList args;
        int status;
        QString errStart;
    } cases[] = {
        {"missing file",
         {QStringLiteral("info"), path("none.mca")},
         1,
         QStringLiteral("quarvel-cli info: cannot read")},
        {"corrupted", {QStringLiteral("info"), bad}, 1, QStringLiteral("Corrupted File!")},
        {"corrupted convert",
         {QStringLiteral("convert"), bad, path("x.csv")},
         1,
         QStringLiteral("Corrupted File!")},
        {"unwritable",
         {QStringLiteral("convert"), good, path("no/such/x.csv")},
         1,
         QStringLiteral("quarvel-cli convert: cannot write")},
        {"no file", {QStringLiteral("info")}, 2, QStringLiteral("quarvel-cli info: FILE")},
        {"bad channels",
         {QStringLiteral("info"), good, QStringLiteral("--channels=7")},
         2,
         QStringLiteral("quarvel-cli info: --channels")},
        {"bad extension",
         {QStringLiteral("convert"), good, path("x.txt")},
         2,
         QStringLiteral("quarvel-cli convert: OUT")},
        {"one file", {QStringLiteral("convert"), good}, 2, QStringLiteral("quarvel-cli convert")},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << c.name << ": " << r.err.toStdString();
    }
    // Neither of the failed converts to x.csv may leave that file in the temporary directory.
    EXPECT_FALSE(QFile::exists(path("x.csv")));
}

} // namespace
} // namespace quarvel
