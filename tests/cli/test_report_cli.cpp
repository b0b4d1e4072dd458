// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/spectrum_open.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

// Status -1 stands for a run that timed out or did not exit normally.
struct ProcessRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs PROGRAM to completion and collects its exit code and both output streams, decoded as UTF-8.
ProcessRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ProcessRun r;
    // After 120 s the process is killed and waited for, and the default result is returned: status
    // -1 and no output.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1, not as whatever exit code QProcess reports for it.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A brass sample measured for 300 s (30 s of them dead): Cu and Zn K lines
// over 20 counts a channel, 1024 channels of 20 eV; and a second curve,
// N2, of the same counts with a comment of its own.
struct ReportCli : ::testing::Test {
    QTemporaryDir dir;
    QString file;
    QString second; // the title of the second curve

    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ScriptedPrompts prompts;
        Settings settings;
        // Channel 100 at 2 keV and channel 1000 at 20 keV give (20 − 2)/(1000 − 100) = 0.02 keV a
        // channel and 2 − 100 · 0.02 = 0 keV at channel 0, the line the report must print.
        EnergyCalibration calibration{100.0, 1000.0, 2.0, 20.0, true};
        CurveStore store(prompts, settings, calibration);
        store.chanNum = 1024;
        // A full width at half maximum of 160 eV, turned into the Gaussian sigma as FWHM / (2√(2
        // ln 2)).
        const double sigma = 0.160 / 2.3548;
        // Both curves get identical counts; c is the index of the curve just created.
        for (const QChar kind : {QLatin1Char('N'), QLatin1Char('N')}) {
            store.CreateNewSpectrum(kind);
            const int c = store.count() - 1;
            for (int i = 0; i < 1024; ++i) {
                // energyOf takes the channel number, which is 1 for index 0.
                const double e = calibration.energyOf(i + 1);
                double y = 20.0;
                for (const auto& [area, mu] : {std::pair{40000.0, 8.048}, {5400.0, 8.905},
                                               {20000.0, 8.639}, {2800.0, 9.572}})
                    y += area * 0.02 / (sigma * std::sqrt(2 * M_PI)) *
                         std::exp(-(e - mu) * (e - mu) / (2 * sigma * sigma));
                // Rounded so that the curve holds whole counts.
                store.setY(c, i, std::round(y));
            }
        }
        // The start time and the 30 s of dead time in this comment, together with the 300 s of
        // slot 2, come out in the report as 300 s and a live 270.0 s. The start time is printed
        // year first.
        store.setSlot(0, 1, QStringLiteral("Brass sample, 40 kV; Measurement started at 9:30:05 on "
                                           "13.12.2026; Dead Time=30.0 s; (10.0 %)"));
        store.setSlot(0, 2, QStringLiteral("300"));
        store.setSlot(1, 1, QStringLiteral("A copy for the calculator"));
        // The title is read from the store, so the test does not depend on how titles are
        // assigned.
        second = store.title(1);
        file = dir.filePath(QStringLiteral("brass.mca"));
        ASSERT_TRUE(
            saveSpectrumFile(file, documentFromStore(store, calibration, settings, {})).isEmpty());
    }
    QString text(const QString& pdf)
    {
        // The "-" target makes pdftotext write the extracted text to standard output.
        const ProcessRun r = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return r.out;
    }
};

TEST_F(ReportCli, WritesThePdfOfTheMeasuredCurve)
{
    const QString pdf = dir.filePath(QStringLiteral("brass.pdf"));
    const ProcessRun r = run(QStringLiteral(QUARVEL_CLI), {QStringLiteral("report"), file, pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // On success the program prints no line of its own on standard error; only Qt's messages may
    // appear there.
    EXPECT_FALSE(r.err.contains(QStringLiteral("quarvel-cli"))) << r.err.toStdString();
    const QString t = text(pdf);
    for (const char* expected :
         {"N1", "Brass sample, 40 kV", "2026-12-13 09:30:05", "300 s", "270.0 s", "Calibration",
          "E = 0.0000 keV + 0.020000 keV", "Detector model", "Cu Kα", "Cu Kβ", "Zn Kα", "Zn Kβ",
          "Identified elements", "elements: Cu, Zn"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected << "\n" << t.toStdString();
    // the chart is in the report as a picture
    const ProcessRun images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // pdfimages -list prints one row for each embedded image, and at least one is required.
    EXPECT_GE(images.out.count(QStringLiteral(" image ")), 1) << images.out.toStdString();

    // Writing over the same pdf with --curve picks the second curve, so its comment appears and
    // the first curve's comment does not.
    const ProcessRun named = run(QStringLiteral(QUARVEL_CLI),
                          {QStringLiteral("report"), file, pdf, QStringLiteral("--curve"),
                           second});
    ASSERT_EQ(named.status, 0) << named.err.toStdString();
    const QString m = text(pdf);
    EXPECT_TRUE(m.contains(QStringLiteral("A copy for the calculator")));
    EXPECT_FALSE(m.contains(QStringLiteral("Brass sample")));
}

TEST_F(ReportCli, RefusesWhatItCannotDo)
{
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    struct Case {
        QStringList args;
        int status;
        QString message;
    } cases[] = {
        {{}, 2, "quarvel-cli report: FILE and OUT.pdf are required"},
        {{file}, 2, "quarvel-cli report: OUT.pdf is required"},
        {{file, pdf, "extra"}, 2, "quarvel-cli report: unexpected argument 'extra'"},
        {{file, pdf, "--curve"}, 2, "quarvel-cli report: Missing value after '--curve'."},
        {{dir.filePath("none.mca"), pdf}, 1, "quarvel-cli report: cannot read " + dir.filePath("none.mca")},
        {{file, pdf, "--curve", "N7"}, 1,
         "quarvel-cli report: " + file + " has no curve titled 'N7'"},
        {{file, dir.filePath("missing/r.pdf")}, 1,
         "quarvel-cli report: cannot write " + dir.filePath("missing/r.pdf")},
    };
    // Status 2 marks a wrong command line. Status 1 marks an unreadable input, a missing curve or
    // an output that cannot be written. No case may leave r.pdf behind.
    for (const Case& c : cases) {
        const ProcessRun r = run(QStringLiteral(QUARVEL_CLI), QStringList{"report"} + c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        // Qt may warn about the session first; the message is the program's line.
        EXPECT_TRUE(r.err.contains(c.message))
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// quarvel-cli starts on QtCore alone; only the report writer loads QtGui.
TEST(ReportCliLinks, OnlyTheReportWriterLoadsQtGui)
{
    // readelf -d lists the shared libraries that the binary needs at load time.
    const ProcessRun cli = run(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(QUARVEL_CLI)});
    ASSERT_EQ(cli.status, 0);
    EXPECT_TRUE(cli.out.contains(QStringLiteral("libQt6Core")));
    EXPECT_FALSE(cli.out.contains(QStringLiteral("libQt6Gui")));
    // The report writer is looked for next to quarvel-cli, in the same directory.
    const QString writer = QFileInfo(QStringLiteral(QUARVEL_CLI)).dir().filePath("quarvel-report");
    const ProcessRun report = run(QStringLiteral("readelf"), {QStringLiteral("-d"), writer});
    ASSERT_EQ(report.status, 0) << writer.toStdString();
    EXPECT_TRUE(report.out.contains(QStringLiteral("libQt6Gui")));
}

} // namespace
} // namespace quarvel
