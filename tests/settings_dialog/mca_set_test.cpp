// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/mca_init.h"
#include "settings/mca_set.h"
#include "settings/recording_host.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quarvel {
namespace {

// Members are built in declaration order, so files, prompts, settings and cal exist before store,
// and the form is built last. The form is also destroyed before the objects it was given.
class SettingsDialog : public testing::Test {
protected:
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        // ASSERT in a void helper only returns from the helper, so a failed open ends writeFile
        // but not the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    TFormSet& create()
    {
        // Replacing form destroys any dialog from an earlier create() in the same test.
        form = std::make_unique<TFormSet>(prompts, files, settings, store, cal, host);
        // File/New as the main window runs it: the table is emptied and takes
        // the dialog's channel choice.
        host.onNew = [this] {
            store.skipSaveAsk = false;
            store.clearAll(channelCountOf(form->channelItem()));
        };
        return *form;
    }

    // The dialog open on a table that holds a measured curve.
    TFormSet& openWithCurve(int chanNum, double n1, double n2)
    {
        TFormSet& f = create();
        // Sets store.chanNum as well. Later tests check that a declined or same-count change
        // leaves it at this value.
        store.clearAll(chanNum); // as a spectrum file may have left it
        // Set before the curve exists, so a test can later see whether a channel change kept them
        // (n2 stays 900 after No).
        cal.n1 = n1;
        cal.n2 = n2;
        store.CreateNewSpectrum(u'N');
        f.show();
        // FormShow is called explicitly after show() to load the controls from the live values, as
        // the opening path does.
        f.FormShow();
        return f;
    }

