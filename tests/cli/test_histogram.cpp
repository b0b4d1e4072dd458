// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include "base/clock.h"
#include "detector/acquisition.h"
#include "detector/simulator_driver.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

// Prepends the "histogram" command to the arguments.
CliResult histogram(const QStringList& args)
{
    return runCli(QStringList{QStringLiteral("histogram")} + args);
}

// Returns an empty path if the file cannot be opened or is written short, which the callers assert
// against.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// A record is a status byte, then each amplitude as two bytes, low byte first, then "UU". For
// example, -1 becomes 0xFF 0xFF.
QByteArray spectrumRecord(std::initializer_list<int> amplitudes, char status = '!')
{
    QByteArray r(1, status);
    for (int a : amplitudes) {
        r.append(static_cast<char>(a & 0xFF));
        r.append(static_cast<char>((a >> 8) & 0xFF));
    }
    return r + "UU";
}

// Slot value of a dead-time report of d * 35 + 200 us.
constexpr int deadTimeReport(int d)
{
    // The low byte carries d and the high byte is 0xAA. For d = 16 the report stands for 16·35 +
    // 200 = 760 us.
    return d | 0xAA00;
}

// Channel number (1-based) -> count, from the text output.
std::vector<qint64> parseLines(const QString& out, int channels)
{
    std::vector<qint64> counts;
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = lines[i].split('\t');
        if (f.size() != 2 || f[0].toInt() != i + 1)
            return {};
        bool ok = false;
        counts.push_back(f[1].toLongLong(&ok));
        if (!ok)
            return {};
    }
    return static_cast<int>(counts.size()) == channels ? counts : std::vector<qint64>{};
}

TEST(Histogram, HandMadeStream)
{
    // A fragment, a record, two empty records, a record of 12 bytes, then a
    // record whose status byte reports low voltage, then a record cut off.
    const QByteArray lowLast =
        QByteArray("\x07\x07UU") + spectrumRecord({31, 32, 32767, -1, deadTimeReport(16)}) +
        "UUUU" + QByteArray(12, 0x01) + "UU" + spectrumRecord({64, 64, 64, 64, 64}, '?') + "!\x01";
    // Here the low-voltage record comes first, so lowVoltage is false: only the status of the last
    // record counts.
    const QByteArray lowFirst =
        spectrumRecord({100, 100, 100, 100, 100}, '?') + spectrumRecord({100, 100, 100, 100, 100});
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* json;
    } cases[] = {
        {"low voltage last", lowLast,
         R"({"channels":1024,"records":2,"emptyRecords":2,"droppedRecords":2,"events":10,)"
         R"("deadTimeUs":2560,"lowVoltage":true})"},
        {"low voltage before the last record", lowFirst,
         R"({"channels":1024,"records":2,"emptyRecords":0,"droppedRecords":0,"events":10,)"
         R"("deadTimeUs":2000,"lowVoltage":false})"},
        {"empty file", QByteArray(),
         R"({"channels":1024,"records":0,"emptyRecords":0,"droppedRecords":0,"events":0,)"
         R"("deadTimeUs":0,"lowVoltage":false})"},
    };
    for (const auto& c : cases) {
        const QString path = writeFile(dir, QString::fromUtf8(c.name), c.bytes);
        ASSERT_FALSE(path.isEmpty());
        const CliResult json = histogram({path, "--channels", "1024", "--json"});
        ASSERT_EQ(json.status, 0) << c.name << json.err.toStdString();
        EXPECT_TRUE(json.err.isEmpty());
        const QJsonObject got = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QJsonObject want = QJsonDocument::fromJson(c.json).object();
        ASSERT_FALSE(want.isEmpty());
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << c.name << ": " << it.key().toStdString();
        // Besides the keys listed in the case, only "counts" may appear.
        EXPECT_EQ(got.size(), want.size() + 1) << "no key beyond these and counts";

        const CliResult text = histogram({path, "--channels", "1024"});
        ASSERT_EQ(text.status, 0);
        const std::vector<qint64> counts = parseLines(text.out, 1024);
        ASSERT_EQ(counts.size(), 1024u) << c.name;
        const QJsonArray jsonCounts = got.value("counts").toArray();
        ASSERT_EQ(jsonCounts.size(), 1024);
        // The JSON counts must match the text output channel for channel.
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(jsonCounts[i].toInteger(), counts[static_cast<std::size_t>(i)]) << i;
    }

    const CliResult text = histogram({dir.filePath("low voltage last"), "--channels", "1024"});
    const std::vector<qint64> counts = parseLines(text.out, 1024);
    ASSERT_EQ(counts.size(), 1024u);
    std::vector<qint64> expected(1024, 0);
    expected[0] = 2;    // amplitudes 31 and -1
    expected[1] = 1;    // 32
    expected[2] = 5;    // 64 from the low-voltage record
    expected[1023] = 1; // 32767
    // A record whose status reports low voltage still adds its amplitudes to the histogram.
    EXPECT_EQ(counts, expected);

    // The same stream in 256 channels: everything small lands in the first.
    const std::vector<qint64> coarse =
        parseLines(histogram({dir.filePath("low voltage last"), "--channels", "256"}).out, 256);
    ASSERT_EQ(coarse.size(), 256u);
    // At 256 channels each channel spans 128 amplitude steps, so 31, 32, -1 and the five 64s make
    // 8 in channel 1, while 32767 still goes to the last channel.
    EXPECT_EQ(coarse[0], 8);
    EXPECT_EQ(coarse[255], 1);
}

