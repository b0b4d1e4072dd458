// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/mca_init.h"
#include "settings/recording_host.h"
#include "settings/settings_dialog_model.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using Model = SettingsDialogModel;

// expectWarning compares these texts exactly. The "has been changed" form follows a channel choice
// at Close; the "will change" form follows defaults that bring another channel count.
const QString ChangedQuestion =
    QStringLiteral("Number of channels has been changed. Do you want to continue and delete "
                   "previously acquired data? You can choose \"No\" and save data.");
const QString WillChangeQuestion =
    QStringLiteral("Number of channels will change. Do you want to continue and delete "
                   "previously acquired data? You can choose \"No\" and save data.");

// Members are constructed in declaration order. The store and the model are declared after every
// object they are given references to, so those objects already exist when they are built.
class SettingsModel : public testing::Test {
protected:
    SettingsModel()
    {
        // File/New as the main window runs it: the table is emptied and takes
        // the dialog's channel choice.
        host.onNew = [this] {
            // Reads the dialog's current channel item, so the model must already hold the new
            // choice when it calls runNewFile.
            store.skipSaveAsk = false;
            store.clearAll(channelCountOf(model.channelItem()));
        };
    }

    // A failed open ends this helper through ASSERT_TRUE, which is allowed because it returns
    // void.
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The dialog opens on a table that holds a measured curve.
    void openWithCurve(int chanNum, double n1, double n2)
    {
        // clearAll sets the channel count before the calibration points are placed. The curve is
        // created before open, so the dialog sees a table that holds data; its title starts with
        // 'N'.
        store.clearAll(chanNum);
        cal.n1 = n1;
        cal.n2 = n2;
        store.CreateNewSpectrum(u'N');
        model.open();
    }

    void expectWarning(const QString& text)
    {
        // Exactly one prompt must have been shown since the last clear, with that title and with
        // Yes and No as the buttons.
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
        EXPECT_EQ(prompts.shown()[0].text, text);
        EXPECT_EQ(prompts.shown()[0].buttons, (QStringList{"Yes", "No"}));
    }

    QTemporaryDir dir;
    // The store writes into the temporary folder and uses the C locale, so decimals are written
    // with a point.
    SettingsStore files{dir.path() + u'/', QLocale::c()};
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration cal;
    CurveStore store{prompts, settings, cal};
    RecordingHost host;
    Model model{prompts, files, settings, store, cal, host};
};

TEST_F(SettingsModel, CreationReadsTheDialogPartOfTheLastSession)
{
    // The file sets no RedrawInterval or Period_Auto, so those fields must show the values already
    // held in settings. TFull_Default is absent too and shows its default of 300.
    writeFile(files.lastSessionPath(),
              "[MCA]\nmcaChanNum=4096\n[Measurement]\nAuto=1\nDirectStart=0\n[Graph]\nGrid=1\n"
              "[Fit]\nMaxFitT=17\nPreviewInterval=4\nSaveGauss=1\n");
    settings.RedrawInterval = 3; // read by the main window before the dialog exists
    settings.Period_Auto = 120;
    model.create();

    EXPECT_EQ(store.chanNum, 4096);
    // Items run 256, 512, 1024, 2048, 4096, so 4096 channels is item 4.
    EXPECT_EQ(model.channelItem(), 4);
    // The file sets Auto=1, and the series fields are expected to be enabled.
    EXPECT_TRUE(model.seriesFieldsEnabled());
    EXPECT_FALSE(model.option(&Settings::DirectStart));
    EXPECT_TRUE(model.option(&Settings::SaveGauss));
    EXPECT_EQ(host.grid, true);
    EXPECT_EQ(model.text(Model::MaxFitTField), QStringLiteral("17"));
    EXPECT_EQ(model.text(Model::PreviewIntervalField), QStringLiteral("4"));
    EXPECT_EQ(model.text(Model::RedrawField), QStringLiteral("3"));
    EXPECT_EQ(model.text(Model::PeriodField), QStringLiteral("120"));
    EXPECT_EQ(model.text(Model::TFullDefField), QStringLiteral("300"));
}

