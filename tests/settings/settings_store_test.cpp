// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/mca_init.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarvel {
namespace {

// German uses a decimal comma and the C locale a decimal point, so the two locales write fractions
// differently.
const QLocale DecimalComma(QLocale::German, QLocale::Germany);
const QLocale DecimalPoint = QLocale::c();

// Values that differ from every default, so that a test sees which were read.
struct Loaded {
    Settings s;
    int chanNum = 0;
    EnergyCalibration cal;
};

// A fraction such as 1/3 and values like Ymax need all 15 significant digits to read back within
// expectClose.
Loaded unlikely()
{
    Loaded v;
    v.s.WindowState = 1;
    v.s.Top = -7;
    v.s.Left = 1200;
    v.s.Width = 640;
    v.s.Height = 333;
    v.s.DirectStart = false;
    v.s.EfficiencyCorr = true;
    v.s.TFull_Default = 42;
    v.s.Auto = true;
    v.s.Period_Auto = 77;
    v.s.N_auto = 9;
    v.s.Grid = true;
    v.s.Stairs = true;
    v.s.RedrawInterval = 0;
    v.s.MaxFitT = 11;
    v.s.ShowPreview = true;
    v.s.PreviewInterval = 3;
    v.s.ShowGauss = false;
    v.s.SaveGauss = true;
    v.s.FitMethod = FitAlgorithm::LeastSquares;
    v.s.Xmin = 1.25;
    v.s.Xmax = 2047.5;
    v.s.Ymin = 1;
    v.s.Ymax = 123456.789012345;
    v.s.log = true;
    v.s.NoiseCalibrated = true;
    v.s.Sigma = 0.123456789012345;
    v.s.Fano = 0.0987;
    v.chanNum = 2048;
    v.cal = {100.5, 1800.25, 1.0 / 3.0, 5.895, false}; // a rising line: no other is taken
    return v;
}

Loaded loadBoth(const IniDocument& ini, const QLocale& locale)
{
    // Starting from values unlike the defaults shows any key a loader leaves untouched. The
    // session part is read before the dialog part.
    Loaded v = unlikely();
    LoadSession(ini, v.s, v.chanNum, v.cal, locale);
    LoadDialogSettings(ini, v.s, v.chanNum);
    return v;
}

// The files carry 15 significant digits.
void expectClose(double a, double b)
{
    // A relative tolerance of 1e-14, never below an absolute 1e-14 near zero. For Ymax =
    // 123456.789012345 that allows about 1.2e-9.
    EXPECT_NEAR(a, b, 1e-14 * std::max(1.0, std::abs(b)));
}

void expectSame(const Loaded& a, const Loaded& b)
{
    const Settings &x = a.s, &y = b.s;
    EXPECT_EQ(x.WindowState, y.WindowState);
    EXPECT_EQ(x.Top, y.Top);
    EXPECT_EQ(x.Left, y.Left);
    EXPECT_EQ(x.Width, y.Width);
    EXPECT_EQ(x.Height, y.Height);
    EXPECT_EQ(x.DirectStart, y.DirectStart);
    EXPECT_EQ(x.EfficiencyCorr, y.EfficiencyCorr);
    EXPECT_EQ(x.TFull_Default, y.TFull_Default);
    EXPECT_EQ(x.Auto, y.Auto);
    EXPECT_EQ(x.Period_Auto, y.Period_Auto);
    EXPECT_EQ(x.N_auto, y.N_auto);
    EXPECT_EQ(x.Grid, y.Grid);
    EXPECT_EQ(x.Stairs, y.Stairs);
    EXPECT_EQ(x.RedrawInterval, y.RedrawInterval);
    EXPECT_EQ(x.MaxFitT, y.MaxFitT);
    EXPECT_EQ(x.ShowPreview, y.ShowPreview);
    EXPECT_EQ(x.PreviewInterval, y.PreviewInterval);
    EXPECT_EQ(x.ShowGauss, y.ShowGauss);
    EXPECT_EQ(x.SaveGauss, y.SaveGauss);
    EXPECT_EQ(x.FitMethod, y.FitMethod);
    expectClose(x.Xmin, y.Xmin);
    expectClose(x.Xmax, y.Xmax);
    expectClose(x.Ymin, y.Ymin);
    expectClose(x.Ymax, y.Ymax);
    EXPECT_EQ(x.log, y.log);
    EXPECT_EQ(x.NoiseCalibrated, y.NoiseCalibrated);
    expectClose(x.Sigma, y.Sigma);
    expectClose(x.Fano, y.Fano);
    EXPECT_EQ(a.chanNum, b.chanNum);
    expectClose(a.cal.n1, b.cal.n1);
    expectClose(a.cal.n2, b.cal.n2);
    expectClose(a.cal.E1, b.cal.E1);
    expectClose(a.cal.E2, b.cal.E2);
    EXPECT_EQ(a.cal.calAsE, b.cal.calAsE);
}

Loaded defaults()
{
    // The default-constructed members are the expected defaults; only the channel count needs
    // setting, to the 1024 the loaders fall back to.
    Loaded d;
    d.chanNum = 1024;
    return d;
}

TEST(SettingsStore, NoFilesGiveTheDefaults)
{
    QTemporaryDir dir;
    const SettingsStore files(dir.path() + u'/');
    Loaded v = unlikely();
    // Neither file exists in the new temporary folder.
    files.LoadSession(files.lastSessionPath(), v.s, v.chanNum, v.cal);
    files.LoadDialogSettings(files.lastSessionPath(), v.s, v.chanNum);

    EXPECT_EQ(v.s.WindowState, 2);
    EXPECT_EQ(v.chanNum, 1024);
    // The default calibration puts channel 1 at 0 keV and channel 1024 at 64 keV.
    EXPECT_DOUBLE_EQ(v.cal.energyOf(1), 0.0);
    EXPECT_DOUBLE_EQ(v.cal.energyOf(1024), 64.0);
    EXPECT_TRUE(v.cal.calAsE);
    EXPECT_EQ(v.s.Xmin, 0.0);
    EXPECT_EQ(v.s.Xmax, 64.0);
    EXPECT_EQ(v.s.Ymin, 0.0);
    EXPECT_EQ(v.s.Ymax, 1000.0);
    EXPECT_EQ(v.s.TFull_Default, 300);
    EXPECT_EQ(v.s.RedrawInterval, 1);
    EXPECT_TRUE(v.s.DirectStart);
    expectSame(v, defaults());
}

TEST(SettingsStore, SavedKeysReadBackUnderTheirLocale)
{
    // Each locale writes, parses and reads back under itself.
    for (const QLocale& locale : {DecimalComma, DecimalPoint}) {
        SCOPED_TRACE(locale.name().toStdString());
        const Loaded saved = unlikely();
        // Writing starts from an empty document, so every line in the text comes from
        // WriteSettings.
        const IniDocument ini = IniDocument::parse(
            WriteSettings({}, saved.s, saved.chanNum, saved.cal, locale).serialize());
        expectSame(loadBoth(ini, locale), saved);
    }
}

TEST(SettingsStore, FileIsWrittenInTheDocumentedOrder)
{
    Loaded v = defaults();
    // The decimal comma shows in Sigma=0,25 and Fano=0,113; whole numbers look the same in both
    // locales.
    const QByteArray text = WriteSettings({}, v.s, v.chanNum, v.cal, DecimalComma).serialize();
    EXPECT_EQ(text, QByteArray("[Position]\nWindowState=2\nTop=100\nLeft=100\nWidth=941\n"
                               "Height=460\n[Measurement]\nDirectStart=1\nEfficiencyCorr=0\n"
                               "TFull_Default=300\nAuto=0\nPeriod_Auto=600\nN_auto=1\n"
                               "[MCA]\nmcaChanNum=1024\n[Graph]\nGrid=0\nStairs=0\n"
                               "RedrawInterval=1\n[Fit]\nMaxFitT=5\nShowPreview=0\n"
                               "PreviewInterval=10\nShowGauss=1\nSaveGauss=0\nFitMethod=0\n"
                               "[Calibration]\nn1=1\nn2=1024\nE1=0\nE2=64\nCalAsE=1\n"
                               "[Axes]\nXmin=0\nXmax=64\nYmin=0\nYmax=1000\nlog=0\n"
                               "[Noise]\nNoiseCalibrated=0\nSigma=0,25\nFano=0,113\n"));
}

TEST(SettingsStore, DecimalCommaFileUnderDecimalPointLocaleFallsBackPerValue)
{
    Loaded saved = unlikely();
    // The energy representation makes the fallback for Xmax 64 rather than the channel count.
    saved.cal.calAsE = true;
    const IniDocument ini = IniDocument::parse(
        WriteSettings({}, saved.s, saved.chanNum, saved.cal, DecimalComma).serialize());
    // Every value written with a comma fails under the point locale and takes its own default. The
    // other keys are still read, including whole numbers such as TFull_Default and the channel
    // count.
    const Loaded v = loadBoth(ini, DecimalPoint);
    EXPECT_DOUBLE_EQ(v.s.Sigma, 0.25);
    EXPECT_DOUBLE_EQ(v.s.Fano, 0.113);
    EXPECT_DOUBLE_EQ(v.cal.n1, 1.0);
    EXPECT_DOUBLE_EQ(v.cal.n2, 2048.0); // the channel count just read
    EXPECT_DOUBLE_EQ(v.s.Xmin, 0.0);
    EXPECT_DOUBLE_EQ(v.s.Xmax, 64.0);
    EXPECT_DOUBLE_EQ(v.s.Ymax, 1000.0);
    // Values without a fraction read the same under both.
    EXPECT_DOUBLE_EQ(v.s.Ymin, 1.0);
    EXPECT_EQ(v.s.TFull_Default, 42);
    EXPECT_EQ(v.chanNum, 2048);
}

TEST(SettingsStore, GroupSeparatorIsNoDecimalPoint)
{
    // Under a decimal-comma locale "0.113" must not read as 113.
    const IniDocument ini = IniDocument::parse("[Noise]\nFano=0.113\nSigma=1.000\n");
    const Loaded v = loadBoth(ini, DecimalComma);
    EXPECT_DOUBLE_EQ(v.s.Fano, 0.113);
    EXPECT_DOUBLE_EQ(v.s.Sigma, 0.25);
}

TEST(SettingsStore, FanoMissingWithSigmaPresent)
{
    // A missing key takes its default without affecting its neighbours.
    const IniDocument ini = IniDocument::parse("[Noise]\nNoiseCalibrated=1\nSigma=0.4\n");
    const Loaded v = loadBoth(ini, DecimalPoint);
    EXPECT_DOUBLE_EQ(v.s.Sigma, 0.4);
    EXPECT_DOUBLE_EQ(v.s.Fano, 0.113);
    EXPECT_TRUE(v.s.NoiseCalibrated);
}

TEST(SettingsStore, DefaultsThatFollowOtherValues)
{
    // n2 follows the channel count just read; Xmax the representation.
    Loaded v = loadBoth(IniDocument::parse("[MCA]\nmcaChanNum=4096\n[Calibration]\nCalAsE=0\n"),
                        DecimalPoint);
    EXPECT_DOUBLE_EQ(v.cal.n2, 4096.0);
    EXPECT_DOUBLE_EQ(v.s.Xmax, 4096.0);
    // Without CalAsE the default energy representation holds, so Xmax falls back to 64 while n2
    // still follows 256.
    v = loadBoth(IniDocument::parse("[MCA]\nmcaChanNum=256\n"), DecimalPoint);
    EXPECT_DOUBLE_EQ(v.cal.n2, 256.0);
    EXPECT_DOUBLE_EQ(v.s.Xmax, 64.0);
}

// check receives the values loaded from file and asserts on the fields that file spoiled.
struct BadValueCase {
    const char* name;
    QByteArray file;
    std::function<void(const Loaded&)> check;
};

class SettingsBadValues : public testing::TestWithParam<BadValueCase> {};

TEST_P(SettingsBadValues, TakeTheirDefaults)
{
    GetParam().check(loadBoth(IniDocument::parse(GetParam().file), DecimalPoint));
}

// Each case writes bad values and checks that only those keys fall back to defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadValues,
    testing::Values(
        BadValueCase{"NotIntegers",
                     "[Measurement]\nTFull_Default=12abc\nN_auto=1.5\n[Fit]\nMaxFitT=\n",
                     [](const Loaded& v) {
                         // "12abc", "1.5" and an empty value are all rejected as integers.
                         EXPECT_EQ(v.s.TFull_Default, 300);
                         EXPECT_EQ(v.s.N_auto, 1);
                         EXPECT_EQ(v.s.MaxFitT, 5);
                     }},
        BadValueCase{"IntegerOverflow", "[Measurement]\nPeriod_Auto=99999999999\n",
                     [](const Loaded& v) { EXPECT_EQ(v.s.Period_Auto, 600); }},
        BadValueCase{"BooleanWords", "[Measurement]\nDirectStart=false\nAuto=7\n",
                     [](const Loaded& v) {
                         // The word "false" is no integer, so DirectStart keeps its default of
                         // true.
                         EXPECT_TRUE(v.s.DirectStart);
                         EXPECT_TRUE(v.s.Auto); // any non-zero integer is true
                     }},
        BadValueCase{"ChannelCountsNoHistogramCanHave", "[MCA]\nmcaChanNum=0\n",
                     [](const Loaded& v) { EXPECT_EQ(v.chanNum, 1024); }},
        BadValueCase{"HugeChannelCount", "[MCA]\nmcaChanNum=2000000000\n",
                     [](const Loaded& v) { EXPECT_EQ(v.chanNum, 1024); }},
        BadValueCase{"UnknownWindowState", "[Position]\nWindowState=5\nWidth=-3\nHeight=0\n",
                     [](const Loaded& v) {
                         // Both a state outside the known ones and sizes that are not positive
                         // fall back.
                         EXPECT_EQ(v.s.WindowState, 2);
                         EXPECT_EQ(v.s.Width, Settings{}.Width);
                         EXPECT_EQ(v.s.Height, Settings{}.Height);
                     }},
        BadValueCase{"NotFinite", "[Noise]\nSigma=nan\nFano=inf\n[Calibration]\nE2=1e999\n",
                     [](const Loaded& v) {
                         // nan, inf and 1e999, which overflows to infinity, are all rejected.
                         EXPECT_DOUBLE_EQ(v.s.Sigma, 0.25);
                         EXPECT_DOUBLE_EQ(v.s.Fano, 0.113);
                         EXPECT_DOUBLE_EQ(v.cal.E2, 64.0);
                     }},
        BadValueCase{"CalibrationOnOneChannel", "[Calibration]\nn1=500\nn2=500\nE1=1\nE2=9\n",
                     [](const Loaded& v) {
                         // A calibration with n1 equal to n2 would divide by zero for the slope,
                         // so both channel points fall back together.
                         EXPECT_DOUBLE_EQ(v.cal.n1, 1.0);
                         EXPECT_DOUBLE_EQ(v.cal.n2, 1024.0);
                         EXPECT_TRUE(std::isfinite(v.cal.slope()));
                     }},
        BadValueCase{"EnergiesBeyondTheCalibrationLine", "[Calibration]\nE1=-1e308\nE2=1e308\n",
                     [](const Loaded& v) {
                         // The energy span from -1e308 to 1e308 is 2e308, which overflows a
                         // double, so both energies are replaced.
                         EXPECT_DOUBLE_EQ(v.cal.E1, 0.0);
                         EXPECT_DOUBLE_EQ(v.cal.E2, 64.0);
                     }},
        BadValueCase{"AxisRangeTooNarrowToWrite",
                     "[Axes]\nXmin=1\nXmax=1.0000000000000002\nYmin=-1e308\nYmax=1e308\n",
                     [](const Loaded& v) {
                         // 1 and 1.0000000000000002 differ only in the 17th digit and would both
                         // be written as 1. The Y span overflows as the energies did above.
                         EXPECT_DOUBLE_EQ(v.s.Xmax, 64.0);
                         EXPECT_DOUBLE_EQ(v.s.Ymax, 1000.0);
                     }},
        BadValueCase{"EmptyAxisRanges", "[Axes]\nXmin=10\nXmax=10\nYmin=5\nYmax=-5\n",
                     [](const Loaded& v) {
                         // An empty X range and a reversed Y range each fall back as a pair.
                         EXPECT_DOUBLE_EQ(v.s.Xmin, 0.0);
                         EXPECT_DOUBLE_EQ(v.s.Xmax, 64.0);
                         EXPECT_DOUBLE_EQ(v.s.Ymin, 0.0);
                         EXPECT_DOUBLE_EQ(v.s.Ymax, 1000.0);
                     }}),
    [](const testing::TestParamInfo<BadValueCase>& info) { return info.param.name; });

