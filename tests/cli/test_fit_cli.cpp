// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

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
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

// A file of 1024 channels, channel 1 at 0 keV and 1024 at 64 keV, with curve
// N1 holding Mn K-alpha at 5.9 keV and K-beta at 6.49 keV on a baseline of 3.
struct FitCli : ::testing::Test {
    // Holds the saved spectrum file for the whole test; the file goes away with the fixture.
    QTemporaryDir dir;
    QString file;

    void SetUp() override
    {
        // Uses the C locale so numbers are written and read with a '.' decimal point, which the
        // expected strings and the regex below assume.
        QLocale::setDefault(QLocale::c());
        ScriptedPrompts prompts;
        Settings settings;
        // Channel 1 maps to 0 keV and channel 1024 to 64 keV.
        EnergyCalibration calibration{1.0, 1024.0, 0.0, 64.0, true};
        CurveStore store(prompts, settings, calibration);
        store.chanNum = 1024;
        // The new curve gets the title N1 that the commands below pass to --curve.
        store.CreateNewSpectrum(QLatin1Char('N'));
        for (int i = 0; i < 1024; ++i) {
            // Index i sits at i·64/1023 keV, so index 0 is 0 keV, index 1023 is 64 keV, and one
            // channel is about 0.0626 keV wide.
            const double e = i * 64.0 / 1023.0;
            double y = 3;
            for (const auto& [a, mu] : {std::pair{1500.0, 5.9}, {210.0, 6.49}}) {
                // The variance is 0.06² plus a term that grows with the peak energy. At 5.9 keV it
                // is 0.0036 + 0.002612 = 0.006212, so σ ≈ 0.0788.
                const double var = 0.06 * 0.06 + 0.115 * 0.00385 * mu;
                y += a * std::exp(-(e - mu) * (e - mu) / (2 * var));
            }
            // Counts are rounded to whole numbers, as a measured spectrum would hold.
            store.setY(0, i, std::round(y));
        }
        file = dir.filePath(QStringLiteral("mn.mca"));
        // An empty result from saveSpectrumFile means the file was written.
        ASSERT_TRUE(
            saveSpectrumFile(file, documentFromStore(store, calibration, settings, {})).isEmpty());
    }
};

TEST_F(FitCli, LeastSquaresJsonCarriesEveryValueWithItsError)
{
    // Fits both peaks by least squares from starting guesses a little off the true 5.9 and 6.49.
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
    // 0.0788 is the σ that SetUp built in at 5.9 keV.
    EXPECT_NEAR(first[QStringLiteral("sigma")].toDouble(), 0.0788, 0.002);
    for (const char* key : {"positionError", "amplitudeError"})
        EXPECT_GT(first[QString::fromLatin1(key)].toDouble(), 0) << key;
    // The fit must recover the 0.06 noise and the baseline of 3 used to build the data.
    EXPECT_NEAR(o[QStringLiteral("noise")].toDouble(), 0.06, 0.01);
    EXPECT_NEAR(o[QStringLiteral("baseline")].toDouble(), 3, 0.5);
    for (const char* key :
         {"noiseError", "fanoError", "baselineError", "chi2PerDof", "passes", "seconds"})
        EXPECT_TRUE(o[QString::fromLatin1(key)].isDouble()) << key;
    EXPECT_TRUE(o[QStringLiteral("comment")].toString().startsWith(QStringLiteral("Fit for N1: ")));
}