TEST_F(SettingsModel, FitMethodIsLiveAndAnUnknownChoiceIsTheStepSearch)
{
    // The method choice takes effect at once, not at Close. Any index outside the list, such as 7,
    // falls back to the step search.
    EXPECT_EQ(Model::FitMethodItems, (QStringList{"Step search", "Least squares"}));
    EXPECT_EQ(model.fitMethodItem(), 0);
    model.chooseFitMethodItem(1);
    EXPECT_EQ(settings.FitMethod, FitAlgorithm::LeastSquares);
    EXPECT_EQ(model.fitMethodItem(), 1);
    model.chooseFitMethodItem(7);
    EXPECT_EQ(settings.FitMethod, FitAlgorithm::StepSearch);

    // create reads the method from the last session again and moves the item back to 1.
    writeFile(files.lastSessionPath(), "[Fit]\nFitMethod=1\n");
    model.create();
    EXPECT_EQ(model.fitMethodItem(), 1);
}

TEST_F(SettingsModel, CloseReplacesWhatIsNoIntegerByItsDefault)
{
    // One field edit: the typed text, the Settings member it feeds, the value expected after Close
    // and the text the field shows afterwards.
    struct Case {
        Model::Field field;
        const char* text;
        int Settings::*value;
        int expected;
        const char* shown;
    };
    // An integer with surrounding spaces is accepted and its text is left as typed. Empty,
    // fractional or partly numeric text takes the default and shows it. "0" is a valid redraw
    // interval.
    const Case cases[] = {
        {Model::TFullDefField, "abc", &Settings::TFull_Default, 300, "300"},
        {Model::TFullDefField, " 120 ", &Settings::TFull_Default, 120, " 120 "},
        {Model::RedrawField, "", &Settings::RedrawInterval, 1, "1"},
        {Model::RedrawField, "0", &Settings::RedrawInterval, 0, "0"},
        {Model::RedrawField, "2.5", &Settings::RedrawInterval, 1, "1"},
        {Model::MaxFitTField, "fast", &Settings::MaxFitT, 5, "5"},
        {Model::MaxFitTField, "12x", &Settings::MaxFitT, 5, "5"},
        {Model::MaxFitTField, "12", &Settings::MaxFitT, 12, "12"},
        {Model::PreviewIntervalField, "", &Settings::PreviewInterval, 1, "1"},
        {Model::PreviewIntervalField, "3", &Settings::PreviewInterval, 3, "3"},
    };
    model.create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case reopens the dialog and switches the preview on, so a change to ShowPreview can
        // only come from this case's Close.
        model.open();
        model.setOption(&Settings::ShowPreview, true);
        model.setText(c.field, QString::fromLatin1(c.text));
        model.close();
        EXPECT_EQ(settings.*c.value, c.expected);
        EXPECT_EQ(model.text(c.field), QString::fromLatin1(c.shown));
        // Only a preview interval that is no integer switches the preview off.
        EXPECT_EQ(settings.ShowPreview,
                  !(c.field == Model::PreviewIntervalField && c.expected == 1));
    }
    // Falling back to a default shows no warning.
    EXPECT_TRUE(prompts.shown().empty());
}

// A fit field is read by one rule wherever it is read: what Close would make
// of it is what the fit uses meanwhile and what "Save as Default" writes.
TEST_F(SettingsModel, FitFieldWithoutAnIntegerIsItsDefaultEverywhere)
{
    model.create();
    // Fit fields are applied while typing, not only at Close.
    model.setText(Model::MaxFitTField, QStringLiteral("12"));
    EXPECT_EQ(settings.MaxFitT, 12);
    model.setText(Model::MaxFitTField, QStringLiteral("12x"));
    // "12x" falls back to 5, and "4 4" falls back to the preview default of 1.
    model.setText(Model::PreviewIntervalField, QStringLiteral("4 4"));
    EXPECT_EQ(settings.MaxFitT, 5);
    EXPECT_EQ(settings.PreviewInterval, 1);

    ASSERT_TRUE(model.saveDefaults());
    Settings saved;
    int chanNum = 0;
    // saveDefaults writes the fallback values, not the typed text.
    files.LoadDialogSettings(files.defaultsPath(), saved, chanNum);
    EXPECT_EQ(saved.MaxFitT, 5);
    EXPECT_EQ(saved.PreviewInterval, 1);

    model.close();
    EXPECT_EQ(settings.MaxFitT, 5);
    // Close also replaces the field's text with the default it used.
    EXPECT_EQ(model.text(Model::MaxFitTField), QStringLiteral("5"));
}

