// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// Tables of 8 channels in channel representation. The exec hook replaces the modal loop: it
// records which curve the dialog was bound to and runs the current test work inside it.
class PropTest : public ::testing::Test {
protected:
    PropTest()
    {
        calibration.calAsE = false;
        store.chanNum = 8;
        form.setExecHook([this](TFormProp& f) {
            execFor.push_back(store.propCurve);
            if (onExec)
                onExec(f);
            // The value returned as the modal result, so showModal returns at once.
            return 0;
        });
    }

    void addCurves(int n)
    {
        // NewMeasuredSpectrum reports failure with a negative index, and the loop stops at the
        // first one.
        for (int i = 0; i < n; ++i)
            ASSERT_GE(store.NewMeasuredSpectrum(), 0);
    }

    // Opens the dialog for `index` the way the window does and runs `work`
    // inside the modal loop.
    void openFor(int index, std::function<void(TFormProp&)> work)
    {
        // propCurve is set before showModal because the dialog reads its curve from the store.
        // onExec is cleared afterwards so legend-driven opens run no stale work.
        onExec = std::move(work);
        store.propCurve = index;
        form.showModal();
        onExec = nullptr;
    }

    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    // Read through lambdas at call time, so a test can change them after the form is built.
    bool measuring = false;
    bool toolsIdle = true;
    TFormProp form{store, prompts,
                   PropEnvironment{[this] { return measuring; }, [this] { return toolsIdle; }}};
    std::vector<int> execFor;
    std::function<void(TFormProp&)> onExec;
};

