// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/averaging.h"

#include "spectra/curve_store.h"

#include <algorithm>

namespace quarvel {

bool isAveragePointChoice(int n)
{
    return std::find(AveragePointChoices.begin(), AveragePointChoices.end(), n) !=
           AveragePointChoices.end();
}

std::vector<double> movingAverage(std::span<const double> y, int n)
{
    // Signed, so that i + j can go below 0 before it is clamped.
    const auto m = static_cast<std::ptrdiff_t>(y.size());
    std::vector<double> out(y.size(), 0.0);
    // A width below 1 gives zeros of the input's length instead of a division by zero.
    if (n < 1)
        return out;
    // For odd n the window holds 2h + 1 = n points: n = 5 gives h = 2.
    const std::ptrdiff_t h = n / 2;
    for (std::ptrdiff_t i = 0; i < m; ++i) {
        double sum = 0;
        for (std::ptrdiff_t j = -h; j <= h; ++j)
            sum += y[static_cast<std::size_t>(std::clamp(i + j, std::ptrdiff_t{0}, m - 1))];
        out[static_cast<std::size_t>(i)] = sum / n;
    }
    return out;
}

int CreateAverageCurve(CurveStore& store, int source, int n)
{
    // The width check limits n to the odd widths of the list, which movingAverage expects.
    if (!store.HasRealCurves() || source < 0 || source >= store.count() || !isAveragePointChoice(n))
        return -1;

    // Creating the result may free temporary fit components; take the source
    // before the table changes.
    const std::vector<double> average = movingAverage(store.curve(source).y, n);
    const QString sourceTitle = store.title(source);

    if (!store.CreateNewSpectrum(QLatin1Char('A')))
        return -1;
    ++store.avCounter;
    // The new curve is appended, so it is the last one.
    const int r = store.count() - 1;

    std::span<double> y = store.writableCounts(r);
    // Copies no more than the shorter of the two lengths, so a target of another length neither
    // overruns nor reads past the average.
    std::copy_n(average.begin(), std::min(y.size(), average.size()), y.begin());
    store.touch(r);

    store.setSlot(r, Comment,
                  QStringLiteral("Average of %1 on %2 points.").arg(sourceTitle).arg(n));
    store.setSlot(r, TElapsed, QStringLiteral("0"));
    store.setSlot(r, TFull, QStringLiteral("0"));
    // If making the new curve removed curves so that the source no longer lies before it, the
    // active curve is left unchanged.
    if (source < r)
        store.activeCurve = source;
    return r;
}

} // namespace quarvel