TEST_F(SettingsModel, CloseAppliesDisplayAndFitOptions)
{
    // Curves 0 and 2 have titles starting with 'N'; curve 1 starts with 'M'.
    openWithCurve(1024, 1, 1024);
    store.CreateNewSpectrum(u'M');
    store.CreateNewSpectrum(u'N');
    // With SaveGauss switched on, Close is expected to leave ShowGauss on even though it was just
    // switched off.
    model.setOption(&Settings::ShowGauss, false);
    model.setOption(&Settings::SaveGauss, true);
    model.setOption(&Settings::Grid, true);
    model.setOption(&Settings::Stairs, true);
    model.close();

    EXPECT_TRUE(settings.ShowGauss);
    EXPECT_EQ(host.grid, true);
    for (int i = 0; i < store.count(); ++i)
        EXPECT_EQ(store.curve(i).stairs, store.title(i).startsWith(u'N')) << i;

    model.open();
    // Switching stairs off clears them on every curve, including the 'M' one, which never had
    // them.
    model.setOption(&Settings::Stairs, false);
    model.close();
    EXPECT_FALSE(store.curve(0).stairs);
    EXPECT_TRUE(store.curve(1).title.startsWith(u'M'));
    EXPECT_FALSE(store.curve(1).stairs);
}

TEST_F(SettingsModel, ChannelCountChangeAsksAndRescalesTheCalibration)
{
    // Item 3 is 2048 channels, twice 1024, so on Yes the calibration channels double: 100 becomes
    // 200 and 900 becomes 1800. On No nothing changes and the item goes back to 2, which is 1024.
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        prompts.clear();
        host.newRuns = 0;
        openWithCurve(1024, 100, 900);
        model.chooseChannelItem(3);
        prompts.answer(answer, QuestionButtons::YesNo);
        model.close();

        expectWarning(ChangedQuestion);
        if (answer == Answer::Yes) {
            EXPECT_EQ(host.newRuns, 1);
            EXPECT_FALSE(store.HasRealCurves());
            EXPECT_EQ(store.chanNum, 2048);
            EXPECT_DOUBLE_EQ(cal.n1, 200);
            EXPECT_DOUBLE_EQ(cal.n2, 1800);
        } else {
            EXPECT_EQ(host.newRuns, 0);
            EXPECT_TRUE(store.HasRealCurves());
            EXPECT_EQ(store.chanNum, 1024);
            EXPECT_EQ(model.channelItem(), 2);
            EXPECT_DOUBLE_EQ(cal.n1, 100);
            EXPECT_DOUBLE_EQ(cal.n2, 900);
        }
    }
}

TEST_F(SettingsModel, ChannelCountChangeWithoutCurvesAsksNothing)
{
    // With no curves the change asks nothing and does not run File/New. Item 1 is 512 channels, so
    // the ratio is 0.5: 100 becomes 50 and 900 becomes 450.
    cal.n1 = 100;
    cal.n2 = 900;
    model.open();
    model.chooseChannelItem(1);
    model.close();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(store.chanNum, 512);
    EXPECT_DOUBLE_EQ(cal.n1, 50);
    EXPECT_DOUBLE_EQ(cal.n2, 450);
    EXPECT_EQ(host.newRuns, 0);
}

// A spectrum file may bring a count no item stands for. Closing without a
// choice leaves it fitting the curves that hold it; picking an item, even the
// one already shown for it, takes the item's count.
TEST_F(SettingsModel, CountFromAFileChangesOnlyByAChoice)
{
    openWithCurve(1000, 10, 990);
    // 1000 channels shows item 2, 1024, which is the nearest choice on a log scale.
    EXPECT_EQ(model.channelItem(), 2);
    model.close();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(store.chanNum, 1000);
    EXPECT_DOUBLE_EQ(cal.n2, 990);

    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        prompts.clear();
        model.open();
        // Choosing the item that is already shown still counts as a choice and asks the question.
        model.chooseChannelItem(2);
        prompts.answer(answer, QuestionButtons::YesNo);
        model.close();
        expectWarning(ChangedQuestion);
        if (answer == Answer::No) {
            EXPECT_EQ(store.chanNum, 1000);
            EXPECT_DOUBLE_EQ(cal.n1, 10);
            EXPECT_DOUBLE_EQ(cal.n2, 990);
            EXPECT_TRUE(store.HasRealCurves());
        } else {
            EXPECT_EQ(store.chanNum, 1024);
            // On Yes the calibration scales by 1024/1000 = 1.024: 10 becomes 10.24 and 990 becomes
            // 1013.76.
            EXPECT_DOUBLE_EQ(cal.n1, 10.24);
            EXPECT_DOUBLE_EQ(cal.n2, 1013.76);
            EXPECT_FALSE(store.HasRealCurves());
        }
    }
}

