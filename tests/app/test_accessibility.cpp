// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_E_cal.h"
#include "app/curve_tools_controller.h"
#include "app/element_table_controller.h"
#include "app/firmware_update_controller.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/flash.h"
#include "detector/simulator_driver.h"
#include "display/mca_Ave.h"
#include "display/mca_TM.h"
#include "display/mca_axis.h"
#include "display/mca_math.h"
#include "display/mca_prop.h"
#include "keyboard_check.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"

#include <QAccessible>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace quarvel;

namespace {

// The main window offscreen with one measured curve. Its detector reports an
// older firmware, so that connecting offers the update. Every modal dialog
// is checked where its modal loop would run, as the user meets it.
struct AccessWindow {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{SimSource::Fe55, 1500.0, 2, 1}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    QString opening;
    int checked = 0;

    AccessWindow()
    {
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        form.FormSet()->setExecHook([this](QDialog& d) { return check(d); });
        form.FormProp()->setExecHook([this](QDialog& d) { return check(d); });
        form.FormAxis()->setExecHook([this](QDialog& d) { return check(d); });
        form.FormE_Cal()->setExecHook([this](QDialog& d) { return check(d); });
        form.curveTools().FormMath->setExecHook([this](QDialog& d) { return check(d); });
        form.curveTools().FormAve->setExecHook([this](QDialog& d) { return check(d); });
        form.firmwareUpdate().FormFlash->setExecHook([this](QDialog& d) { return check(d); });
        form.calibration().calAsE = false;
        form.resize(941, 460);
        form.show();
        form.FormResize();
        form.store().CreateNewSpectrum(QLatin1Char('N'));
    }

    // Shown as the modal loop would show it; closed again as by Cancel.
    int check(QWidget& w)
    {
        ++checked;
        w.show();
        QCoreApplication::processEvents();
        keyboard::expectNamedInReadingOrder(&w, opening);
        w.hide();
        return 0;
    }
};

struct OpenCase {
    const char* name;
    std::function<void(AccessWindow&)> open;
};

void checkElementTable(AccessWindow& w)
{
    w.form.sbTMClick();
    TFormTM& tm = w.form.elementTable().tableForm();
    // The fields and check boxes appear once an element is chosen.
    tm.panel(26)->click();
    w.check(tm);
}

void settingsPage(AccessWindow& w, TFormSet::Page page)
{
    w.form.showSettingsDialog(page);
}

const OpenCase openCases[] = {
    {"MainWindow", [](AccessWindow& w) { w.check(w.form); }},
    {"SettingsMeasurementPage",
     [](AccessWindow& w) { settingsPage(w, TFormSet::MeasurementPage); }},
    {"SettingsMcaPage", [](AccessWindow& w) { settingsPage(w, TFormSet::McaPage); }},
    {"SettingsGraphPage", [](AccessWindow& w) { settingsPage(w, TFormSet::GraphPage); }},
    {"SettingsFitPage", [](AccessWindow& w) { settingsPage(w, TFormSet::FitPage); }},
    {"SpectrumSettings", [](AccessWindow& w) { w.form.mnParameterDerDarstellungClick(); }},
    {"AxisDialogX", [](AccessWindow& w) { w.form.openAxisDialog(true); }},
    {"AxisDialogY", [](AccessWindow& w) { w.form.openAxisDialog(false); }},
    {"EnergyCalibration", [](AccessWindow& w) { w.form.mnNToEClick(); }},
    {"SpectrumCalculator", [](AccessWindow& w) { w.form.mnMathClick(); }},
    {"Averaging", [](AccessWindow& w) { w.form.mnAveragingClick(); }},
    {"PeriodicTable", checkElementTable},
    {"FirmwareUpdate",
     [](AccessWindow& w) {
         w.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
         w.form.tmConnectTimer();
     }},
};

struct EveryForm : ::testing::TestWithParam<OpenCase>, AccessWindow {};

TEST_P(EveryForm, ControlsAreNamedByTheirCaptionsAndTabFollowsTheLayout)
{
    opening = QString::fromLatin1(GetParam().name);
    GetParam().open(*this);
    EXPECT_EQ(checked, 1) << "the form was not opened";
}

INSTANTIATE_TEST_SUITE_P(Forms, EveryForm, ::testing::ValuesIn(openCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks the accessible tree as a screen reader does, bounded by the number of
// objects the window holds; notes the role of every named node.
void collectNamed(QAccessibleInterface* node, int budget,
                  std::map<QString, QAccessible::Role>& roles, int& visited)
{
    if (node == nullptr || visited >= budget)
        return;
    ++visited;
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        roles.emplace(name, node->role());
    for (int i = 0; i < node->childCount(); ++i)
        collectNamed(node->child(i), budget, roles, visited);
}

struct ButtonRow : ::testing::Test, AccessWindow {};

TEST_F(ButtonRow, EveryButtonIsFoundInTheAccessibleTreeUnderItsHint)
{
    std::map<QString, QAccessible::Role> roles;
    int visited = 0;
    const int budget = static_cast<int>(form.findChildren<QObject*>().size()) + 1;
    collectNamed(QAccessible::queryAccessibleInterface(&form), budget, roles, visited);

    // Disabled buttons too: a screen reader lists them greyed. Sixteen buttons:
    // the row above the chart and the freeze button of the pulse view.
    const auto buttons = form.centralWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 16);
    for (QToolButton* b : buttons) {
        SCOPED_TRACE(b->toolTip().toStdString());
        ASSERT_FALSE(b->toolTip().isEmpty());
        const auto found = roles.find(b->toolTip());
        ASSERT_NE(found, roles.end());
        // A toggle button says whether it is down, as a check box does.
        EXPECT_EQ(found->second, b->isCheckable() ? QAccessible::CheckBox : QAccessible::Button);
    }
}

} // namespace