    QTemporaryDir dir;
    // The trailing slash makes the stored paths plain concatenations. The C locale keeps number
    // text independent of the machine.
    SettingsStore files{dir.path() + u'/', QLocale::c()};
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration cal;
    CurveStore store{prompts, settings, cal};
    RecordingHost host;
    std::unique_ptr<TFormSet> form;
};

TEST_F(SettingsDialog, ShowsTheLastSessionInItsControls)
{
    // Written before create(), because the constructor reads the last-session file into the
    // controls. Auto=1 is why ePeriod and eNAuto come up enabled.
    writeFile(files.lastSessionPath(),
              "[MCA]\nmcaChanNum=4096\n[Measurement]\nAuto=1\nDirectStart=0\n[Graph]\nGrid=1\n"
              "[Fit]\nMaxFitT=17\nPreviewInterval=4\nSaveGauss=1\n");
    // Not in the file, so eRedraw showing 3 proves that field comes from settings, not from the
    // file.
    settings.RedrawInterval = 3; // read by the main window before the dialog exists
    TFormSet& f = create();

    EXPECT_EQ(f.windowTitle(), QStringLiteral("Settings"));
    const QStringList tabs{"Measurement", "MCA", "Graph", "Fit"};
    ASSERT_EQ(f.PageControl1->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(f.PageControl1->tabText(i), tabs[i]);
    EXPECT_EQ(f.btOK->text(), QStringLiteral("Close"));
    EXPECT_EQ(f.b_SaveDefault->text(), QStringLiteral("Save as Default Settings"));
    EXPECT_EQ(f.b_loadDefault->text(), QStringLiteral("Load Default Settings"));

    EXPECT_EQ(f.rgChanNum->checkedButton()->text(), QStringLiteral("4096"));
    EXPECT_TRUE(f.ePeriod->isEnabled());
    EXPECT_TRUE(f.eNAuto->isEnabled());
    EXPECT_FALSE(f.chbDirectStart->isChecked());
    EXPECT_TRUE(f.cbGrid->isChecked());
    EXPECT_TRUE(f.cbSaveGauss->isChecked());
    EXPECT_EQ(f.eMaxFitT->text(), QStringLiteral("17"));
    EXPECT_EQ(f.ePreviewInterval->text(), QStringLiteral("4"));
    EXPECT_EQ(f.eRedraw->text(), QStringLiteral("3"));
    // The file has no TFull_Default, and the field shows 300.
    EXPECT_EQ(f.eTFullDef->text(), QStringLiteral("300"));
}

TEST_F(SettingsDialog, ControlsAreTheLiveValues)
{
    TFormSet& f = create();
    f.show();
    // A click flips the box, and the setting follows at once without Close. DirectStart therefore
    // started true.
    f.chbDirectStart->click();
    EXPECT_FALSE(settings.DirectStart);
    f.chbAuto->click();
    EXPECT_TRUE(settings.Auto);
    EXPECT_TRUE(f.ePeriod->isEnabled());
    EXPECT_TRUE(f.eNAuto->isEnabled());
    // setChecked without a click still disables ePeriod, so enabling follows the box's state and
    // not only user clicks.
    f.chbAuto->setChecked(false); // as a finished long-term series does
    EXPECT_FALSE(f.ePeriod->isEnabled());
    f.eMaxFitT->setText(QStringLiteral("12"));
    EXPECT_EQ(settings.MaxFitT, 12);
    // The duration takes effect on Close only.
    f.eTFullDef->setText(QStringLiteral("45"));
    // Typed text leaves the setting at 300 until Close.
    EXPECT_EQ(settings.TFull_Default, 300);
}

TEST_F(SettingsDialog, OpeningShowsValuesChangedElsewhere)
{
    TFormSet& f = create();
    settings.Stairs = true; // as a spectrum file sets them
    settings.EfficiencyCorr = true;
    settings.PreviewInterval = 40;
    settings.TFull_Default = 90;
    // FormShow reloads every control from settings, picking up values written while the dialog was
    // built.
    f.FormShow();
    EXPECT_TRUE(f.cbStairs->isChecked());
    EXPECT_TRUE(f.chbEfficiencyCorr->isChecked());
    EXPECT_EQ(f.ePreviewInterval->text(), QStringLiteral("40"));
    EXPECT_EQ(f.eTFullDef->text(), QStringLiteral("90"));
}

TEST_F(SettingsDialog, CloseShowsTheCorrectedFieldsAndBoxes)
{
    TFormSet& f = openWithCurve(1024, 1, 1024);
    // Close repairs the bad fields. "abc" becomes the default 300, the empty field becomes 1 and
    // "x" becomes 1. Checked preview is cleared, and SaveGauss turns ShowGauss back on.
    f.eTFullDef->setText(QStringLiteral("abc"));
    f.eRedraw->setText(QString());
    f.cbShowPreview->setChecked(true);
    f.ePreviewInterval->setText(QStringLiteral("x"));
    f.cbShowGauss->setChecked(false);
    f.cbSaveGauss->setChecked(true);
    f.cbStairs->setChecked(true);
    f.btOK->click();

    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.eTFullDef->text(), QStringLiteral("300"));
    EXPECT_EQ(f.eRedraw->text(), QStringLiteral("1"));
    EXPECT_EQ(f.ePreviewInterval->text(), QStringLiteral("1"));
    EXPECT_FALSE(f.cbShowPreview->isChecked());
    EXPECT_TRUE(f.cbShowGauss->isChecked());
    // Stairs reaches the open curve on Close with one repaint. No question is asked because the
    // channel count did not change.
    EXPECT_TRUE(store.curve(0).stairs);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_TRUE(prompts.shown().empty());

    f.show();
    f.FormShow();
    f.cbStairs->setChecked(false);
    // Escape goes the same way as Close and applies the unchecked Stairs to the curve.
    QTest::keyClick(&f, Qt::Key_Escape); // Esc is Close
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(store.curve(0).stairs);
}

// "Save as Default" used to keep the last integer typed, Close the default.
TEST_F(SettingsDialog, FitFieldWithoutAnIntegerIsSavedAsItsDefault)
{
    TFormSet& f = create();
    f.show();
    f.eMaxFitT->setText(QStringLiteral("12"));
    // The last integer typed was 12, yet Save as Default stores the default 5 and keeps the dialog
    // open.
    f.eMaxFitT->setText(QStringLiteral("12x"));
    f.b_SaveDefault->click();
    EXPECT_TRUE(f.isVisible());

    Settings saved;
    int chanNum = 0;
    // Read into a separate Settings so the live values cannot hide what was written. chanNum is
    // only an output here.
    files.LoadDialogSettings(files.defaultsPath(), saved, chanNum);
    EXPECT_EQ(saved.MaxFitT, 5);
    f.btOK->click();
    EXPECT_EQ(settings.MaxFitT, 5);
    EXPECT_EQ(f.eMaxFitT->text(), QStringLiteral("5"));
}

TEST_F(SettingsDialog, ChannelCountChangeAsksAndNoShowsTheOldCountAgain)
{
    TFormSet& f = openWithCurve(1024, 100, 900);
    // Picks a different channel item than the table's 1024 before Close.
    f.rgChanNum->button(3)->click();
    // The answer is queued before the click that asks, and the scripted prompt uses it when the
    // question appears.
    prompts.answer(Answer::No, QuestionButtons::YesNo);
    f.btOK->click();

    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("Number of channels has been changed. Do you want to continue and "
                             "delete previously acquired data? You can choose \"No\" and save "
                             "data."));
    EXPECT_EQ(prompts.shown()[0].buttons, (QStringList{"Yes", "No"}));
    // No still closes the dialog. The item goes back to 1024, and the table's count and
    // calibration stay as they were.
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.rgChanNum->checkedButton()->text(), QStringLiteral("1024"));
    EXPECT_EQ(store.chanNum, 1024);
    EXPECT_DOUBLE_EQ(cal.n2, 900);
}