TEST(Histogram, SimulatedIronPeakSitsAtItsCalibratedChannel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fe55.bin");
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    // Calls cli::run directly with a program name first, as in argv, and collects output in
    // in-memory streams.
    ASSERT_EQ(cli::run({"quarvel-cli", "simulate", "--seconds", "30", "--seed", "4", "--out", path},
                       o, e),
              0);
    const CliResult r = histogram({path, "--channels", "1024"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<qint64> counts = parseLines(r.out, 1024);
    ASSERT_EQ(counts.size(), 1024u);
    // The channel of the highest count, 1-based like the text output.
    const auto peak = std::max_element(counts.begin(), counts.end()) - counts.begin() + 1;
    const EnergyCalibration defaults;
    // The channel that the default calibration assigns to 5.9 keV, rounded to the nearest whole
    // number.
    const auto kAlphaChannel = std::lround((5.9 - defaults.offset()) / defaults.slope());
    EXPECT_EQ(peak, kAlphaChannel);
    EXPECT_GT(counts[static_cast<std::size_t>(peak - 1)], 1000);
}

// The command and a measurement must give one spectrum for one stream, even
// though the command reads the file in other pieces than the polls read the link.
TEST(Histogram, AgreesWithAMeasurementOfTheSameStream)
{
    constexpr int Seconds = 20;
    // Brass source, rate 3000, seed 9: the same settings the simulate command gets below.
    const SimulatorConfig config{SimSource::Brass, 3000.0, 3, 9};

    ManualClock clock;
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    // 2048 channels, matching the --channels 2048 of the histogram command.
    store.clearAll(2048);
    ASSERT_GE(store.NewMeasuredSpectrum(), 0);
    Acquisition acq{store, clock, settings, calibration};
    SimulatorDriver simulator(clock, config);
    FtHandle handle = 0;
    ASSERT_EQ(simulator.openByDescription(SimulatorDriver::Description, handle), FtOk);
    // StartDetector is sent before Begin, because the recorded stream also starts at
    // StartDetector.
    ASSERT_EQ(SendCommand(simulator, handle, cmd::StartDetector), FtOk);
    ASSERT_TRUE(acq.Begin(simulator, handle));
    // One poll for each simulated second, 20 in all, with the link required to stay up each time.
    for (int s = 0; s < Seconds; ++s) {
        clock.advance(1000);
        ASSERT_FALSE(acq.readAndSort(simulator, handle, false).linkLost);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("brass.bin");
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    ASSERT_EQ(cli::run({"quarvel-cli", "simulate", "--source", "brass", "--rate", "3000", "--seed",
                        "9", "--seconds", QString::number(Seconds), "--out", path},
                       o, e),
              0);
    const std::vector<qint64> counts =
        parseLines(histogram({path, "--channels", "2048"}).out, 2048);
    ASSERT_EQ(counts.size(), 2048u);
    const std::vector<double>& measured = store.curve(store.activeCurve).y;
    for (std::size_t i = 0; i < counts.size(); ++i)
        ASSERT_EQ(static_cast<double>(counts[i]), measured[i]) << "channel " << i + 1;
}

TEST(Histogram, ExitStatuses)
{
    QTemporaryDir dir;
    const QString stream = writeFile(dir, "s.bin", spectrumRecord({100, 100, 100, 100, 100}));
    const QString missing = dir.filePath("missing.bin");
    const QString unreadable = writeFile(dir, "locked.bin", "x");
    // Removes all permissions. Whether the file can still be opened is checked first, because a
    // superuser can read it anyway.
    QFile::setPermissions(unreadable, QFileDevice::Permissions{});
    const bool canReadLocked = QFile(unreadable).open(QIODevice::ReadOnly); // root reads anything
    const struct {
        QStringList args;
        int status;
        const char* err;
    } cases[] = {
        {{stream, "--channels", "512"}, 0, ""},
        {{missing, "--channels", "1024"}, 1, "cannot read"},
        {{dir.path(), "--channels", "1024"}, 1, "directory"},
        {{stream, "--channels", "1000"}, 2, "256, 512, 1024, 2048 or 4096"},
        {{stream, "--channels", "8192"}, 2, "--channels"},
        {{stream, "--channels", "abc"}, 2, "--channels"},
        {{stream}, 2, "--channels N is required"},
        {{"--channels", "1024"}, 2, "FILE is required"},
        {{stream, stream, "--channels", "1024"}, 2, "unexpected argument"},
        {{stream, "--channels", "1024", "--bins", "3"}, 2, "Unknown option"},
        {{missing, "--channels", "100"}, 2, "--channels"}, // the command line is judged first
    };
    for (const auto& c : cases) {
        const CliResult r = histogram(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(r.status, c.status) << name;
        if (c.status == 0) {
            EXPECT_TRUE(r.err.isEmpty()) << name;
        } else {
            // A failed run writes nothing to stdout.
            EXPECT_TRUE(r.out.isEmpty()) << name;
            EXPECT_TRUE(r.err.contains(QLatin1String(c.err)))
                << name << ": " << r.err.toStdString();
        }
    }
    if (!canReadLocked) {
        const CliResult r = histogram({unreadable, "--channels", "1024"});
        EXPECT_EQ(r.status, 1);
        // The error message names the file that could not be read.
        EXPECT_TRUE(r.err.contains(unreadable));
    }

    const CliResult help = histogram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("quarvel-cli histogram FILE --channels N [--json]"));
}

} // namespace
} // namespace quarvel
