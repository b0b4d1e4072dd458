// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include "detector/record_sorter.h"
#include "detector/sim_sources.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/spectrum_open.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace quarvel {
namespace {

// The simulated brass sample, 1024 channels, channel 1 at 0 keV and 1024 at
// 64 keV, once in energy representation (brass.mca) and once in channels
// (channels.mca). Curve N1 holds it; curve N2 is empty.
struct PeaksCli : ::testing::Test {
    // Removed with the fixture at the end of each test, together with the two files written into
    // it.
    QTemporaryDir dir;
    QString energyFile;
    QString channelFile;

    // Writes the same simulated spectrum to NAME in dir and returns its path; calAsE alone decides
    // whether the file is in energy or in channel representation.
    QString save(const QString& name, bool calAsE)
    {
        ScriptedPrompts prompts;
        Settings settings;
        // Channel 1 at 0 keV and channel 1024 at 64 keV make one channel 64/1023 keV wide, about
        // 0.0626 keV.
        EnergyCalibration calibration{1.0, 1024.0, 0.0, 64.0, calAsE};
        CurveStore store(prompts, settings, calibration);
        store.chanNum = 1024;
        // Two curves are made so that N2 exists; only curve index 0 is filled below.
        store.CreateNewSpectrum(QLatin1Char('N'));
        store.CreateNewSpectrum(QLatin1Char('N'));
        const SourceSampler sampler(SimSource::Brass);
        // The fixed seed makes the 100,000 sampled amplitudes, and so every expected peak, the
        // same on each run.
        SimRandom random(11);
        std::vector<double> counts(1024, 0.0);
        // Each sample adds one count to the channel that ChannelOfAmplitude picks for 1024
        // channels; the vector index relies on that channel lying in 0 to 1023.
        for (int k = 0; k < 100000; ++k)
            counts[static_cast<std::size_t>(ChannelOfAmplitude(sampler.amplitude(random), 1024))] +=
                1.0;
        for (int i = 0; i < 1024; ++i)
            store.setY(0, i, counts[static_cast<std::size_t>(i)]);
        const QString path = dir.filePath(name);
        // An empty error string means the save succeeded; a failure is recorded, but the path is
        // still returned.
        EXPECT_TRUE(
            saveSpectrumFile(path, documentFromStore(store, calibration, settings, {})).isEmpty());
        return path;
    }