TEST(SettingsStore, ChannelChoices)
{
    // Channel choices 0 to 4 are 256, 512, 1024, 2048 and 4096. For 1000, log2 is about 9.97,
    // nearer 10 (1024) than 9 (512). Counts outside the choices clamp to the first or last item.
    EXPECT_EQ(channelIndexOf(4096), 4);
    EXPECT_EQ(channelIndexOf(256), 0);
    EXPECT_EQ(channelIndexOf(1000), 2);  // nearest on a log scale
    EXPECT_EQ(channelIndexOf(100), 0);   // below every choice
    EXPECT_EQ(channelIndexOf(65536), 4); // above every choice
    EXPECT_EQ(channelCountOf(0), 256);
    EXPECT_EQ(channelCountOf(4), 4096);
}

TEST(SettingsStore, SaveKeepsLinesItDoesNotOwnAndFailsQuietly)
{
    QTemporaryDir dir;
    const SettingsStore files(dir.path() + u'/', DecimalPoint);
    const QString path = files.defaultsPath();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The handwritten comment, the key spelled "GRID" and the unknown Colour key test what a
        // save keeps.
        f.write("; written by hand\n[Graph]\nGRID=1\nColour=red\n");
    }
    const Loaded v = unlikely();
    ASSERT_TRUE(files.SaveSettings(path, v.s, v.chanNum, v.cal));
    const IniDocument back = IniDocument::readFile(path);
    EXPECT_EQ(back.value(u"Graph", u"Colour"), QStringLiteral("red"));
    expectSame(loadBoth(back, DecimalPoint), v);
    // "GRID=1" is rewritten in place as "Grid=1", under the handwritten comment.
    EXPECT_TRUE(back.serialize().startsWith("; written by hand\n[Graph]\nGrid=1\n"));

    // A missing folder makes the save return false instead of creating it.
    EXPECT_FALSE(
        files.SaveSettings(dir.filePath(QStringLiteral("gone/x.defaults")), v.s, v.chanNum, v.cal));
}

