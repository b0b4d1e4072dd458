// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include "analysis/calibration.h"
#include "settings/settings.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/spectrum_open.h"
#include "support/scripted_prompts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

// A file of 1024 channels, channel 1 at 0 keV and 1024 at 64 keV, with curve
// N1 holding Mn K-alpha at 5.9 keV and K-beta at 6.49 keV on a baseline of 3.
struct FitCli : ::testing::Test {
    QTemporaryDir dir;
    QString file;

    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ScriptedPrompts prompts;
        Settings settings;
        EnergyCalibration calibration{1.0, 1024.0, 0.0, 64.0, true};
        CurveStore store(prompts, settings, calibration);
        store.chanNum = 1024;
        store.CreateNewSpectrum(QLatin1Char('N'));
        for (int i = 0; i < 1024; ++i) {
            const double e = i * 64.0 / 1023.0;
            double y = 3;
            for (const auto& [a, mu] : {std::pair{1500.0, 5.9}, {210.0, 6.49}}) {
                const double var = 0.06 * 0.06 + 0.115 * 0.00385 * mu;
                y += a * std::exp(-(e - mu) * (e - mu) / (2 * var));
            }
            store.setY(0, i, std::round(y));
        }
        file = dir.filePath(QStringLiteral("mn.mca"));
        ASSERT_TRUE(
            saveSpectrumFile(file, documentFromStore(store, calibration, settings, {})).isEmpty());
    }
};

TEST_F(FitCli, LeastSquaresJsonCarriesEveryValueWithItsError)
{
    const CliResult r =
        runCli({QStringLiteral("fit"), file, QStringLiteral("--curve"), QStringLiteral("N1"),
                QStringLiteral("--from"), QStringLiteral("5.4"), QStringLiteral("--to"),
                QStringLiteral("7.0"), QStringLiteral("--peaks"), QStringLiteral("5.92,6.47"),
                QStringLiteral("--method"), QStringLiteral("lsq"), QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o[QStringLiteral("method")].toString(), QStringLiteral("lsq"));
    const QJsonArray peaks = o[QStringLiteral("peaks")].toArray();
    ASSERT_EQ(peaks.size(), 2);
    const QJsonObject first = peaks[0].toObject();
    EXPECT_NEAR(first[QStringLiteral("position")].toDouble(), 5.9, 0.005);
    EXPECT_NEAR(peaks[1].toObject()[QStringLiteral("position")].toDouble(), 6.49, 0.005);
    EXPECT_NEAR(first[QStringLiteral("sigma")].toDouble(), 0.0788, 0.002);
    for (const char* key : {"positionError", "amplitudeError"})
        EXPECT_GT(first[QString::fromLatin1(key)].toDouble(), 0) << key;
    EXPECT_NEAR(o[QStringLiteral("noise")].toDouble(), 0.06, 0.01);
    EXPECT_NEAR(o[QStringLiteral("baseline")].toDouble(), 3, 0.5);
    for (const char* key :
         {"noiseError", "fanoError", "baselineError", "chi2PerDof", "passes", "seconds"})
        EXPECT_TRUE(o[QString::fromLatin1(key)].isDouble()) << key;
    EXPECT_TRUE(o[QStringLiteral("comment")].toString().startsWith(QStringLiteral("Fit for N1: ")));
}

TEST_F(FitCli, StepSearchPrintsTheResultText)
{
    const CliResult r =
        runCli({QStringLiteral("fit"), file, QStringLiteral("--curve"), QStringLiteral("N1"),
                QStringLiteral("--from"), QStringLiteral("5.4"), QStringLiteral("--to"),
                QStringLiteral("6.4"), QStringLiteral("--peaks"), QStringLiteral("5.92"),
                QStringLiteral("--max-time"), QStringLiteral("1")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Fit for N1: Fit1=ΣA_i*exp(-(x-μ_i)²/2σ_i²)+B; ")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("μ1=5.90; σ1="))) << r.out.toStdString();
}

TEST_F(FitCli, ExitStatuses)
{
    const QString missing = dir.filePath(QStringLiteral("none.mca"));
    const QStringList interval = {QStringLiteral("--from"),  QStringLiteral("5"),
                                  QStringLiteral("--to"),    QStringLiteral("7"),
                                  QStringLiteral("--peaks"), QStringLiteral("6")};
    const QStringList n1 = {QStringLiteral("--curve"), QStringLiteral("N1")};
    struct Case {
        QStringList args;
        int status;
    };
    const std::vector<Case> cases = {
        {QStringList{missing} + n1 + interval, 1},
        {QStringList{file, QStringLiteral("--curve"), QStringLiteral("N7")} + interval, 1},
        {QStringList{file} + interval, 2},
        {QStringList{file} + n1 + interval +
             QStringList{QStringLiteral("--method"), QStringLiteral("newton")},
         2},
        {QStringList{file} + n1 +
             QStringList{QStringLiteral("--from"), QStringLiteral("x"), QStringLiteral("--to"),
                         QStringLiteral("7"), QStringLiteral("--peaks"), QStringLiteral("6")},
         2},
        {n1 + interval, 2},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(QStringList{QStringLiteral("fit")} + c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
} // namespace quarvel
