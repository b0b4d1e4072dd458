// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/averaging.h"
#include "display/spectrum_math.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quarvel;

namespace {

// A store in channel representation whose curves are filled by the test.
struct CurveTools : ::testing::Test {
    // Same setup as the store tests, but the tests choose each curve's channel count through
    // addCurve.
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};

    // Channel representation makes x the channel numbers 1, 2, 3 and so on, which the math curve
    // is expected to copy.
    void SetUp() override { calibration.calAsE = false; }

    // Sets chanNum to the vector length before creating the curve so it has exactly that many
    // channels, fills it through setY, then clears dataChanged so a test can see whether a tool
    // sets it again; the first call replaces the placeholder and returns 0.
    int addCurve(const std::vector<double>& y)
    {
        store.chanNum = static_cast<int>(y.size());
        store.CreateNewSpectrum(QLatin1Char('N'));
        const int c = store.count() - 1;
        for (std::size_t i = 0; i < y.size(); ++i)
            store.setY(c, static_cast<int>(i), y[i]);
        store.dataChanged = false;
        return c;
    }
    std::vector<double> ys(int c) const { return store.curve(c).y; }
};

} // namespace

// ---------------------------------------------------------------- calculator

TEST_F(CurveTools, CalculatorDefaultsGiveTwiceTheCurve)
{
    const int n1 = addCurve({0, 1.5, 7, 100});
    // A default MathFormula adds the two curves with factors 1 and constant 0, as the comment
    // "Math1=1*N1+1*N1+0" shows, so each count is doubled: 7 becomes 14.
    MathFormula f;
    f.curveA = f.curveB = n1;
    const MathResult r = CreateMathCurve(store, f);

    ASSERT_EQ(r.index, 1);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(store.title(1), QStringLiteral("Math1"));
    EXPECT_EQ(ys(1), (std::vector<double>{0, 3, 14, 200}));
    EXPECT_EQ(store.curve(1).x, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(store.slot(1, Comment), QStringLiteral("Math1=1*N1+1*N1+0"));
    EXPECT_EQ(store.slot(1, TElapsed), QStringLiteral("0"));
    EXPECT_EQ(store.slot(1, TFull), QStringLiteral("0"));
    EXPECT_EQ(store.activeCurve, 1);
    EXPECT_TRUE(store.dataChanged);
    EXPECT_EQ(store.mathCounter, 1);
    // nextMathTitle is expected to follow mathCounter, so after one math curve it offers Math2.
    EXPECT_EQ(nextMathTitle(store), QStringLiteral("Math2"));
}

TEST_F(CurveTools, CalculatorOperators)
{
    // Worked through the Multiply case: 2·5·3·0+1 = 1, 2·(-2)·3·2+1 = -23, 2·3·3·(-4)+1 = -71; the
    // last Divide case has a zero factor on B, so every channel falls back, giving 2·5/0.01+1 =
    // 1001 and 2·(-2)/0.01+1 = -399.
    const int a = addCurve({5, -2, 3, 0});
    const int b = addCurve({0, 2, -4, 0});
    struct Case {
        MathOperator op;
        QString c1, c2, c3;
        int curveB;
        std::vector<double> expected;
        QString comment;
    };
    // Expected values worked out by hand from C1·A (op) C2·B + C3.
    const std::vector<Case> cases{
        {MathOperator::Subtract, "1", "1", "2.5", a, {2.5, 2.5, 2.5, 2.5}, "Math1=1*N1-1*N1+2.5"},
        {MathOperator::Add, "2", "-1", "0", b, {10, -6, 10, 0}, "Math2=2*N1+-1*N2+0"},
        {MathOperator::Multiply, "2", "3", "1", b, {1, -23, -71, 1}, "Math3=2*N1*3*N2+1"},
        // Channels where B is 0 take C1·A/0.01 + C3: 5 over an empty channel gives 500.
        {MathOperator::Divide, "1", "1", "0", b, {500, -1, -0.75, 0}, "Math4=1*N1/1*N2+0"},
        {MathOperator::Divide, "2", "0", "1", a, {1001, -399, 601, 1}, "Math5=2*N1/0*N1+1"},
    };
    for (const Case& c : cases) {
        // Aggregate order is first factor text, curve A, operator, second factor text, curve B,
        // constant text.
        MathFormula f{c.c1, a, c.op, c.c2, c.curveB, c.c3};
        // QLocale::c() makes "2.5" parse with a dot whatever the locale of the machine running the
        // test.
        const MathResult r = CreateMathCurve(store, f, QLocale::c());
        ASSERT_GE(r.index, 0) << c.comment.toStdString();
        EXPECT_EQ(ys(r.index), c.expected) << c.comment.toStdString();
        EXPECT_EQ(store.slot(r.index, Comment), c.comment);
    }
    EXPECT_EQ(store.mathCounter, 5);
}

// 1e300 / 1e-300 would be 1e600, beyond the range of double, so the same fallback as division by
// zero is expected: 1e300 / 0.01 = 1e302.
TEST_F(CurveTools, DivisionThatOverflowsFallsBackLikeDivisionByZero)
{
    const int a = addCurve({1e300});
    const int b = addCurve({1e-300});
    const MathResult r = CreateMathCurve(store, {"1", a, MathOperator::Divide, "1", b, "0"});
    EXPECT_DOUBLE_EQ(store.y(r.index, 0), 1e302);
}

TEST_F(CurveTools, ConstantThatIsNoNumberCreatesNothing)
{
    const int a = addCurve({1, 2});
    // Each formula has exactly one bad constant: a letter, an empty text, or a number with two
    // decimal points.
    for (const MathFormula& f : {MathFormula{"x", a, MathOperator::Add, "1", a, "0"},
                                 MathFormula{"1", a, MathOperator::Add, "", a, "0"},
                                 MathFormula{"1", a, MathOperator::Add, "1", a, "1.2.3"}}) {
        const MathResult r = CreateMathCurve(store, f, QLocale::c());
        EXPECT_EQ(r.index, -1);
        // Picks the text the message should quote: the first factor unless it is "1", else the
        // second factor unless it is "1", else the constant.
        const QString bad = f.c1Text == "1" ? (f.c2Text == "1" ? f.c3Text : f.c2Text) : f.c1Text;
        EXPECT_EQ(r.message, QStringLiteral("'%1' is not a valid floating point value.").arg(bad));
    }
    // A refused formula leaves only the source curve, no counter step and dataChanged still false.
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.mathCounter, 0);
    EXPECT_FALSE(store.dataChanged);
}