TEST_F(SettingsModel, CountFromAFileWithoutCurvesTakesTheChosenItemSilently)
{
    // A count that no item stands for, with no curves in the table.
    store.chanNum = 1000;
    model.open();
    model.chooseChannelItem(2);
    model.close();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(store.chanNum, 1024);
}

TEST_F(SettingsModel, LoadDefaultsWithTheSameChannelCount)
{
    // The defaults file holds the same 1024 channels as the table, so loading asks nothing.
    writeFile(files.defaultsPath(),
              "[MCA]\nmcaChanNum=1024\n[Measurement]\nTFull_Default=77\nDirectStart=0\n"
              "[Graph]\nRedrawInterval=5\nGrid=1\n[Fit]\nMaxFitT=9\n"
              "[Calibration]\nn1=3\nn2=1000\nE2=50\n");
    openWithCurve(1024, 100, 900);
    model.setText(Model::TFullDefField, QStringLiteral("120"));
    // The result tells whether the dialog should close. With the same channel count it stays open.
    EXPECT_FALSE(model.loadDefaults());

    EXPECT_TRUE(prompts.shown().empty());
    // The session is reloaded once, and the loaded values are already in settings and in the
    // calibration before Close.
    EXPECT_EQ(host.reloads, 1);
    EXPECT_EQ(settings.TFull_Default, 77);
    EXPECT_DOUBLE_EQ(cal.n1, 3);
    EXPECT_DOUBLE_EQ(cal.E2, 50);
    EXPECT_FALSE(settings.DirectStart);
    EXPECT_EQ(host.grid, true);
    EXPECT_EQ(model.text(Model::MaxFitTField), QStringLiteral("9"));
    // The measurement fields keep what they showed ...
    EXPECT_EQ(model.text(Model::TFullDefField), QStringLiteral("120"));
    EXPECT_EQ(model.text(Model::RedrawField), QStringLiteral("1"));

    // ... and Close takes them over the values just loaded, while the loaded
    // calibration stays.
    model.close();
    EXPECT_EQ(settings.TFull_Default, 120);
    EXPECT_EQ(settings.RedrawInterval, 1);
    EXPECT_DOUBLE_EQ(cal.n1, 3);
    EXPECT_DOUBLE_EQ(cal.n2, 1000);
    EXPECT_TRUE(store.HasRealCurves());
}

TEST_F(SettingsModel, LoadDefaultsWithAnotherChannelCount)
{
    // The defaults file holds 4096 channels against the table's 1024, so loading must ask first.
    writeFile(files.defaultsPath(), "[MCA]\nmcaChanNum=4096\n[Measurement]\nTFull_Default=77\n"
                                    "[Calibration]\nn1=8\nn2=4000\n");
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        prompts.clear();
        openWithCurve(1024, 100, 900);
        prompts.answer(answer, QuestionButtons::YesNo);
        // On No nothing is loaded: TFull_Default stays at 300, the value set by the fixture. On
        // Yes File/New runs once, the session reloads once and the dialog closes.
        const bool closes = model.loadDefaults();

        expectWarning(WillChangeQuestion);
        EXPECT_EQ(closes, answer == Answer::Yes);
        if (answer == Answer::No) {
            EXPECT_EQ(store.chanNum, 1024);
            EXPECT_EQ(settings.TFull_Default, 300);
            EXPECT_DOUBLE_EQ(cal.n1, 100);
            EXPECT_TRUE(store.HasRealCurves());
            EXPECT_EQ(host.newRuns, 0);
        } else {
            EXPECT_EQ(store.chanNum, 4096);
            EXPECT_EQ(model.channelItem(), 4);
            EXPECT_EQ(settings.TFull_Default, 77);
            EXPECT_DOUBLE_EQ(cal.n1, 8);
            EXPECT_DOUBLE_EQ(cal.n2, 4000);
            EXPECT_FALSE(store.HasRealCurves());
            EXPECT_EQ(host.newRuns, 1);
            EXPECT_EQ(host.reloads, 1);
        }
    }
}