TEST_F(PropTest, ColourThreeMakesAHollowSymbolFilledBlue)
{
    addCurves(2);
    openFor(1, [](TFormProp& f) {
        f.applyListIndex(PropList::Symbol, 2); // hollow circle
        // Colour 3 on the hollow circle sets colour, outline, fill and the remembered curve colour
        // all to 0x0000FF. The slots hold the list indices as text.
        f.applyListIndex(PropList::Color, 3);
    });
    const Curve& c = store.curve(1);
    EXPECT_EQ(c.color, 0x0000FFu);
    EXPECT_EQ(c.symbolOutline, 0x0000FFu);
    EXPECT_EQ(c.symbolFill, 0x0000FFu);
    EXPECT_EQ(c.curveColor, 0x0000FFu) << "a later Show restores blue";
    EXPECT_TRUE(c.symbolVisible);
    EXPECT_EQ(store.slot(1, ColorIdx), QStringLiteral("3"));
    EXPECT_EQ(store.slot(1, SymbolIdx), QStringLiteral("2"));

    // The chart draws what the dialog set.
    ChartView chart(store);
    // A chart built from the same store draws at once. Its pen and scatter brush must show the
    // blue the dialog set.
    chart.repaintNow();
    EXPECT_EQ(chart.curveGraph(1)->pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(chart.curveGraph(1)->scatterStyle().brush().color(), QColor(0, 0, 255));
}

TEST_F(PropTest, EachListPassesTheUsersChoiceToItsCurve)
{
    addCurves(2);
    struct Case {
        // A pointer to member, so one loop can drive each list of any dialog instance.
        QComboBox* TFormProp::*box;
        int entry;
        int slot;
    };
    const Case cases[] = {{&TFormProp::ce_color, 4, ColorIdx},
                          {&TFormProp::ce_Line, 2, LineIdx},
                          {&TFormProp::ce_Width, 3, WidthIdx},
                          {&TFormProp::ce_Symbol, 9, SymbolIdx},
                          {&TFormProp::ce_Size, 1, SizeIdx}};
    // Curve 0's slots before the change, indexed by slot − ColorIdx. This relies on ColorIdx
    // through SizeIdx being consecutive in this order.
    const QStringList untouched = {store.slot(0, ColorIdx), store.slot(0, LineIdx),
                                   store.slot(0, WidthIdx), store.slot(0, SymbolIdx),
                                   store.slot(0, SizeIdx)};
    openFor(1, [&](TFormProp& f) {
        for (const Case& c : cases) {
            QComboBox* box = f.*c.box;
            box->setCurrentIndex(c.entry);
            // setCurrentIndex does not emit activated, which Qt sends only for user choices, so
            // the signal is emitted by hand.
            emit box->activated(c.entry);
        }
    });
    for (const Case& c : cases) {
        EXPECT_EQ(store.slot(1, c.slot), QString::number(c.entry)) << c.slot;
        EXPECT_EQ(store.slot(0, c.slot), untouched[c.slot - ColorIdx])
            << "only the dialog's curve changes";
    }
    const Curve& curve = store.curve(1);
    EXPECT_EQ(curve.color, 0xFF00FFu);
    EXPECT_EQ(curve.lineStyle, LineStyle::Dot);
    EXPECT_EQ(curve.lineWidth, 4);
    EXPECT_EQ(curve.symbol, SymbolShape::Triangle);
    EXPECT_EQ(curve.symbolFill, 0xFF00FFu);
    EXPECT_EQ(curve.symbolSize, 2);
}

TEST_F(PropTest, ListsShowTheCurveAsDrawn)
{
    addCurves(2);
    // Set through the store, not the dialog, so the lists must be read back from the curve. Colour
    // is untouched and shows entry 1.
    store.applyListIndex(1, PropList::Line, 1);
    store.applyListIndex(1, PropList::Width, 2);
    store.applyListIndex(1, PropList::Symbol, 8);
    store.applyListIndex(1, PropList::Size, 0);
    openFor(1, [](TFormProp& f) {
        EXPECT_EQ(f.ce_color->currentIndex(), 1);
        EXPECT_EQ(f.ce_Line->currentIndex(), 1);
        EXPECT_EQ(f.ce_Width->currentIndex(), 2);
        EXPECT_EQ(f.ce_Symbol->currentIndex(), 8);
        EXPECT_EQ(f.ce_Size->currentIndex(), 0);
    });

    // A hidden (white) curve leaves the colour list where it was.
    ASSERT_TRUE(store.hideCurve(0));
    openFor(0, [](TFormProp& f) {
        EXPECT_EQ(f.ce_color->currentIndex(), 1);
        EXPECT_EQ(f.ce_Symbol->currentIndex(), 0);
        EXPECT_FALSE(f.chbShowOnGraph->isChecked());
    });
}

TEST_F(PropTest, ShowInDiagramIsCheckedAgainWhenHidingIsRefused)
{
    addCurves(2);
    openFor(1, [](TFormProp& f) {
        // Hiding curve 1 succeeds because curve 0 is still shown.
        f.chbShowOnGraph->click();
        EXPECT_FALSE(f.chbShowOnGraph->isChecked());
    });
    EXPECT_FALSE(store.curve(1).shown);
    openFor(0, [](TFormProp& f) {
        f.chbShowOnGraph->click();
        // Curve 0 is now the only shown curve, so the refused hide rechecks the box.
        EXPECT_TRUE(f.chbShowOnGraph->isChecked()) << "the last shown curve stays shown";
    });
    EXPECT_TRUE(store.curve(0).shown);
}

TEST_F(PropTest, OpenOnlyWhileShownForThatCurve)
{
    addCurves(2);
    // isOpenOn needs the dialog both shown and bound to that index. −1 and other curves are false.
    EXPECT_FALSE(form.isOpenOn(1));
    openFor(1, [](TFormProp& f) {
        EXPECT_TRUE(f.isOpenOn(1));
        EXPECT_FALSE(f.isOpenOn(0));
        EXPECT_FALSE(f.isOpenOn(-1));
    });
    EXPECT_FALSE(form.isOpenOn(1));
    // Bound but not shown, as the file reader leaves it.
    store.propCurve = 1;
    // A propCurve set without showing the dialog does not count as open.
    EXPECT_FALSE(form.isOpenOn(1));
}

TEST_F(PropTest, ClosingStoresCommentAndDurationUnchecked)
{
    addCurves(1);
    // Start mode relabels OK as Start for the next opening only. After closing it reads Close
    // again.
    form.setStartMode(true);
    openFor(0, [](TFormProp& f) {
        EXPECT_EQ(f.btOK->text(), QStringLiteral("Start"));
        f.mComment->setPlainText(QStringLiteral("abc\n\ndef"));
        f.eTFull->setText(QStringLiteral("abc"));
        // Escape stores the comment and duration like OK. The comment comes back flattened to "abc
        // def ", and "abc" is kept for the duration unchecked.
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(store.slot(0, Comment), QStringLiteral("abc def "));
    EXPECT_EQ(store.slot(0, TFull), QStringLiteral("abc"));
    EXPECT_EQ(store.propCurve, -1);
    EXPECT_EQ(form.btOK->text(), QStringLiteral("Close"));

    openFor(0, [](TFormProp& f) {
        EXPECT_EQ(f.mComment->toPlainText(), QStringLiteral("abc def "));
        f.mComment->setPlainText(QStringLiteral("one line"));
        f.btOK->click();
    });
    EXPECT_EQ(store.slot(0, Comment), QStringLiteral("one line"));
}

TEST_F(PropTest, DeleteNeedsCtrlAndLeavesTheNextCurveAlone)
{
    addCurves(3);
    store.setSlot(2, Comment, QStringLiteral("third"));
    // Plain left, Ctrl+Shift and right with Ctrl are all refused. Each shows DeleteHint and
    // removes nothing, so only Ctrl with the left button deletes.
    const struct {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    } refused[] = {{Qt::LeftButton, Qt::NoModifier},
                   {Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier},
                   {Qt::RightButton, Qt::ControlModifier}};
    for (const auto& r : refused) {
        prompts.clear();
        openFor(1, [&](TFormProp& f) {
            QTest::mouseClick(f.btDelete, r.button, r.modifiers);
            EXPECT_FALSE(f.deletedMark());
        });
        EXPECT_EQ(prompts.lastText(), TFormProp::DeleteHint);
        EXPECT_EQ(store.count(), 3);
    }

    prompts.clear();
    openFor(1, [](TFormProp& f) {
        // Text typed into the curve being deleted must not be written to N3, which moves up to
        // index 1.
        f.mComment->setPlainText(QStringLiteral("typed into the deleted curve"));
        QTest::mouseClick(f.btDelete, Qt::LeftButton, Qt::ControlModifier);
        EXPECT_TRUE(f.deletedMark());
    });
    EXPECT_TRUE(prompts.shown().empty());
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.title(1), QStringLiteral("N3"));
    EXPECT_EQ(store.slot(1, Comment), QStringLiteral("third"))
        << "the comment of the deleted curve must not land on the one that moved up";
    EXPECT_EQ(store.propCurve, -1);
}

TEST_F(PropTest, RunningMeasurementLocksTheActiveCurve)
{
    addCurves(2);
    measuring = true;
    // While measuring, curve 1, the active one here, cannot be hidden, deleted or made active.
    // Curve 0 can be hidden and deleted, but Set Active stays disabled.
    openFor(1, [](TFormProp& f) {
        EXPECT_TRUE(f.chbShowOnGraph->isChecked());
        EXPECT_FALSE(f.chbShowOnGraph->isEnabled());
        EXPECT_FALSE(f.btDelete->isEnabled());
        EXPECT_FALSE(f.b_SetActive->isEnabled());
    });
    openFor(0, [](TFormProp& f) {
        EXPECT_TRUE(f.chbShowOnGraph->isEnabled());
        EXPECT_TRUE(f.btDelete->isEnabled());
        EXPECT_FALSE(f.b_SetActive->isEnabled());
    });
}

TEST_F(PropTest, MeasuredFieldsOnlyForMeasuredCurvesAndPlacement)
{
    addCurves(1);
    // Adds a fit curve, Fit1, at index 1. It has no measurement fields, unlike measured N1.
    ASSERT_TRUE(store.CreateNewSpectrum(QLatin1Char('F')));
    store.setSlot(0, TElapsed, QStringLiteral("42"));
    openFor(0, [](TFormProp& f) {
        EXPECT_TRUE(f.eTFull->isVisibleTo(&f));
        EXPECT_TRUE(f.eTElapsed->isVisibleTo(&f));
        EXPECT_EQ(f.eTElapsed->text(), QStringLiteral("42"));
        EXPECT_EQ(f.eSpectrum->text(), QStringLiteral("N1"));
        const QRect screen = f.screen()->geometry();
        // The dialog opens with its frame flush to the screen's right edge and its top 150 pixels
        // below the screen top.
        EXPECT_EQ(f.frameGeometry().right(), screen.right());
        EXPECT_EQ(f.geometry().top(), screen.top() + 150);
    });
    openFor(1, [](TFormProp& f) {
        EXPECT_FALSE(f.eTFull->isVisibleTo(&f));
        EXPECT_FALSE(f.lbMessZ->isVisibleTo(&f));
        EXPECT_EQ(f.eSpectrum->text(), QStringLiteral("Fit1"));
    });
}

// Calls Chart1ClickLegend directly with the chart's legend top and row pitch, so clicks map to
// rows as laid out by a real repaint.
class LegendClickTest : public PropTest {
protected:
    void layOut()
    {
        chart.resize(900, 500);
        chart.show();
        chart.repaintNow();
    }
    QPoint rowPoint(int row) const { return chart.legend->item(row)->rect().center(); }
    void click(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos,
               bool doubleClick = false)
    {
        form.Chart1ClickLegend(button, modifiers, pos, doubleClick, chart.legendTop,
                               chart.legendItemHeight);
    }

    ChartView chart{store};
};

TEST_F(LegendClickTest, SingleCurveRightClickAnywhereOpensCurveZero)
{
    // With no curves the legend holds only a placeholder, and no dialog opens.
    click(Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(execFor.empty()) << "the placeholder is no curve";

    addCurves(1);
    layOut();
    // One curve gives a row pitch of 0. A right click anywhere, even at (850,400), opens curve 0.
    ASSERT_EQ(chart.legendItemHeight, 0);
    click(Qt::RightButton, Qt::NoModifier, QPoint(850, 400));
    EXPECT_EQ(execFor, std::vector<int>{0});
    EXPECT_EQ(store.propCurve, -1);

    // Without a row pitch the left-button commands do nothing.
    click(Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
    EXPECT_TRUE(store.curve(0).shown);
}

TEST_F(LegendClickTest, SeveralCurvesMapClicksToRows)
{
    addCurves(3);
    layOut();
    ASSERT_GT(chart.legendItemHeight, 0);

    click(Qt::RightButton, Qt::NoModifier, rowPoint(1));
    EXPECT_EQ(execFor, std::vector<int>{1});

    // A left double click makes the row's curve active and opens no dialog. A Shift double click
    // is ignored.
    click(Qt::LeftButton, Qt::NoModifier, rowPoint(0), true);
    EXPECT_EQ(store.activeCurve, 0);
    EXPECT_FALSE(form.isOpenOn(0));
    EXPECT_EQ(store.propCurve, -1);
    click(Qt::LeftButton, Qt::ShiftModifier, rowPoint(1), true);
    EXPECT_EQ(store.activeCurve, 0) << "shift state must be exactly the left button";

    // Ctrl+left toggles visibility per row. Hiding the last shown curve (0) is refused.
    click(Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    EXPECT_FALSE(store.curve(2).shown);
    EXPECT_EQ(store.propCurve, -1);
    click(Qt::LeftButton, Qt::ControlModifier, rowPoint(1));
    EXPECT_FALSE(store.curve(1).shown);
    click(Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
    EXPECT_TRUE(store.curve(0).shown) << "the only shown curve stays shown";
    click(Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    EXPECT_TRUE(store.curve(2).shown);

    // Below the last row, or while a tool waits for clicks: nothing.
    const QRect last = chart.legend->item(2)->rect();
    // Clicks 200 pixels below the last row, or any click while tools are not idle, open nothing,
    // so execFor keeps only curve 1.
    click(Qt::RightButton, Qt::NoModifier, QPoint(last.center().x(), last.bottom() + 200));
    toolsIdle = false;
    click(Qt::RightButton, Qt::NoModifier, rowPoint(0));
    EXPECT_EQ(execFor, std::vector<int>{1});
}

} // namespace