TEST_F(FitCli, StepSearchPrintsTheResultText)
{
    // No --method, so the default step search runs, with --max-time 1 and a single peak.
    const CliResult r =
        runCli({QStringLiteral("fit"), file, QStringLiteral("--curve"), QStringLiteral("N1"),
                QStringLiteral("--from"), QStringLiteral("5.4"), QStringLiteral("--to"),
                QStringLiteral("6.4"), QStringLiteral("--peaks"), QStringLiteral("5.92"),
                QStringLiteral("--max-time"), QStringLiteral("1")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The text opens with the curve title and the fitted formula.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Fit for N1: Fit1=ΣA_i*exp(-(x-μ_i)²/2σ_i²)+B; ")))
        << r.out.toStdString();
    // The step search prints μ1 with two decimals and no ± part, unlike the least-squares text
    // checked in TextShowsUncertaintiesWithTheirDigits.
    EXPECT_TRUE(r.out.contains(QStringLiteral("μ1=5.90; σ1="))) << r.out.toStdString();
}

// Every way a fit request can go wrong, with the status and the cause named.
// The file spans 0 to 64 keV over channels 1 to 1024.
TEST_F(FitCli, ExitStatusesNameTheirCause)
{
    const QString missing = dir.filePath(QStringLiteral("none.mca"));
    // Builds the --from, --to and --peaks options of one request.
    const auto request = [](const char* from, const char* to, const char* peaks) {
        return QStringList{QStringLiteral("--from"), QLatin1String(from), QStringLiteral("--to"),
                           QLatin1String(to), QStringLiteral("--peaks"), QLatin1String(peaks)};
    };
    const QStringList n1 = {QStringLiteral("--curve"), QStringLiteral("N1")};
    struct Case {
        QStringList args;
        int status;
        const char* says;
    };
    // Status 0 is a fit that ran, 1 is a problem with the file or its data, and 2 is a problem
    // with the command line itself.
    const std::vector<Case> cases = {
        {QStringList{file} + n1 + request("5.4", "7.0", "5.92,6.47"), 0, ""},
        {QStringList{file} + n1 + request("7.0", "5.4", "5.92"), 0, ""}, // ends either way round
        {QStringList{file} + n1 + request("0", "64", "5.92"), 0, ""},    // the whole spectrum
        {QStringList{missing} + n1 + request("5", "7", "6"), 1, "cannot read"},
        {QStringList{file, QStringLiteral("--curve"), QStringLiteral("N7")} +
             request("5", "7", "6"),
         1, "no curve titled 'N7'"},
        {QStringList{file} + n1 + request("2000", "3000", ""), 1,
         "the interval 2000 to 3000 keV lies above the spectrum, which spans 0 to 64 keV"},
        {QStringList{file} + n1 + request("-9", "-5", ""), 1,
         "the interval -9 to -5 keV lies below the spectrum, which spans 0 to 64 keV"},
        {QStringList{file} + n1 + request("60", "70", "62"), 1,
         "the interval 60 to 70 keV reaches beyond the spectrum"},
        {QStringList{file} + n1 + request("5.4", "7.0", "5.92,8.04"), 1,
         "the peak at 8.04 lies outside the interval 5.4 to 7"},
        {QStringList{file} + n1 + request("5.4", "7.0", "-1"), 1,
         "the peak at -1 lies outside the interval 5.4 to 7"},
        {QStringList{file} + request("5", "7", "6"), 2, "--curve is required"},
        {QStringList{file} + n1 + request("5", "7", "6") +
             QStringList{QStringLiteral("--method"), QStringLiteral("newton")},
         2, "--method is step or lsq"},
        {QStringList{file} + n1 + request("x", "7", "6"), 2, "--from and --to are numbers"},
        {QStringList{file} + n1 + request("nan", "7", "6"), 2, "--from and --to are numbers"},
        {QStringList{file} + n1 + request("5", "inf", "6"), 2, "--from and --to are numbers"},
        {QStringList{file} + n1 + request("5", "7", "6,-inf"), 2, "peak position '-inf'"},
        {n1 + request("5", "7", "6"), 2, "FILE is required"},
    };
    for (const Case& c : cases) {
        // Every case is prefixed with --method lsq. In the "newton" case the later --method value
        // is the one rejected.
        const QStringList args =
            QStringList{QStringLiteral("fit"), QStringLiteral("--method"), QStringLiteral("lsq")} +
            c.args;
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, c.status) << args.join(' ').toStdString() << '\n' << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says)))
            << args.join(' ').toStdString() << '\n' << r.err.toStdString();
        // stderr must be empty exactly when the status is 0.
        EXPECT_EQ(r.err.isEmpty(), c.status == 0) << r.err.toStdString();
    }
}

// A fit without a result prints no numbers that could pass for one.
TEST_F(FitCli, FailedFitJsonHoldsNoValues)
{
    // The interval is 0.05 keV wide, less than one channel width of about 0.0626 keV, so it holds
    // at most one point. That is too few for the fit's free parameters.
    const CliResult r =
        runCli({QStringLiteral("fit"), file, QStringLiteral("--curve"), QStringLiteral("N1"),
                QStringLiteral("--from"), QStringLiteral("5.9"), QStringLiteral("--to"),
                QStringLiteral("5.95"), QStringLiteral("--peaks"), QStringLiteral("5.92"),
                QStringLiteral("--method"), QStringLiteral("lsq"), QStringLiteral("--json")});
    EXPECT_EQ(r.status, 1);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // keys() comes back sorted; only these three keys may appear, so no fitted number is printed.
    EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("message"), QStringLiteral("method"),
                                     QStringLiteral("succeeded")}));
    EXPECT_FALSE(o[QStringLiteral("succeeded")].toBool());
    EXPECT_TRUE(o[QStringLiteral("message")].toString().contains(
        QStringLiteral("more points in the interval than free parameters")));
}

// The text gives each uncertainty two significant digits and its value the same last digit.
TEST_F(FitCli, TextShowsUncertaintiesWithTheirDigits)
{
    const CliResult r =
        runCli({QStringLiteral("fit"), file, QStringLiteral("--curve"), QStringLiteral("N1"),
                QStringLiteral("--from"), QStringLiteral("5.4"), QStringLiteral("--to"),
                QStringLiteral("7.0"), QStringLiteral("--peaks"), QStringLiteral("5.92,6.47"),
                QStringLiteral("--method"), QStringLiteral("lsq")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Groups 1 and 3 capture the value and its error; groups 2 and 4 capture their digits after
    // the decimal point.
    const QRegularExpression mu(QStringLiteral("μ1=(-?[0-9]+\\.?([0-9]*))±([0-9]+\\.?([0-9]*)); "));
    const QRegularExpressionMatch m = mu.match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    // Equal counts of decimals put the value's last digit in the same place as the error's.
    EXPECT_EQ(m.captured(2).size(), m.captured(4).size()) << "the same last digit";
    const QString error = m.captured(3);
    QString digits = error;
    // Strips the point and leading zeros to count significant digits; "0.0012" becomes "12", which
    // has 2.
    digits.remove(QLatin1Char('.'));
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    EXPECT_EQ(digits.size(), 2) << error.toStdString();
    EXPECT_GT(error.toDouble(), 0);
    EXPECT_NEAR(m.captured(1).toDouble(), 5.9, 0.01);
}

} // namespace
} // namespace quarvel
