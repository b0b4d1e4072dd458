// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/spectrum_math.h"

#include "base/number_format.h"
#include "spectra/curve_store.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarvel {

QString mathOperatorText(MathOperator op)
{
    switch (op) {
    case MathOperator::Add:
        return QStringLiteral("+");
    case MathOperator::Subtract:
        return QStringLiteral("-");
    case MathOperator::Multiply:
        return QStringLiteral("*");
    case MathOperator::Divide:
        return QStringLiteral("/");
    }
    // Reached only for a value outside the four enumerators, which gets an empty operator text.
    return {};
}

double combinePoint(MathOperator op, double c1, double a, double c2, double b, double c3)
{
    // Intermediate values in extended precision where the platform has it.
    using Wide = long double;
    // All five values are widened before any product, so k1·a and k2·b are formed in long double
    // and rounded to double only once at the end.
    const Wide k1 = c1, k2 = c2, k3 = c3, va = a, vb = b;
    switch (op) {
    case MathOperator::Add:
        return static_cast<double>(k1 * va + k2 * vb + k3);
    case MathOperator::Subtract:
        return static_cast<double>(k1 * va - k2 * vb + k3);
    case MathOperator::Multiply:
        // Multiply gives c1·c2·a·b + c3; for example c1 = 2, a = 3, c2 = 1, b = 4, c3 = 0 gives
        // 24.
        return static_cast<double>((va * k1 * k2) * vb + k3);
    case MathOperator::Divide: {
        const Wide divisor = k2 * vb;
        // A zero, infinite or NaN divisor skips straight to the 0.01 fallback below.
        if (divisor != 0 && std::isfinite(divisor)) {
            const Wide q = k1 * va / divisor + k3;
            const double stored = static_cast<double>(q);
            // A quotient finite in long double can still overflow double, so the check is made
            // after narrowing.
            if (std::isfinite(stored))
                return stored;
        }
        // Example: c1 = 1, a = 5, b = 0, c3 = 0 gives 5 / 0.01 = 500.
        return static_cast<double>(k1 * va / Wide(0.01) + k3);
    }
    }
    return 0.0;
}

QString nextMathTitle(const CurveStore& store)
{
    // mathCounter counts results already made, so with 2 made the next title is "Math3".
    return QStringLiteral("Math") + QString::number(store.mathCounter + 1);
}

MathResult CreateMathCurve(CurveStore& store, const MathFormula& f, const QLocale& locale)
{
    std::optional<double> c[3];
    const QString* texts[3] = {&f.c1Text, &f.c2Text, &f.c3Text};
    // All three constants are parsed before any check or change; the first text that fails is the
    // one reported.
    for (int k = 0; k < 3; ++k) {
        c[k] = parseDecimal(*texts[k], locale);
        if (!c[k])
            return {-1, notANumberMessage(*texts[k])};
    }
    if (!store.HasRealCurves() || f.curveA < 0 || f.curveA >= store.count() || f.curveB < 0 ||
        f.curveB >= store.count())
        return {-1, QStringLiteral("Choose two curves to combine.")};

    // Creating the result may free temporary fit components, which moves
    // indices; take the operands first.
    const std::vector<double> a = store.curve(f.curveA).y;
    const std::vector<double> b = store.curve(f.curveB).y;
    const QString titleA = store.title(f.curveA);
    const QString titleB = store.title(f.curveB);

    // A refusal returns index -1 with an empty message, and the counter is not raised.
    if (!store.CreateNewSpectrum(QLatin1Char('M')))
        return {};
    ++store.mathCounter;
    // The new curve is appended, so it is the last index.
    const int r = store.count() - 1;

    std::span<double> y = store.writableCounts(r);
    // Only the channels all three share are combined; any further channels of the result are left
    // as created.
    const std::size_t n = std::min({y.size(), a.size(), b.size()});
    for (std::size_t i = 0; i < n; ++i)
        y[i] = combinePoint(f.op, *c[0], a[i], *c[1], b[i], *c[2]);
    store.touch(r);

    // Records the formula as typed, for example "Math1=2*A+1*B+0" with the operands' titles in
    // place of A and B.
    store.setSlot(r, Comment,
                  store.title(r) + QLatin1Char('=') + f.c1Text + QLatin1Char('*') + titleA +
                      mathOperatorText(f.op) + f.c2Text + QLatin1Char('*') + titleB +
                      QLatin1Char('+') + f.c3Text);
    store.setSlot(r, TElapsed, QStringLiteral("0"));
    store.setSlot(r, TFull, QStringLiteral("0"));
    return {r, {}};
}

} // namespace quarvel
