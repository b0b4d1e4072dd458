// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every way a number enters the program: typed into a field, read from an
// .mca or SPE file, given on the command line. NaN passes every comparison and
// none, infinities poison every sum, and numbers at the end of the double
// range overflow the first product: none may become a scale, a curve or a result.
#include "cli/cli_run.h"

#include "analysis/calibration_entry.h"
#include "display/axis_limits.h"
#include "display/spectrum_math.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/spectrum_open.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

const char* const BadTexts[] = {"nan", "inf", "-inf", "1e308", "-1e308"};

bool nonFinite(const char* text)
{
    return !std::isfinite(QByteArray(text).toDouble());
}

// An .mca file of 1024 channels whose calibration is (100, 1 keV) and (800, E2 keV),
// E2 written as `e2`, in energy representation.
QString mcaWithEnergy(const QTemporaryDir& dir, const char* e2)
{
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration{100.0, 800.0, 1.0, 63.5, true};
    CurveStore store(prompts, settings, calibration);
    store.chanNum = 1024;
    store.CreateNewSpectrum(QLatin1Char('N'));
    for (int i = 0; i < 1024; ++i)
        store.setY(0, i, 10);
    const QString path = dir.filePath(QStringLiteral("cal_%1.mca").arg(QLatin1String(e2)));
    EXPECT_TRUE(
        saveSpectrumFile(path, documentFromStore(store, calibration, settings, {})).isEmpty());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // Reals are written as a sign or blank and d.dddddddddddddde+XX.
    const qsizetype at = bytes.indexOf("6.35000000000000");
    EXPECT_GT(at, 0);
    qsizetype end = at;
    while (end < bytes.size() && bytes[end] != '\t' && bytes[end] != '\r')
        ++end;
    bytes.replace(at - 1, end - at + 1, e2);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

QString speWithSlope(const QTemporaryDir& dir, const char* slope)
{
    const QString path = dir.filePath(QStringLiteral("cal_%1.spe").arg(QLatin1String(slope)));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("$MCA_CAL:\r\n2\r\n0.5 " + QByteArray(slope) + " keV\r\n$DATA:\r\n0 3\r\n1\r\n2\r\n3\r\n4\r\n");
    return path;
}

// What `info --json` makes of a file: refused as corrupted, or open in a
// representation whose scale is a rising line of finite numbers; a file that
// carries its calibration in any case says so when it opens in channels.
void expectNoBadScale(const QString& path, const char* text, bool carriesCalibration)
{
    const CliResult r = runCli({QStringLiteral("info"), path, QStringLiteral("--json")});
    if (r.status != cli::ExitOk) {
        EXPECT_EQ(r.status, cli::ExitFailed) << text;
        EXPECT_TRUE(r.err.contains(CorruptedFileMessage)) << text << r.err.toStdString();
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject c = o[QStringLiteral("calibration")].toObject();
    const EnergyCalibration cal{c[QStringLiteral("n1")].toDouble(), c[QStringLiteral("n2")].toDouble(),
                                c[QStringLiteral("E1")].toDouble(), c[QStringLiteral("E2")].toDouble(),
                                o[QStringLiteral("calAsE")].toBool()};
    EXPECT_TRUE(cal.isRisingLine()) << text << ' ' << r.out.toStdString();
    if (carriesCalibration && !o[QStringLiteral("calAsE")].toBool()) {
        EXPECT_TRUE(r.err.contains(BadFileCalibrationMessage.section(QLatin1Char('\r'), 0, 0)))
            << text << ' ' << r.err.toStdString();
    }
}

TEST(BadNumbers, AreRefusedWhereverTheyEnter)
{
    QLocale::setDefault(QLocale::c());
    const QLocale c = QLocale::c();
    QTemporaryDir dir;
    for (const char* text : BadTexts) {
        SCOPED_TRACE(text);
        const QString t = QLatin1String(text);

        // typed: the calibration dialog, in either energy field and as a pair
        EXPECT_FALSE(calibrationFromFields({QStringLiteral("100"), QStringLiteral("1.0"),
                                            QStringLiteral("800"), t},
                                           EnergyCalibration{}, c)
                         .points);
        EXPECT_FALSE(calibrationFromFields({QStringLiteral("100"), t, QStringLiteral("800"),
                                            QStringLiteral("5.9")},
                                           EnergyCalibration{}, c)
                         .points);
        EXPECT_FALSE(calibrationFromFields({QStringLiteral("100"), QStringLiteral("-1e308"),
                                            QStringLiteral("800"), QStringLiteral("1e308")},
                                           EnergyCalibration{}, c)
                         .points);

        // typed: the axis dialog
        if (nonFinite(text)) {
            EXPECT_FALSE(axisLimitsFromFields(t, QStringLiteral("10"), false, c).limits);
            EXPECT_FALSE(axisLimitsFromFields(QStringLiteral("0"), t, false, c).limits);
        }

        // typed: the calculator's constants
        {
            ScriptedPrompts prompts;
            Settings settings;
            EnergyCalibration calibration;
            CurveStore store(prompts, settings, calibration);
            store.chanNum = 256;
            store.CreateNewSpectrum(QLatin1Char('N'));
            for (int i = 0; i < 256; ++i)
                store.setY(0, i, 1);
            MathFormula f;
            f.c1Text = t;
            const MathResult r = CreateMathCurve(store, f, c);
            if (nonFinite(text)) {
                EXPECT_EQ(r.index, -1);
                EXPECT_EQ(r.message, QStringLiteral("'%1' is not a valid floating point value.").arg(t));
                EXPECT_EQ(store.count(), 1);
            } else {
                ASSERT_GE(r.index, 0);
                for (double y : store.curve(r.index).y)
                    EXPECT_TRUE(std::isfinite(y));
            }
        }

        // files: an .mca and an SPE calibration
        expectNoBadScale(mcaWithEnergy(dir, text), text, true);
        expectNoBadScale(speWithSlope(dir, text), text, false);

        // the command line
        const CliResult fit = runCli({QStringLiteral("fit"), mcaWithEnergy(dir, "63.5"),
                                      QStringLiteral("--curve"), QStringLiteral("N1"),
                                      QStringLiteral("--from"), t, QStringLiteral("--to"),
                                      QStringLiteral("7"), QStringLiteral("--peaks"),
                                      QStringLiteral("")});
        EXPECT_EQ(fit.status, nonFinite(text) ? cli::ExitUsage : cli::ExitFailed)
            << fit.err.toStdString();
        const CliResult peak = runCli({QStringLiteral("fit"), mcaWithEnergy(dir, "63.5"),
                                       QStringLiteral("--curve"), QStringLiteral("N1"),
                                       QStringLiteral("--from"), QStringLiteral("5"),
                                       QStringLiteral("--to"), QStringLiteral("7"),
                                       QStringLiteral("--peaks"), t});
        EXPECT_EQ(peak.status, nonFinite(text) ? cli::ExitUsage : cli::ExitFailed)
            << peak.err.toStdString();
    }
}

// A file whose calibration cannot be a scale opens in channels with a warning,
// and the calibration in use stays: n1 = n2 gave "μ1=NAN", E1 > E2 negative
// uncertainties.
TEST(BadNumbers, AFileCalibrationThatIsNoRisingLineLeavesTheCurvesInChannels)
{
    QLocale::setDefault(QLocale::c());
    struct Case {
        const char* name;
        CalibrationPoints points;
    };
    const Case cases[] = {
        {"equal channels", {500, 500, 1.0, 5.9}},
        {"falling energy", {100, 800, 5.9, 1.0}},
        {"equal energies", {100, 800, 3.0, 3.0}},
        {"overflowing slope", {100, 800, -1e308, 1e308}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SpectrumDocument doc;
        doc.layout = SpectrumLayout::Mc2;
        doc.channels = 1024;
        doc.calAsE = true;
        doc.calibration = k.points;
        SpectrumCurveRecord curve;
        curve.title = QStringLiteral("N1");
        curve.counts.assign(1024, 3.0);
        doc.curves.push_back(curve);
        doc.axes = FileAxes{0.5, 6.0, 0, 10, false};

        ScriptedPrompts prompts;
        Settings settings;
        EnergyCalibration calibration{1, 1024, 0, 20, false};
        CurveStore store(prompts, settings, calibration);
        const OpenOutcome o = applySpectrumDocument(doc, store, calibration, settings, FileAxes{});
        EXPECT_TRUE(o.calibrationRefused);
        EXPECT_FALSE(o.calAsE);
        EXPECT_FALSE(calibration.calAsE);
        EXPECT_EQ(calibration.E2, 20.0) << "the calibration in use stays";
        EXPECT_EQ(prompts.texts(), QStringList{BadFileCalibrationMessage});
        EXPECT_EQ(store.curve(0).x[9], 10.0) << "channel numbers";
        EXPECT_EQ(o.axes.xmin, 1.0);
        EXPECT_EQ(o.axes.xmax, 1024.0);
    }
}

} // namespace
} // namespace quarvel