// A file brought 1000 channels, which the "1024" item stands for; clicking
// that item, although it is already checked, asks for 1024 channels.
TEST_F(SettingsDialog, ClickOnTheCheckedItemTakesItsCount)
{
    // With 1000 channels the 1024 item is checked. Clicking it still counts as a change request.
    TFormSet& f = openWithCurve(1000, 10, 990);
    QAbstractButton* item1024 = f.rgChanNum->button(2);
    ASSERT_TRUE(item1024->isChecked());
    item1024->click();
    prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    f.btOK->click();

    ASSERT_EQ(prompts.shown().size(), 1u);
    // Yes runs the host's File/New once, which empties the table at 1024 channels.
    EXPECT_EQ(host.newRuns, 1);
    EXPECT_EQ(store.chanNum, 1024);
    EXPECT_FALSE(store.HasRealCurves());
}

TEST_F(SettingsDialog, LoadDefaultsWithTheSameCountStaysOpenAndShowsThem)
{
    // The count in the file matches the table, so loading asks nothing. CalAsE=0 switches the
    // representation from the energy set just below.
    writeFile(files.defaultsPath(), "[MCA]\nmcaChanNum=1024\n[Measurement]\nTFull_Default=77\n"
                                    "DirectStart=0\n[Fit]\nMaxFitT=9\n[Calibration]\nCalAsE=0\n");
    cal.calAsE = true;
    TFormSet& f = openWithCurve(1024, 1, 1024);
    f.eTFullDef->setText(QStringLiteral("120"));
    f.b_loadDefault->click();

    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.chbDirectStart->isChecked());
    EXPECT_EQ(f.eMaxFitT->text(), QStringLiteral("9"));
    // The typed 120 survives loading, although the file holds TFull_Default=77.
    EXPECT_EQ(f.eTFullDef->text(), QStringLiteral("120"));
    // The curves went over to channel numbers with the representation.
    EXPECT_DOUBLE_EQ(store.curve(0).x.at(16), 17);
}

TEST_F(SettingsDialog, LoadDefaultsWithAnotherCountAsksAndYesCloses)
{
    writeFile(files.defaultsPath(), "[MCA]\nmcaChanNum=4096\n");
    TFormSet& f = openWithCurve(1024, 100, 900);
    // The count in the file differs, so loading itself asks ("will change" rather than Close's
    // "has been changed"). Yes closes and adopts 4096.
    prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    f.b_loadDefault->click();

    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("Number of channels will change. Do you want to continue and "
                             "delete previously acquired data? You can choose \"No\" and save "
                             "data."));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.rgChanNum->checkedButton()->text(), QStringLiteral("4096"));
    EXPECT_EQ(store.chanNum, 4096);
}

} // namespace
} // namespace quarvel
