// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs nobody sees while the window comes up are built when they are first
// needed. What they hold must not depend on when that is: the settings of the
// last session apply from the start, a dialog opened late shows the values the
// window holds (not the file as it is then), and a session that never opened
// the dialog saves the settings it started with.
#include "app/long_term_controller.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "settings/mca_init.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>

using namespace quarvel;

namespace {

// The settings dialog's part of a session and the long-term fields, with
// values that differ from every default.
const char* const Session = "[Measurement]\nDirectStart=1\nAuto=1\nPeriod_Auto=45\nN_auto=7\n"
                            "[MCA]\nmcaChanNum=4096\n"
                            "[Graph]\nGrid=1\nStairs=1\n"
                            "[Fit]\nMaxFitT=17\nPreviewInterval=4\nFitMethod=1\n";

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// key=value lines of one section of an INI text, read without the program's
// own reader.
QString iniValue(const QString& path, const QString& section, const QString& key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    QString current;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            current = line.mid(1, line.size() - 2);
        } else if (current.compare(section, Qt::CaseInsensitive) == 0) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
    }
    return QStringLiteral("<missing>");
}

struct LateDialogs : ::testing::Test {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    std::unique_ptr<TForm1> form;

    QString sessionPath() const
    {
        return settingsDir.path() + QStringLiteral("/quarvel.lastsession");
    }

    // A window started on `Session`; nothing here touches its dialogs.
    TForm1& start()
    {
        writeFile(sessionPath(), Session);
        form = std::make_unique<TForm1>(
            MainWindowDeps{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')});
        for (QTimer* t : {&form->tmConnect(), &form->tmUpdate(), &form->tmDraw(),
                          &form->tmCursorCoord(), &form->tmAuto()})
            t->stop();
        return *form;
    }
};

} // namespace

TEST_F(LateDialogs, TheSessionsSettingsApplyBeforeTheSettingsDialogIsOpened)
{
    TForm1& f = start();
    ASSERT_EQ(f.settingsFiles().lastSessionPath(), sessionPath());

    EXPECT_TRUE(f.chart()->xAxis->grid()->visible()) << "Grid=1 shows the grid at start";
    EXPECT_EQ(f.chosenChannelCount(), 4096);
    f.mnNewFileClick();
    EXPECT_EQ(f.store().chanNum, 4096) << "New takes the session's channel count";

    // A long-term series started from the menu takes the session's period and
    // count, as the dialog's fields would give them.
    f.tmConnectTimer();
    ASSERT_TRUE(f.detectorConnected());
    f.mnStartAutoClick();
    EXPECT_TRUE(f.measuring());
    EXPECT_EQ(f.longTerm().series().periodSec(), 45);
    EXPECT_EQ(f.longTerm().series().count(), 7);
    f.mnStopAutoClick();
}

TEST_F(LateDialogs, ADialogOpenedLateShowsTheValuesHeldNotTheFileAsItIsThen)
{
    TForm1& f = start();
    // Another program, or an earlier run, rewrites the file after the start.
    writeFile(sessionPath(), "[Measurement]\nAuto=0\nPeriod_Auto=9\n[MCA]\nmcaChanNum=256\n"
                             "[Graph]\nGrid=0\n[Fit]\nMaxFitT=3\nFitMethod=0\n");

    TFormSet* set = f.FormSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set, f.FormSet()) << "built once";
    EXPECT_TRUE(set->chbAuto->isChecked());
    EXPECT_TRUE(set->chbDirectStart->isChecked());
    EXPECT_TRUE(set->cbGrid->isChecked());
    EXPECT_TRUE(set->cbStairs->isChecked());
    EXPECT_EQ(set->periodText(), QStringLiteral("45"));
    EXPECT_EQ(set->eMaxFitT->text(), QStringLiteral("17"));
    EXPECT_EQ(set->ePreviewInterval->text(), QStringLiteral("4"));
    EXPECT_EQ(set->cbFitMethod->currentIndex(), 1);
    EXPECT_EQ(set->channelItem(), 4) << "4096 channels";
    EXPECT_TRUE(f.chart()->xAxis->grid()->visible()) << "building the dialog reads nothing";
}

TEST_F(LateDialogs, ASessionThatNeverOpenedTheDialogSavesTheSettingsItStartedWith)
{
    TForm1& f = start();
    ASSERT_TRUE(f.FormClose());

    const struct {
        const char* section;
        const char* key;
        const char* value;
    } kept[] = {
        {"Measurement", "DirectStart", "1"},
        {"Measurement", "Auto", "1"},
        {"Measurement", "Period_Auto", "45"},
        {"Measurement", "N_auto", "7"},
        {"MCA", "mcaChanNum", "4096"},
        {"Graph", "Grid", "1"},
        {"Graph", "Stairs", "1"},
        {"Fit", "MaxFitT", "17"},
        {"Fit", "PreviewInterval", "4"},
        {"Fit", "FitMethod", "1"},
    };
    for (const auto& k : kept)
        EXPECT_EQ(
            iniValue(sessionPath(), QString::fromLatin1(k.section), QString::fromLatin1(k.key)),
            QString::fromLatin1(k.value))
            << k.section << '/' << k.key;
}
