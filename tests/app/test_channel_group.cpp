// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The channel entries as a radio group, and the questions whose Yes deletes
// the curves.
#include "settings/mca_init.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quarvel {
namespace {

// Every host callback is empty, so the dialog runs with no main window behind it and no question's
// answer can start a new file.
class NoNewHost final : public SettingsHost {
public:
    void runNewFile() override {}
    void sessionReloaded() override {}
    void applyGrid(bool) override {}
    void storeWindowState(Settings&) override {}
    void repaintChart() override {}
};

// Each member is built from those above it; the dialog itself is made only by open(), so every
// case starts from a fresh one.
struct ChannelDialog : testing::Test {
    QTemporaryDir dir;
    SettingsStore files{dir.path() + u'/', QLocale::c()};
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration cal;
    CurveStore store{prompts, settings, cal};
    NoNewHost host;
    std::unique_ptr<TFormSet> form;

    TFormSet& open()
    {
        // Replacing the unique_ptr destroys the previous dialog. The spectrum is created
        // afterwards so the store holds a real curve the questions could delete.
        form = std::make_unique<TFormSet>(prompts, files, settings, store, cal, host);
        store.CreateNewSpectrum(u'N');
        form->show();
        form->FormShow();
        return *form;
    }
};

TEST_F(ChannelDialog, QuestionsWhoseYesDeletesTheCurvesPresetNo)
{
    struct Case {
        const char* name;
        std::function<void(ChannelDialog&)> ask;
    };
    const Case cases[] = {
        {"Escape after a channel change",
         [](ChannelDialog& d) {
             // Button 3 differs from the checked 1024-channel entry (id 2), so Escape has a
             // channel change to discard.
             d.form->rgChanNum->button(3)->click();
             QTest::keyClick(d.form.get(), Qt::Key_Escape);
         }},
        {"Load Default Settings of another count",
         [](ChannelDialog& d) {
             // Writes a defaults file in INI form whose channel count, 4096, differs from the
             // current one, so loading it must ask.
             QFile f(d.files.defaultsPath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[MCA]\nmcaChanNum=4096\n");
             f.close();
             d.form->b_loadDefaultClick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so shown() holds only the question of this case.
        prompts.clear();
        open();
        c.ask(*this);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].buttons, (QStringList{"Yes", "No"}));
        EXPECT_EQ(prompts.shown()[0].preset, QStringLiteral("No"));
        // Unanswered, as Enter answers it: the curves stay.
        EXPECT_TRUE(store.HasRealCurves());
    }
}

TEST_F(ChannelDialog, TabLandsOnTheCheckedEntryAndArrowsMoveTheCheck)
{
    TFormSet& f = open();
    // The MCA page holds the radio group; on another page its buttons are hidden and take no
    // focus.
    f.PageControl1->setCurrentIndex(TFormSet::McaPage);
    ASSERT_EQ(f.rgChanNum->checkedId(), 2); // 1024 channels
    f.activateWindow();
    QCoreApplication::processEvents();
    // Key presses move focus only in the active window, so the test stops here if activation
    // failed.
    ASSERT_EQ(QApplication::activeWindow(), &f);

    f.PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
    // Tab from the tab bar lands on the checked entry of the group, not its first button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.rgChanNum->button(2));

    // Arrow keys move focus and check together: Right goes from id 2 to 3, two Lefts from 3 down
    // to 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), f.rgChanNum->button(3));
    EXPECT_EQ(f.rgChanNum->checkedId(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(f.rgChanNum->checkedId(), 1);

    // Back into the group from its other side, still onto the checked entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab leaves the group instead of visiting its other buttons.
    EXPECT_NE(QApplication::focusWidget(), f.rgChanNum->button(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.rgChanNum->button(1));
}

} // namespace
} // namespace quarvel
