// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum calculator's arithmetic: C1·A (op) C2·B + C3, point by point.
#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

namespace quarvel {

class CurveStore;

enum class MathOperator { Add, Subtract, Multiply, Divide };

// The operators in the order the calculator lists them, with their texts.
inline constexpr std::array<MathOperator, 4> MathOperators{
    MathOperator::Add, MathOperator::Subtract, MathOperator::Multiply, MathOperator::Divide};
QString mathOperatorText(MathOperator op);

// One point of C1·A (op) C2·B + C3. A division that fails (divisor 0, overflow,
// an invalid operation) divides by 0.01 instead, so that one empty channel of B
// does not spoil the whole result.
double combinePoint(MathOperator op, double c1, double a, double c2, double b, double c3);

// What the calculator computes: the constants as typed and the two curves.
struct MathFormula {
    QString c1Text = QStringLiteral("1");
    int curveA = 0;
    MathOperator op = MathOperator::Add;
    QString c2Text = QStringLiteral("1");
    int curveB = 0;
    QString c3Text = QStringLiteral("0");
};

struct MathResult {
    int index = -1;  // the new curve, -1 when none was made
    QString message; // why none was made; empty when the store refused silently
};

// The title the next calculator result gets.
QString nextMathTitle(const CurveStore& store);

// Creates the calculator's result as a new active curve of kind M. The three
// constants are converted before anything is created: a text that is not a
// number leaves the store untouched and returns its message.
MathResult CreateMathCurve(CurveStore& store, const MathFormula& formula,
                           const QLocale& locale = QLocale());

} // namespace quarvel