// The curves must follow a representation or calibration the defaults bring,
// before the window shows the reloaded session.
TEST_F(SettingsModel, LoadDefaultsRewritesTheXValuesOfTheCurves)
{
    // Channel 1 is 0 keV and channel 1025 is 64 keV: 1/16 keV per channel.
    const QByteArray sixteenth = "n1=1\nn2=1025\nE1=0\nE2=64\n";
    // calAsE is the representation before loading. x17 and x1024 are the x values expected
    // afterwards, and changed says whether the table counts as modified.
    struct Case {
        const char* name;
        bool calAsE;
        QByteArray calibration;
        double x17; // x of channel 17
        double x1024;
        bool changed;
    };
    // With E2=32 the step is 1/32 keV, so channel 17 is at 0.5 and channel 1024 at 31.96875. When
    // both the old and the new representation are channels, a new calibration leaves x alone and
    // marks nothing changed.
    const Case cases[] = {
        {"energy to channels", true, "CalAsE=0\n" + sixteenth, 17, 1024, true},
        {"channels to energy", false, "CalAsE=1\n" + sixteenth, 1.0, 63.9375, true},
        {"new calibration", true, "CalAsE=1\nn1=1\nn2=1025\nE1=0\nE2=32\n", 0.5, 31.96875, true},
        {"same calibration", true, "CalAsE=1\n" + sixteenth, 1.0, 63.9375, false},
        {"calibration while in channels", false, "CalAsE=0\nn1=1\nn2=513\nE2=64\n", 17, 1024,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(files.defaultsPath(), "[MCA]\nmcaChanNum=1024\n[Calibration]\n" + c.calibration);
        // The members are in the order n1, n2, E1, E2, calAsE. The calibration is set before
        // openWithCurve, which sets only n1 and n2, so the curve is built under it.
        cal = EnergyCalibration{1, 1025, 0, 64, c.calAsE};
        openWithCurve(1024, 1, 1025);
        // Cleared so that only what loadDefaults does is measured.
        store.dataChanged = false;
        double shownX17 = 0;
        // Records x at the moment of the reload, which proves the curves were rewritten before the
        // window shows the session. Index 16 is channel 17.
        host.onReload = [&] { shownX17 = store.curve(0).x.at(16); };

        EXPECT_FALSE(model.loadDefaults());
        EXPECT_DOUBLE_EQ(store.curve(0).x.at(16), c.x17);
        EXPECT_DOUBLE_EQ(store.curve(0).x.at(1023), c.x1024);
        EXPECT_DOUBLE_EQ(shownX17, c.x17);
        EXPECT_EQ(store.dataChanged, c.changed);
    }
}

TEST_F(SettingsModel, SaveAsDefaultWritesWindowDialogAndSharedValues)
{
    model.create();
    // One value is set through the dialog and others directly on settings and the calibration, so
    // each source is shown to reach the file.
    model.setOption(&Settings::EfficiencyCorr, true);
    model.setText(Model::PreviewIntervalField, QStringLiteral("25"));
    settings.TFull_Default = 60;
    cal.E2 = 40.5;
    ASSERT_TRUE(model.saveDefaults());

    Settings s;
    int chanNum = 0;
    EnergyCalibration c;
    // Each loader reads only its own part of the file, so both are needed to see every saved
    // value.
    files.LoadSession(files.defaultsPath(), s, chanNum, c);
    files.LoadDialogSettings(files.defaultsPath(), s, chanNum);
    // The window values come from RecordingHost::storeWindowState, not from settings.
    EXPECT_EQ(s.WindowState, 0);
    EXPECT_EQ(s.Left, 34);
    EXPECT_DOUBLE_EQ(s.Xmax, 30.25);
    EXPECT_TRUE(s.log);
    EXPECT_TRUE(s.EfficiencyCorr);
    EXPECT_EQ(s.PreviewInterval, 25);
    EXPECT_EQ(s.TFull_Default, 60);
    EXPECT_DOUBLE_EQ(c.E2, 40.5);
    // 1024 is the channel count the fixture's store holds, since this test never changes it.
    EXPECT_EQ(chanNum, 1024);
}

} // namespace
} // namespace quarvel
