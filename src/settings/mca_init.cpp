// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/mca_init.h"

#include "values/calibration.h"
#include "values/settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarvel {

namespace {

// The section names of both settings files; lookups ignore case.
const QString Position = QStringLiteral("Position");
const QString Measurement = QStringLiteral("Measurement");
const QString Mca = QStringLiteral("MCA");
const QString Graph = QStringLiteral("Graph");
const QString Fit = QStringLiteral("Fit");
const QString Calibration = QStringLiteral("Calibration");
const QString Axes = QStringLiteral("Axes");
const QString Noise = QStringLiteral("Noise");

// Used when mcaChanNum is missing, not a number or out of range.
constexpr int DefaultChanNum = 1024;
// Placements beyond this are junk, not a monitor arrangement; the window would
// refuse them anyway.
constexpr int MaxCoordinate = 100000;

// Reads base 10 only. A value outside [min, max] is replaced by the default, not clamped, so
// Width=0 with min 1 gives the default width.
int readInt(const IniDocument& ini, const QString& section, const QString& key, int def,
            int min = std::numeric_limits<int>::min(), int max = std::numeric_limits<int>::max())
{
    const std::optional<QString> text = ini.value(section, key);
    if (!text)
        return def;
    bool ok = false;
    const int v = text->toInt(&ok, 10);
    return ok && v >= min && v <= max ? v : def;
}

// Any nonzero integer is true; words such as "true" do not parse and give the default.
bool readBool(const IniDocument& ini, const QString& section, const QString& key, bool def)
{
    return readInt(ini, section, key, def ? 1 : 0) != 0;
}

// Parsed with the locale given; text that does not parse, NaN and infinity give the default. There
// is no range check here.
double readFloat(const IniDocument& ini, const QString& section, const QString& key, double def,
                 const QLocale& locale)
{
    const std::optional<QString> text = ini.value(section, key);
    if (!text)
        return def;
    bool ok = false;
    const double v = locale.toDouble(*text, &ok);
    return ok && std::isfinite(v) ? v : def;
}

// A locale that writes no group separators and reads none, so that "1.000"
// under a decimal-comma locale is not taken for a thousand.
QLocale strictLocale(QLocale locale)
{
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// Fifteen significant digits in 'g' form, so very large or small values get an exponent. The
// separator comes from the locale, and group separators are left out through strictLocale.
QString floatText(double v, const QLocale& locale)
{
    return locale.toString(v, 'g', 15);
}

// Two values that stay apart, in order, when written with 15 digits and read
// again; closer values make an empty axis range or an infinitely steep
// calibration line.
bool apart(double low, double high)
{
    // The gap must exceed 1e-12 times the larger magnitude. For 1 and 1+1e-13 it does not, and
    // reversed, equal or infinitely wide pairs fail too.
    const double width = high - low;
    return std::isfinite(width) && width > 1e-12 * std::max(std::abs(low), std::abs(high));
}

QString boolText(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The index is clamped to 0..4 first: 0 gives 256, 2 gives 1024 and 4 gives 4096.
int channelCountOf(int index)
{
    return 256 << std::clamp(index, 0, ChannelChoices - 1);
}

// Rounds log2(count/256). For 1500, log2(5.86) is about 2.55, which rounds to 3, or 2048. Counts
// below 256 map to 0 and above 4096 to 4.
int channelIndexOf(int chanNum)
{
    if (chanNum <= 0)
        return 0;
    const double k = std::round(std::log2(chanNum / 256.0));
    return static_cast<int>(std::clamp(k, 0.0, double(ChannelChoices - 1)));
}

// Accepts MinChanNum..MaxChanNum; anything else gives 1024.
int ReadChanNum(const IniDocument& ini)
{
    return readInt(ini, Mca, QStringLiteral("mcaChanNum"), DefaultChanNum, MinChanNum, MaxChanNum);
}

void LoadSession(const IniDocument& ini, Settings& s, int& chanNum, EnergyCalibration& cal,
                 const QLocale& anyLocale)
{
    const QLocale locale = strictLocale(anyLocale);
    // A default-constructed Settings supplies every default, so no earlier value survives a bad
    // entry.
    const Settings d;

    // WindowState must be 0 to 2; placement is bounded by MaxCoordinate, and sizes must be at
    // least 1.
    s.WindowState = readInt(ini, Position, QStringLiteral("WindowState"), d.WindowState, 0, 2);
    s.Top = readInt(ini, Position, QStringLiteral("Top"), d.Top, -MaxCoordinate, MaxCoordinate);
    s.Left = readInt(ini, Position, QStringLiteral("Left"), d.Left, -MaxCoordinate, MaxCoordinate);
    s.Width = readInt(ini, Position, QStringLiteral("Width"), d.Width, 1, MaxCoordinate);
    s.Height = readInt(ini, Position, QStringLiteral("Height"), d.Height, 1, MaxCoordinate);

    // No range check for these three integers.
    s.TFull_Default = readInt(ini, Measurement, QStringLiteral("TFull_Default"), d.TFull_Default);
    s.Period_Auto = readInt(ini, Measurement, QStringLiteral("Period_Auto"), d.Period_Auto);
    s.N_auto = readInt(ini, Measurement, QStringLiteral("N_auto"), d.N_auto);

    // Read before the calibration and axes because the n2 and Xmax defaults depend on it.
    chanNum = ReadChanNum(ini);

    s.RedrawInterval = readInt(ini, Graph, QStringLiteral("RedrawInterval"), d.RedrawInterval);

    // The two channels are ordered before the test, so swapped points are kept. Points too close,
    // such as n1 = n2 = 500, reset both to 1 and chanNum.
    cal.n1 = readFloat(ini, Calibration, QStringLiteral("n1"), 1.0, locale);
    cal.n2 = readFloat(ini, Calibration, QStringLiteral("n2"), chanNum, locale);
    if (!apart(std::min(cal.n1, cal.n2), std::max(cal.n1, cal.n2))) {
        cal.n1 = 1.0;
        cal.n2 = chanNum;
    }
    cal.E1 = readFloat(ini, Calibration, QStringLiteral("E1"), 0.0, locale);
    cal.E2 = readFloat(ini, Calibration, QStringLiteral("E2"), 64.0, locale);
    // When isRisingLine rejects the pair, both energies go back to 0 and 64.
    if (!cal.isRisingLine()) {
        cal.E1 = 0.0;
        cal.E2 = 64.0;
    }
    cal.calAsE = readBool(ini, Calibration, QStringLiteral("CalAsE"), true);

    s.Xmin = readFloat(ini, Axes, QStringLiteral("Xmin"), d.Xmin, locale);
    // The default right edge follows the axis unit: 64 keV when calibrated, otherwise chanNum
    // channels.
    const double xmaxDefault = cal.calAsE ? 64.0 : chanNum;
    s.Xmax = readFloat(ini, Axes, QStringLiteral("Xmax"), xmaxDefault, locale);
    // Tested unordered, so Xmin at or above Xmax resets both ends.
    if (!apart(s.Xmin, s.Xmax)) {
        s.Xmin = d.Xmin;
        s.Xmax = xmaxDefault;
    }
    s.Ymin = readFloat(ini, Axes, QStringLiteral("Ymin"), d.Ymin, locale);
    s.Ymax = readFloat(ini, Axes, QStringLiteral("Ymax"), d.Ymax, locale);
    if (!apart(s.Ymin, s.Ymax)) {
        s.Ymin = d.Ymin;
        s.Ymax = d.Ymax;
    }
    s.log = readBool(ini, Axes, QStringLiteral("log"), d.log);

    // The noise values take any finite number.
    s.NoiseCalibrated = readBool(ini, Noise, QStringLiteral("NoiseCalibrated"), d.NoiseCalibrated);
    s.Sigma = readFloat(ini, Noise, QStringLiteral("Sigma"), d.Sigma, locale);
    s.Fano = readFloat(ini, Noise, QStringLiteral("Fano"), d.Fano, locale);
}

// Reads no floats, so it needs no locale.
void LoadDialogSettings(const IniDocument& ini, Settings& s, int& chanNum)
{
    const Settings d;
    s.DirectStart = readBool(ini, Measurement, QStringLiteral("DirectStart"), d.DirectStart);
    s.EfficiencyCorr =
        readBool(ini, Measurement, QStringLiteral("EfficiencyCorr"), d.EfficiencyCorr);
    s.Auto = readBool(ini, Measurement, QStringLiteral("Auto"), d.Auto);

    chanNum = ReadChanNum(ini);

    s.Grid = readBool(ini, Graph, QStringLiteral("Grid"), d.Grid);
    s.Stairs = readBool(ini, Graph, QStringLiteral("Stairs"), d.Stairs);

    s.MaxFitT = readInt(ini, Fit, QStringLiteral("MaxFitT"), d.MaxFitT);
    s.ShowPreview = readBool(ini, Fit, QStringLiteral("ShowPreview"), d.ShowPreview);
    s.PreviewInterval = readInt(ini, Fit, QStringLiteral("PreviewInterval"), d.PreviewInterval);
    s.ShowGauss = readBool(ini, Fit, QStringLiteral("ShowGauss"), d.ShowGauss);
    s.SaveGauss = readBool(ini, Fit, QStringLiteral("SaveGauss"), d.SaveGauss);
    // Any integer other than LeastSquares's value gives StepSearch.
    const int method = readInt(ini, Fit, QStringLiteral("FitMethod"), int(d.FitMethod));
    s.FitMethod = method == int(FitAlgorithm::LeastSquares) ? FitAlgorithm::LeastSquares
                                                            : FitAlgorithm::StepSearch;
}

// The base document is taken by value and returned, so the caller's copy is unchanged. setValue
// keeps unrelated lines, and when a section is new its keys appear in the order of these calls.
IniDocument WriteSettings(IniDocument ini, const Settings& s, int chanNum,
                          const EnergyCalibration& cal, const QLocale& anyLocale)
{
    const QLocale locale = strictLocale(anyLocale);
    const auto i = [&](const QString& section, const char* key, int v) {
        ini.setValue(section, QString::fromLatin1(key), QString::number(v));
    };
    const auto b = [&](const QString& section, const char* key, bool v) {
        ini.setValue(section, QString::fromLatin1(key), boolText(v));
    };
    const auto f = [&](const QString& section, const char* key, double v) {
        ini.setValue(section, QString::fromLatin1(key), floatText(v, locale));
    };

    i(Position, "WindowState", s.WindowState);
    i(Position, "Top", s.Top);
    i(Position, "Left", s.Left);
    i(Position, "Width", s.Width);
    i(Position, "Height", s.Height);

    b(Measurement, "DirectStart", s.DirectStart);
    b(Measurement, "EfficiencyCorr", s.EfficiencyCorr);
    i(Measurement, "TFull_Default", s.TFull_Default);
    b(Measurement, "Auto", s.Auto);
    i(Measurement, "Period_Auto", s.Period_Auto);
    i(Measurement, "N_auto", s.N_auto);

    // Written as given; ReadChanNum rejects a count outside MinChanNum..MaxChanNum when it is read
    // back.
    i(Mca, "mcaChanNum", chanNum);

    b(Graph, "Grid", s.Grid);
    b(Graph, "Stairs", s.Stairs);
    i(Graph, "RedrawInterval", s.RedrawInterval);

    i(Fit, "MaxFitT", s.MaxFitT);
    b(Fit, "ShowPreview", s.ShowPreview);
    i(Fit, "PreviewInterval", s.PreviewInterval);
    b(Fit, "ShowGauss", s.ShowGauss);
    b(Fit, "SaveGauss", s.SaveGauss);
    i(Fit, "FitMethod", int(s.FitMethod));

    f(Calibration, "n1", cal.n1);
    f(Calibration, "n2", cal.n2);
    f(Calibration, "E1", cal.E1);
    f(Calibration, "E2", cal.E2);
    b(Calibration, "CalAsE", cal.calAsE);

    f(Axes, "Xmin", s.Xmin);
    f(Axes, "Xmax", s.Xmax);
    f(Axes, "Ymin", s.Ymin);
    f(Axes, "Ymax", s.Ymax);
    b(Axes, "log", s.log);

    b(Noise, "NoiseCalibrated", s.NoiseCalibrated);
    f(Noise, "Sigma", s.Sigma);
    f(Noise, "Fano", s.Fano);
    return ini;
}

SettingsStore::SettingsStore(QString folder, QLocale locale)
    : folder_(std::move(folder)), locale_(std::move(locale))
{
}

QString SettingsStore::FindSettingsFolder()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid and is to be ignored.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        const QString home = QDir::homePath();
        // With no home folder either, configHome stays empty and the settings go to the working
        // directory.
        configHome = home.isEmpty() ? QString() : home + QStringLiteral("/.config");
    }
    return FindSettingsFolder(configHome);
}

QString SettingsStore::FindSettingsFolder(const QString& configHome)
{
    if (configHome.isEmpty())
        return {};
    // cleanPath drops a trailing slash except for "/" itself, so one is added back.
    QString base = QDir::cleanPath(configHome);
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString folder = base + QStringLiteral("Quarvel/");
    // If the subfolder neither exists nor can be made, the configuration folder itself is used.
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return folder;
    return base;
}

void SettingsStore::LoadSession(const QString& path, Settings& s, int& chanNum,
                                EnergyCalibration& cal) const
{
    // Each call reads the file anew; a missing file leaves every value at its default.
    quarvel::LoadSession(IniDocument::readFile(path), s, chanNum, cal, locale_);
}

void SettingsStore::LoadDialogSettings(const QString& path, Settings& s, int& chanNum) const
{
    quarvel::LoadDialogSettings(IniDocument::readFile(path), s, chanNum);
}

int SettingsStore::ReadChanNum(const QString& path) const
{
    return quarvel::ReadChanNum(IniDocument::readFile(path));
}

bool SettingsStore::SaveSettings(const QString& path, const Settings& s, int chanNum,
                                 const EnergyCalibration& cal) const
{
    // The current file is read first so that its other lines survive. If it cannot be read, the
    // new file holds only the keys written here.
    return WriteSettings(IniDocument::readFile(path), s, chanNum, cal, locale_).writeFile(path);
}

} // namespace quarvel
