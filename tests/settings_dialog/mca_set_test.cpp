#include "analysis/calibration.h"
#include "support/scripted_prompts.h"
#include "settings/mca_init.h"
#include "settings/mca_set.h"
#include "settings/settings.h"
#include "spectra/curve_store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quarvel {
namespace {

class RecordingHost final : public SettingsHost {
public:
    void runNewFile() override
    {
        ++newRuns;
        if (onNew)
            onNew();
    }
    void sessionReloaded() override { ++reloads; }
    void applyGrid(bool on) override { grid = on; }
    void storeWindowState(Settings& s) override
    {
        s.WindowState = 0;
        s.Top = 21;
        s.Left = 34;
        s.Width = 800;
        s.Height = 600;
        s.Xmin = 2.5;
        s.Xmax = 30.25;
        s.log = true;
    }
    void repaintChart() override { ++repaints; }

    std::function<void()> onNew;
    int newRuns = 0;
    int reloads = 0;
    int repaints = 0;
    std::optional<bool> grid;
};

class SettingsDialog : public testing::Test {
protected:
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    TFormSet& create()
    {
        form = std::make_unique<TFormSet>(prompts, files, settings, store, cal, host);
        // File/New as the main window runs it: the table is emptied and takes
        // the dialog's channel choice.
        host.onNew = [this] {
            store.skipSaveAsk = false;
            store.clearAll(channelCountOf(form->channelItem()));
        };
        return *form;
    }

    // An open dialog on a table that holds a measured curve.
    TFormSet& openWithCurve(int chanNum, double n1, double n2)
    {
        store.chanNum = chanNum;
        cal.n1 = n1;
        cal.n2 = n2;
        TFormSet& f = create();
        store.chanNum = chanNum; // creation read the (missing) last session
        cal.n1 = n1;
        cal.n2 = n2;
        store.CreateNewSpectrum(u'N');
        f.show();
        f.FormShow();
        return f;
    }

