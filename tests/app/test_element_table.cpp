// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/element_table_controller.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_TM.h"
#include "display/mca_prop.h"
#include "settings/mca_set.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quarvel;

namespace {

// The window with a spectrum of 1024 channels calibrated as 0.02 keV per
// channel (channel 1 is 0 keV) and shown in energy from 0 to 20 keV.
struct ElementTable : ::testing::Test {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    QPoint mouse{0, 0};

    ElementTable()
    {
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        form.FormSet()->setExecHook([](TFormSet&) { return 0; });
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        form.Chart1()->setCursorSource([this] { return mouse; });
        form.resize(941, 460);
        form.show();
        form.FormResize();
        form.settings().NoiseCalibrated = false;
        form.store().clearAll(1024);
        setRepresentation(true);
    }
    ~ElementTable() override { tm().hide(); }

    void setRepresentation(bool energy)
    {
        EnergyCalibration& cal = form.calibration();
        cal = EnergyCalibration{1.0, 1001.0, 0.0, 20.0, energy};
        form.store().rewriteX();
        form.Chart1()->setEnergyRepresentation(energy);
        form.Chart1()->xAxis->setRange(0, energy ? 20.0 : 1024.0);
        form.Chart1()->yAxis->setRange(0, 1000);
        form.Chart1()->repaintNow();
    }
    TFormTM& tm() { return form.elementTable().tableForm(); }
    void choose(int Z)
    {
        form.sbTMClick();
        tm().panel(Z)->click();
    }
    // Maroon pixels in the column of an energy: the solid marker lines.
    int maroonInColumn(double energy)
    {
        form.Chart1()->repaintNow();
        const QImage image = form.Chart1()->grab().toImage();
        const int x = qRound(form.Chart1()->xAxis->coordToPixel(energy));
        int n = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int y = 0; y < image.height(); ++y)
                n += image.pixelColor(x + dx, y) == QColor(128, 0, 0) ? 1 : 0;
        return n;
    }
    QPoint pixelOf(double x, double y) const
    {
        return {qRound(form.Chart1()->xAxis->coordToPixel(x)),
                qRound(form.Chart1()->yAxis->coordToPixel(y))};
    }
};