    void SetUp() override
    {
        // The C locale makes number formatting and parsing the same on every machine that runs the
        // tests.
        QLocale::setDefault(QLocale::c());
        energyFile = save(QStringLiteral("brass.mca"), true);
        channelFile = save(QStringLiteral("channels.mca"), false);
    }
};

// Parses standard output as one JSON object; output that is not valid JSON gives an empty object,
// so the checks that follow fail instead of crashing.
QJsonObject json(const CliResult& r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

TEST_F(PeaksCli, IdentifyNamesCopperAndZincWithTheirLines)
{
    const CliResult r = runCli({QStringLiteral("identify"), energyFile, QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = json(r);
    std::set<QString> symbols;
    // Every reported element needs a score in (0, 1] and at least one line, with Kα first and a
    // positive energy, area and area error.
    for (const QJsonValue& v : o[QStringLiteral("elements")].toArray()) {
        const QJsonObject e = v.toObject();
        symbols.insert(e[QStringLiteral("symbol")].toString());
        EXPECT_GT(e[QStringLiteral("score")].toDouble(), 0.0);
        EXPECT_LE(e[QStringLiteral("score")].toDouble(), 1.0);
        const QJsonArray lines = e[QStringLiteral("lines")].toArray();
        ASSERT_FALSE(lines.isEmpty());
        const QJsonObject first = lines[0].toObject();
        EXPECT_EQ(first[QStringLiteral("line")].toString(), QStringLiteral("Kα"));
        for (const char* key : {"energy", "area", "areaError"})
            EXPECT_GT(first[QString::fromLatin1(key)].toDouble(), 0.0) << key;
        // Only copper is pinned to its atomic number and to a Kα energy within 1 eV of 8.044 keV.
        if (e[QStringLiteral("symbol")].toString() == QStringLiteral("Cu")) {
            EXPECT_EQ(e[QStringLiteral("Z")].toInt(), 29);
            EXPECT_NEAR(first[QStringLiteral("energy")].toDouble(), 8.044, 0.001);
        }
    }
    // The set must be exactly Cu and Zn, so an extra element fails this check and so does a
    // missing one.
    EXPECT_EQ(symbols, (std::set<QString>{QStringLiteral("Cu"), QStringLiteral("Zn")}));
    EXPECT_TRUE(o[QStringLiteral("unexplained")].isArray());

    // Without --json the same command prints a line for each element, with its name and atomic
    // number ahead of the score.
    const CliResult text = runCli({QStringLiteral("identify"), energyFile});
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Cu (Copper, Z 29), score ")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Zn (Zinc, Z 30), score ")));
}

TEST_F(PeaksCli, PeaksListsEveryValueInKeVOrInChannels)
{
    // One row per file: the energy file reports positions in keV and attaches element lines; the
    // channel file reports channel numbers and, having no energies, no lines.
    struct Case {
        const QString* file;
        double copperKAlpha; // keV, or the channel number: 8.044 keV·1023/64 + 1
        double tolerance;
        bool lines;
    } cases[] = {{&energyFile, 8.044, 0.01, true}, {&channelFile, 129.58, 0.3, false}};
    for (const Case& c : cases) {
        const CliResult r = runCli({QStringLiteral("peaks"), *c.file, QStringLiteral("--curve"),
                                    QStringLiteral("N1"), QStringLiteral("--json")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject o = json(r);
        const QJsonArray peaks = o[QStringLiteral("peaks")].toArray();
        // When fewer than four peaks are found, the whole output is printed to show why.
        ASSERT_GE(peaks.size(), 4) << r.out.toStdString();
        // The peak with the largest area is taken as Cu Kα. The search starts from an empty object
        // whose area reads 0, so the first peak with a positive area replaces it, and so does each
        // larger one after it.
        const QJsonObject biggest = [&] {
            QJsonObject b;
            for (const QJsonValue& v : peaks)
                if (v.toObject()[QStringLiteral("area")].toDouble() >
                    b[QStringLiteral("area")].toDouble())
                    b = v.toObject();
            return b;
        }();
        EXPECT_NEAR(biggest[QStringLiteral("position")].toDouble(), c.copperKAlpha, c.tolerance);
        for (const char* key :
             {"positionError", "fwhm", "area", "areaError", "background", "significance"})
            EXPECT_GT(biggest[QString::fromLatin1(key)].toDouble(), 0.0) << key;
        const QJsonArray lines = biggest[QStringLiteral("lines")].toArray();
        // The lines array must be non-empty exactly when the row expects lines.
        EXPECT_EQ(!lines.isEmpty(), c.lines);
        if (c.lines) {
            const QJsonObject line = lines[0].toObject();
            EXPECT_EQ(line[QStringLiteral("element")].toString(), QStringLiteral("Cu"));
            EXPECT_EQ(line[QStringLiteral("line")].toString(), QStringLiteral("Kα"));
            EXPECT_NEAR(line[QStringLiteral("energy")].toDouble(), 8.044, 0.001);
        }
        EXPECT_TRUE(o[QStringLiteral("unexplained")].isArray());
    }
}

TEST_F(PeaksCli, RefusesWhatItCannotDo)
{
    // Status 1 is for input the command cannot use: no energies, an unknown curve or an unreadable
    // file. Status 2 is for a wrong command line, such as a missing FILE or an option that
    // identify does not take.
    struct Case {
        QStringList args;
        int status;
        QString message;
    } cases[] = {
        {{QStringLiteral("identify"), channelFile},
         1,
         QStringLiteral("not in energy representation")},
        {{QStringLiteral("peaks"), energyFile, QStringLiteral("--curve"), QStringLiteral("X9")},
         1,
         QStringLiteral("has no curve titled 'X9'")},
        {{QStringLiteral("identify"), dir.filePath(QStringLiteral("missing.mca"))},
         1,
         QStringLiteral("cannot read")},
        {{QStringLiteral("peaks")}, 2, QStringLiteral("FILE is required")},
        {{QStringLiteral("identify"), energyFile, QStringLiteral("--significance"),
          QStringLiteral("3")},
         2,
         QStringLiteral("Unknown option")},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // A refused command prints nothing on standard output.
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Each of these values gets status 2 and the same range message: values outside 0.5 to 100,
    // infinities, NaN, a word and the empty string. 1e308 is finite but far above the limit.
    for (const char* bad : {"nan", "inf", "-inf", "0", "0.4", "101", "1e308", "three", ""}) {
        const CliResult r = runCli({QStringLiteral("peaks"), energyFile,
                                    QStringLiteral("--significance"), QString::fromLatin1(bad)});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.err.contains(QStringLiteral("--significance is a number from 0.5 to 100")))
            << bad << ": " << r.err.toStdString();
    }
}

TEST_F(PeaksCli, AHigherSignificanceFindsNoMorePeaks)
{
    // Runs peaks at one significance and returns how many peaks the JSON lists; a failed run gives
    // an empty object and so a count of 0.
    const auto count = [&](const char* s) {
        const CliResult r =
            runCli({QStringLiteral("peaks"), energyFile, QStringLiteral("--significance"),
                    QString::fromLatin1(s), QStringLiteral("--json")});
        EXPECT_EQ(r.status, 0);
        return json(r)[QStringLiteral("peaks")].toArray().size();
    };
    // Raising the threshold may only drop peaks, and even at 20 the strongest peak must remain.
    EXPECT_GE(count("2"), count("3"));
    EXPECT_GE(count("3"), count("20"));
    EXPECT_GE(count("20"), 1);
}

TEST_F(PeaksCli, HelpDescribesBothCommands)
{
    // --help after a command must exit with status 0 and print usage text that starts with that
    // command's name.
    for (const char* command : {"peaks", "identify"}) {
        const CliResult r = runCli({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(
            r.out.startsWith(QStringLiteral("Usage: quarvel-cli ") + QString::fromLatin1(command)));
    }
    // The top-level help must mention the identify command.
    EXPECT_TRUE(runCli({QStringLiteral("--help")}).out.contains(QStringLiteral("identify")));
}

} // namespace
} // namespace quarvel