    QTemporaryDir dir;
    SettingsStore files{dir.path() + u'/', QLocale::c()};
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration cal;
    CurveStore store{prompts, settings, cal};
    RecordingHost host;
    std::unique_ptr<TFormSet> form;
};

TEST_F(SettingsDialog, CreationShowsTheDialogPartOfTheLastSession)
{
    struct Case {
        QByteArray file;
        int chanNum;
        int item;
    };
    for (const Case& c :
         {Case{"[MCA]\nmcaChanNum=4096\n[Measurement]\nAuto=1\nDirectStart=0\n[Graph]\nGrid=1\n"
               "[Fit]\nMaxFitT=17\nPreviewInterval=4\nSaveGauss=1\n",
               4096, 4},
          Case{"[MCA]\nmcaChanNum=256\n", 256, 0}}) {
        writeFile(files.lastSessionPath(), c.file);
        settings.RedrawInterval = 3; // read by the main window before the dialog exists
        TFormSet& f = create();
        EXPECT_EQ(store.chanNum, c.chanNum);
        EXPECT_EQ(f.rgChanNum->checkedId(), c.item);
        EXPECT_EQ(f.channelItem(), c.item);
        EXPECT_EQ(f.eRedraw->text(), QStringLiteral("3"));
        EXPECT_EQ(f.ePeriod->isEnabled(), settings.Auto);
        EXPECT_EQ(f.eNAuto->isEnabled(), settings.Auto);
        EXPECT_EQ(f.chbDirectStart->isChecked(), settings.DirectStart);
        EXPECT_EQ(host.grid, settings.Grid);
        EXPECT_EQ(f.eMaxFitT->text(), QString::number(settings.MaxFitT));
        EXPECT_EQ(f.cbSaveGauss->isChecked(), settings.SaveGauss);
    }
    EXPECT_FALSE(settings.Auto); // the second file has no such key
    EXPECT_EQ(settings.MaxFitT, 5);
}

TEST_F(SettingsDialog, ControlsAreTheLiveValues)
{
    TFormSet& f = create();
    f.show();
    f.chbDirectStart->click();
    EXPECT_FALSE(settings.DirectStart);
    f.chbAuto->setChecked(true);
    EXPECT_TRUE(settings.Auto);
    EXPECT_TRUE(f.ePeriod->isEnabled());
    EXPECT_TRUE(f.eNAuto->isEnabled());
    f.chbAuto->setChecked(false); // as a finished long-term series does
    EXPECT_FALSE(f.ePeriod->isEnabled());
    f.eMaxFitT->setText(QStringLiteral("12"));
    EXPECT_EQ(settings.MaxFitT, 12);
    f.eMaxFitT->setText(QStringLiteral("12x"));
    EXPECT_EQ(settings.MaxFitT, 12);
    // The duration takes effect on Close only.
    f.eTFullDef->setText(QStringLiteral("45"));
    EXPECT_EQ(settings.TFull_Default, 300);
}

TEST_F(SettingsDialog, OpeningShowsValuesChangedElsewhere)
{
    TFormSet& f = create();
    settings.Stairs = true; // as a spectrum file sets them
    settings.EfficiencyCorr = true;
    settings.PreviewInterval = 40;
    settings.TFull_Default = 90;
    f.FormShow();
    EXPECT_TRUE(f.cbStairs->isChecked());
    EXPECT_TRUE(f.chbEfficiencyCorr->isChecked());
    EXPECT_EQ(f.ePreviewInterval->text(), QStringLiteral("40"));
    EXPECT_EQ(f.eTFullDef->text(), QStringLiteral("90"));
    f.btOKClick();
    EXPECT_TRUE(settings.Stairs);
    EXPECT_EQ(settings.PreviewInterval, 40);
}

TEST_F(SettingsDialog, CloseReplacesWhatIsNoIntegerByItsDefault)
{
    struct Case {
        QLineEdit* TFormSet::*field;
        const char* text;
        int Settings::*value;
        int expected;
        const char* shown;
    };
    const Case cases[] = {
        {&TFormSet::eTFullDef, "abc", &Settings::TFull_Default, 300, "300"},
        {&TFormSet::eTFullDef, " 120 ", &Settings::TFull_Default, 120, " 120 "},
        {&TFormSet::eRedraw, "", &Settings::RedrawInterval, 1, "1"},
        {&TFormSet::eRedraw, "0", &Settings::RedrawInterval, 0, "0"},
        {&TFormSet::eRedraw, "2.5", &Settings::RedrawInterval, 1, "1"},
        {&TFormSet::eMaxFitT, "fast", &Settings::MaxFitT, 5, "5"},
        {&TFormSet::ePreviewInterval, "", &Settings::PreviewInterval, 1, "1"},
    };
    TFormSet& f = create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        f.cbShowPreview->setChecked(true);
        (f.*c.field)->setText(QString::fromLatin1(c.text));
        f.btOKClick();
        EXPECT_EQ(settings.*c.value, c.expected);
        EXPECT_EQ((f.*c.field)->text(), QString::fromLatin1(c.shown));
        // Only a preview interval that is no integer switches the preview off.
        EXPECT_EQ(settings.ShowPreview, c.field != &TFormSet::ePreviewInterval);
    }
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(SettingsDialog, CloseAppliesDisplayAndFitOptions)
{
    TFormSet& f = openWithCurve(1024, 1, 1024);
    store.CreateNewSpectrum(u'M');
    store.CreateNewSpectrum(u'N');
    f.cbShowGauss->setChecked(false);
    f.cbSaveGauss->setChecked(true);
    f.cbGrid->setChecked(true);
    f.cbStairs->setChecked(true);
    f.btOKClick();

    EXPECT_TRUE(f.cbShowGauss->isChecked());
    EXPECT_TRUE(settings.ShowGauss);
    EXPECT_EQ(host.grid, true);
    for (int i = 0; i < store.count(); ++i)
        EXPECT_EQ(store.curve(i).stairs, store.title(i).startsWith(u'N')) << i;
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(host.repaints, 1);

    f.show();
    f.FormShow();
    f.cbStairs->setChecked(false);
    QTest::keyClick(&f, Qt::Key_Escape); // Esc is Close
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(store.curve(0).stairs);
}

TEST_F(SettingsDialog, ChannelCountChangeAsksAndRescalesTheCalibration)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        prompts.clear();
        host.newRuns = 0;
        store.clearAll(1024);
        TFormSet& f = openWithCurve(1024, 100, 900);
        f.rgChanNum->button(3)->click();
        prompts.answer(answer);
        f.btOKClick();

        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
        EXPECT_EQ(prompts.shown()[0].text,
                  QStringLiteral("Number of channels has been changed. Do you want to continue "
                                 "and delete previously acquired data? You can choose \"No\" and "
                                 "save data."));
        EXPECT_FALSE(f.isVisible());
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
            EXPECT_EQ(f.channelItem(), 2);
            EXPECT_DOUBLE_EQ(cal.n1, 100);
            EXPECT_DOUBLE_EQ(cal.n2, 900);
        }
    }
}

TEST_F(SettingsDialog, ChannelCountChangeWithoutCurvesAsksNothing)
{
    TFormSet& f = create();
    cal.n1 = 100;
    cal.n2 = 900;
    f.FormShow();
    f.rgChanNum->button(1)->click();
    f.btOKClick();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(store.chanNum, 512);
    EXPECT_DOUBLE_EQ(cal.n1, 50);
    EXPECT_DOUBLE_EQ(cal.n2, 450);
    EXPECT_EQ(host.newRuns, 0);
}