TEST(SettingsFolder, BelowTheConfigurationFolder)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("cfg"));
    // Creates the folder "Quarvel" under the given configuration folder; the path returned ends
    // with a slash.
    const QString folder = SettingsStore::FindSettingsFolder(config);
    EXPECT_EQ(folder, config + QStringLiteral("/Quarvel/"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A second call finds the existing folder and returns the same path.
    EXPECT_EQ(SettingsStore::FindSettingsFolder(config), folder); // found the second time

    const SettingsStore files(folder);
    EXPECT_EQ(files.lastSessionPath(), folder + QStringLiteral("quarvel.lastsession"));
    EXPECT_EQ(files.defaultsPath(), folder + QStringLiteral("quarvel.defaults"));
}

TEST(SettingsFolder, FromTheEnvironment)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // With no argument the configuration folder comes from XDG_CONFIG_HOME. The old value is put
    // back at once so later tests see the usual environment.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString folder = SettingsStore::FindSettingsFolder();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/Quarvel/"));
}

TEST(SettingsFolder, SubfolderThatCannotBeMadeFallsBackToTheConfigurationFolder)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("Quarvel")));
    // A plain file with the subfolder's name stops the folder from being made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
    blocker.close();
    EXPECT_EQ(SettingsStore::FindSettingsFolder(dir.path()), dir.path() + u'/');
    // With an empty configuration folder the result is an empty string.
    EXPECT_EQ(SettingsStore::FindSettingsFolder(QString()), QString());
}

} // namespace
} // namespace quarvel