TEST_F(ElementTable, ChoosingAnElementShowsItsEnergies)
{
    form.sbTMClick();
    EXPECT_TRUE(tm().isVisible());
    EXPECT_EQ(tm().windowTitle(), QStringLiteral("Periodic Table"));
    EXPECT_EQ(tm().height(), TFormTM::CreatedHeight);
    EXPECT_FALSE(tm().eK->isVisible());
    EXPECT_EQ(tm().lbElement->text(), QStringLiteral("Choose the element:"));

    tm().panel(82)->click();
    EXPECT_EQ(tm().lbElement->text(), QStringLiteral("Energy in keV for Lead (Z=82):"));
    EXPECT_TRUE(tm().eL->isVisible());
    EXPECT_TRUE(tm().eL->text().endsWith(QStringLiteral("; L-III-Edge:13") +
                                         QLocale().decimalPoint() + QStringLiteral("03")));

    // a light element hides the L series and unchecks it for the next heavy one
    tm().panel(11)->click();
    EXPECT_FALSE(tm().eL->isVisible());
    EXPECT_FALSE(tm().cbL->isVisible());
    tm().panel(26)->click();
    EXPECT_TRUE(tm().cbL->isVisible());
    EXPECT_FALSE(tm().cbL->isChecked());
    EXPECT_TRUE(tm().table.showKMarkers);
    EXPECT_FALSE(tm().table.showLMarkers);

    // H does nothing; Md stands for fermium
    tm().panel(1)->click();
    EXPECT_EQ(tm().table.selectedZ, 26);
    tm().panel(101)->click();
    EXPECT_EQ(tm().lbElement->text(), QStringLiteral("Energy in keV for Fermium (Z=100):"));
    EXPECT_EQ(tm().table.elementSymbol, QStringLiteral("Fm"));
    EXPECT_TRUE(tm().panel(101)->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(tm().panel(26)->styleSheet().contains(QStringLiteral("white")));
}

// The table window is built on its first opening, not with the main window;
// the chart must paint without it and show its markers once it is there.
TEST_F(ElementTable, TheTableIsBuiltWhenFirstOpenedAndTheChartPaintsBeforeIt)
{
    EXPECT_FALSE(form.elementTable().tableBuilt());
    for (const QWidget* w : form.findChildren<QWidget*>())
        EXPECT_NE(w->windowTitle(), QStringLiteral("Periodic Table"));
    // Fe K-alpha, 6.40 keV, from the element line formulas
    EXPECT_EQ(maroonInColumn(6.40), 0);

    choose(26);
    EXPECT_TRUE(form.elementTable().tableBuilt());
    EXPECT_TRUE(tm().isVisible());
    EXPECT_NEAR(tm().table.energies.energyKAlpha, 6.40, 0.05);
    EXPECT_GT(maroonInColumn(tm().table.energies.energyKAlpha), form.Chart1()->height() / 2);
}

TEST_F(ElementTable, MarkersOnlyInEnergyRepresentationAndWhileOpen)
{
    choose(26);
    const double kAlpha = tm().table.energies.energyKAlpha;
    // the K-alpha line is 0.8 of the chart height, from the plot bottom up
    EXPECT_GT(maroonInColumn(kAlpha), form.Chart1()->height() / 2);

    setRepresentation(false);
    EXPECT_EQ(maroonInColumn(kAlpha), 0);

    setRepresentation(true);
    EXPECT_GT(maroonInColumn(kAlpha), 0);
    tm().FormKeyDown(Qt::Key_Escape);
    EXPECT_FALSE(tm().isVisible());
    EXPECT_FALSE(tm().table.showKMarkers);
    EXPECT_EQ(maroonInColumn(kAlpha), 0);

    // opening again brings the markers of the chosen element back
    form.sbTMClick();
    EXPECT_GT(maroonInColumn(kAlpha), 0);
}

TEST_F(ElementTable, AddCollectsLinesAndOpeningAgainEmptiesTheList)
{
    choose(29);
    tm().btAdd->click();
    EXPECT_EQ(tm().listText(), QStringLiteral("Copper (Cu): Kα, Kβ; Lα, Lβ; "));
    tm().btDelete->click();
    EXPECT_TRUE(tm().listText().isEmpty());
    tm().btAdd->click();
    tm().btReady->click();
    EXPECT_FALSE(tm().isVisible());
    form.sbTMClick();
    EXPECT_TRUE(tm().listText().isEmpty());
    EXPECT_EQ(tm().table.listCount, 0);
}

TEST_F(ElementTable, SpectrumNeedsTheEnergyCalibration)
{
    choose(26);
    setRepresentation(false);
    tm().btElSpectrum->click();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Energy calibration is missing!")});
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_FALSE(form.store().elementPreviewActive);
}

TEST_F(ElementTable, PreviewFollowsTheMouseAndTheClickCreatesTheCurve)
{
    choose(26);
    tm().btElSpectrum->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("No fit has been done yet. Standard values for electronic noise and "
                             "Fano factor will be used."));
    EXPECT_EQ(prompts.shown()[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(form.flags().toolsIdle);
    EXPECT_EQ(form.statusText(0),
              QStringLiteral("Click to set peak height! Right mouse button = Cancel."));
    EXPECT_TRUE(form.tmDraw().isActive());
    form.tmDraw().stop();

    // with the mouse at 500 counts the figure's peak reaches that height
    const double kAlpha = tm().table.energies.energyKAlpha;
    mouse = pixelOf(kAlpha, 500);
    form.tmDrawTimer();
    EXPECT_EQ(form.Chart1()->overlayFigures().size(), 2); // zero line and the curve
    EXPECT_EQ(form.elementTable().preview().previewAmplitude,
              mouse.y() - qRound(form.Chart1()->yAxis->coordToPixel(0)));

    ASSERT_FALSE(form.store().HasRealCurves());
    form.Chart1MouseDown(Qt::LeftButton, Qt::NoModifier, mouse);
    ASSERT_EQ(form.store().count(), 1); // the placeholder gave way
    const int c = form.store().count() - 1;
    const Curve& curve = form.store().curve(c);
    EXPECT_EQ(curve.title, QStringLiteral("Fe: K"));
    EXPECT_TRUE(curve.inLegend);
    EXPECT_EQ(form.store().fitCompCount, 0);
    EXPECT_EQ(form.store().slot(c, TElapsed), QStringLiteral("0"));
    EXPECT_EQ(form.store().slot(c, TFull), QStringLiteral("0"));

    // point index i is (i · 0.02) keV: the peak stands at K-alpha, 500 counts high
    const auto peak = std::max_element(curve.y.begin(), curve.y.end());
    EXPECT_NEAR(static_cast<double>(peak - curve.y.begin()), kAlpha / 0.02, 1.0);
    const double countsPerPixel = 1000.0 / form.Chart1()->axisRect()->height();
    EXPECT_NEAR(*peak, 500.0, 2 * countsPerPixel + 500 * 0.01);
    // K-beta, 0.135 of it, 0.654 keV higher
    const double kBeta = curve.y[static_cast<std::size_t>(std::lround(7.055 / 0.02))];
    EXPECT_GT(kBeta, 0.10 * 500);
    EXPECT_LT(kBeta, 0.20 * 500);

    // the figure that followed the mouse is gone and the tools are free again
    EXPECT_TRUE(form.Chart1()->overlayFigures().empty());
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_FALSE(form.store().elementPreviewActive);
    EXPECT_TRUE(form.statusText(0).isEmpty());
    EXPECT_FALSE(tm().isMinimized());
}

TEST_F(ElementTable, RightButtonCancelsThePreview)
{
    form.settings().NoiseCalibrated = true;
    choose(29);
    tm().btElSpectrum->click();
    EXPECT_TRUE(prompts.shown().empty()); // a fit was done: no message
    mouse = pixelOf(8, 300);
    form.tmDrawTimer();
    const int before = form.store().count();
    form.Chart1MouseDown(Qt::RightButton, Qt::NoModifier, mouse);
    EXPECT_EQ(form.store().count(), before);
    EXPECT_TRUE(form.Chart1()->overlayFigures().empty());
    EXPECT_TRUE(form.flags().toolsIdle);
    EXPECT_FALSE(form.tmDraw().isActive());
}

TEST_F(ElementTable, ClosedWhileAToolWaits)
{
    form.flags().toolsIdle = false;
    form.mnMTabelleClick();
    form.sbTMClick();
    EXPECT_FALSE(tm().isVisible());
}

} // namespace