// A spectrum file may bring a count no choice stands for; closing the dialog
// without touching the choice must leave it fitting the curves that hold it.
TEST_F(SettingsDialog, UntouchedChoiceKeepsACountFromAFile)
{
    TFormSet& f = openWithCurve(1000, 10, 990);
    EXPECT_EQ(f.channelItem(), 2);
    f.btOKClick();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(store.chanNum, 1000);
    EXPECT_DOUBLE_EQ(cal.n2, 990);

    f.show();
    f.FormShow();
    f.rgChanNum->button(3)->click();
    prompts.answer(Answer::No);
    f.btOKClick();
    EXPECT_EQ(store.chanNum, 1000);
    EXPECT_DOUBLE_EQ(cal.n1, 10);
}

TEST_F(SettingsDialog, LoadDefaultsWithTheSameChannelCount)
{
    writeFile(files.defaultsPath(),
              "[MCA]\nmcaChanNum=1024\n[Measurement]\nTFull_Default=77\nDirectStart=0\n"
              "[Graph]\nRedrawInterval=5\nGrid=1\n[Fit]\nMaxFitT=9\n"
              "[Calibration]\nn1=3\nn2=1000\nE2=50\n");
    TFormSet& f = openWithCurve(1024, 100, 900);
    f.eTFullDef->setText(QStringLiteral("120"));
    f.b_loadDefault->click();

    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(host.reloads, 1);
    EXPECT_EQ(settings.TFull_Default, 77);
    EXPECT_DOUBLE_EQ(cal.n1, 3);
    EXPECT_DOUBLE_EQ(cal.E2, 50);
    EXPECT_FALSE(f.chbDirectStart->isChecked());
    EXPECT_EQ(host.grid, true);
    EXPECT_EQ(f.eMaxFitT->text(), QStringLiteral("9"));
    // The measurement fields keep what they showed ...
    EXPECT_EQ(f.eTFullDef->text(), QStringLiteral("120"));
    EXPECT_EQ(f.eRedraw->text(), QStringLiteral("1"));

    // ... and Close takes them over the values just loaded, while the loaded
    // calibration stays.
    f.btOKClick();
    EXPECT_EQ(settings.TFull_Default, 120);
    EXPECT_EQ(settings.RedrawInterval, 1);
    EXPECT_DOUBLE_EQ(cal.n1, 3);
    EXPECT_DOUBLE_EQ(cal.n2, 1000);
    EXPECT_TRUE(store.HasRealCurves());
}

TEST_F(SettingsDialog, LoadDefaultsWithAnotherChannelCount)
{
    writeFile(files.defaultsPath(), "[MCA]\nmcaChanNum=4096\n[Measurement]\nTFull_Default=77\n"
                                    "[Calibration]\nn1=8\nn2=4000\n");
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        prompts.clear();
        TFormSet& f = openWithCurve(1024, 100, 900);
        prompts.answer(answer);
        f.b_loadDefault->click();

        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
        EXPECT_EQ(prompts.shown()[0].text,
                  QStringLiteral("Number of channels will change. Do you want to continue and "
                                 "delete previously acquired data? You can choose \"No\" and save "
                                 "data."));
        if (answer == Answer::No) {
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(store.chanNum, 1024);
            EXPECT_EQ(settings.TFull_Default, 300);
            EXPECT_DOUBLE_EQ(cal.n1, 100);
            EXPECT_TRUE(store.HasRealCurves());
            EXPECT_EQ(host.newRuns, 0);
        } else {
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(store.chanNum, 4096);
            EXPECT_EQ(f.channelItem(), 4);
            EXPECT_EQ(settings.TFull_Default, 77);
            EXPECT_DOUBLE_EQ(cal.n1, 8);
            EXPECT_DOUBLE_EQ(cal.n2, 4000);
            EXPECT_FALSE(store.HasRealCurves());
            EXPECT_EQ(host.newRuns, 1);
            EXPECT_EQ(host.reloads, 1);
        }
    }
}

TEST_F(SettingsDialog, SaveAsDefaultWritesWindowDialogAndSharedValues)
{
    TFormSet& f = create();
    f.show();
    f.chbEfficiencyCorr->setChecked(true);
    f.ePreviewInterval->setText(QStringLiteral("25"));
    settings.TFull_Default = 60;
    cal.E2 = 40.5;
    f.b_SaveDefault->click();
    EXPECT_TRUE(f.isVisible());

    Settings s;
    int chanNum = 0;
    EnergyCalibration c;
    files.LoadSession(files.defaultsPath(), s, chanNum, c);
    files.LoadDialogSettings(files.defaultsPath(), s, chanNum);
    EXPECT_EQ(s.WindowState, 0);
    EXPECT_EQ(s.Left, 34);
    EXPECT_DOUBLE_EQ(s.Xmax, 30.25);
    EXPECT_TRUE(s.log);
    EXPECT_TRUE(s.EfficiencyCorr);
    EXPECT_EQ(s.PreviewInterval, 25);
    EXPECT_EQ(s.TFull_Default, 60);
    EXPECT_DOUBLE_EQ(c.E2, 40.5);
    EXPECT_EQ(chanNum, 1024);
}

} // namespace
} // namespace quarvel