TEST_F(CurveTools, ConstantsFollowTheLocaleAndStayAsTyped)
{
    const int a = addCurve({4});
    // Under the German locale 0,5·4 + 0·4 + 1,25 = 3.25, and the comment keeps the constants
    // exactly as typed, commas included.
    const MathResult r = CreateMathCurve(store, {"0,5", a, MathOperator::Add, "0", a, "1,25"},
                                         QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(store.y(r.index, 0), 3.25);
    EXPECT_EQ(store.slot(r.index, Comment), QStringLiteral("Math1=0,5*N1+0*N1+1,25"));
}

// ---------------------------------------------------------------- averaging

TEST(MovingAverage, EndsRepeatTheEndPoint)
{
    // Compares element by element within 1e-12; an ASSERT inside the lambda only returns from the
    // lambda, so a size mismatch skips the element checks for that call.
    const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << "point " << i;
    };
    // A spike of 9 spreads to its two neighbours.
    near(movingAverage(std::vector<double>{0, 0, 9, 0, 0}, 3), {0, 3, 3, 3, 0});
    // At the ends the end point stands in for the missing neighbours: (1+1+2)/3 = 4/3 at the first
    // point and (8+16+16)/3 = 40/3 at the last.
    near(movingAverage(std::vector<double>{1, 2, 4, 8, 16}, 3),
         {4.0 / 3, 7.0 / 3, 14.0 / 3, 28.0 / 3, 40.0 / 3});
    // (3·y0 + y1 + y2)/5 at the first point
    near(movingAverage(std::vector<double>{10, 20, 40, 0, 0, 0}, 5), {18, 16, 14, 12, 8, 0});
    // 25 points over a curve of 8: both ends reach past the whole curve.
    near(movingAverage(std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}, 25),
         {2.52, 2.80, 3.08, 3.36, 3.64, 3.92, 4.20, 4.48});
    // A constant curve stays constant even when the width is larger than the curve.
    near(movingAverage(std::vector<double>(40, 6.5), 25), std::vector<double>(40, 6.5));
}

// The source is the middle of three curves, so the test also checks that the comment names N2 by
// title and not by position.
TEST_F(CurveTools, AverageIsANewCurveAndTheSourceStaysActive)
{
    addCurve({1, 1, 1});
    const int s = addCurve({0, 0, 9, 0, 0});
    const int first = addCurve({1, 2, 3, 4, 5});
    store.activeCurve = s;

    const int r = CreateAverageCurve(store, s, 3);
    ASSERT_EQ(r, 3);
    EXPECT_EQ(store.title(r), QStringLiteral("Av1"));
    EXPECT_EQ(ys(r), (std::vector<double>{0, 3, 3, 3, 0}));
    EXPECT_EQ(store.slot(r, Comment), QStringLiteral("Average of N2 on 3 points."));
    EXPECT_EQ(store.slot(r, TElapsed), QStringLiteral("0"));
    EXPECT_EQ(store.slot(r, TFull), QStringLiteral("0"));
    // Unlike a math curve, the average does not take the active mark: it stays on the source.
    EXPECT_EQ(store.activeCurve, s);
    EXPECT_EQ(store.avCounter, 1);

    // A width of 9 is accepted on a 5-point curve; the second average becomes Av2 at index 4.
    EXPECT_EQ(CreateAverageCurve(store, first, 9), 4);
    EXPECT_EQ(store.title(4), QStringLiteral("Av2"));
    EXPECT_EQ(store.slot(4, Comment), QStringLiteral("Average of N3 on 9 points."));
}

// Index -1 and the placeholder at index 0 are refused, widths 4 and 7 are refused on this curve,
// and index 1 does not exist yet; none of these creates a curve, steps avCounter or sets
// dataChanged.
TEST_F(CurveTools, AveragingWithoutSourceOrWithAnOtherWidthDoesNothing)
{
    EXPECT_EQ(CreateAverageCurve(store, -1, 3), -1); // only the placeholder
    EXPECT_EQ(CreateAverageCurve(store, 0, 3), -1);
    const int s = addCurve({1, 2});
    EXPECT_EQ(CreateAverageCurve(store, s, 4), -1);
    EXPECT_EQ(CreateAverageCurve(store, s, 7), -1);
    EXPECT_EQ(CreateAverageCurve(store, 1, 3), -1);
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.avCounter, 0);
    EXPECT_FALSE(store.dataChanged);
}
