// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom history of a chart: the axis ranges to go back to.
#pragma once

#include <array>

namespace quarvel {

// One state of the chart's axes. While a zoom window is drawn, (xMin, yMin)
// holds the first corner and (xMax, yMax) the moving one, so the pairs need not
// be ordered; they are sorted when applied.
struct AxisRanges {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// Twenty axis states; slot 0 is the current one, slot 19 the oldest.
class ZoomHistory {
public:
    static constexpr int Size = 20;

    void fill(const AxisRanges& r) { slots_.fill(r); }
    void PushZoomHistory()
    {
        for (int k = Size - 2; k >= 0; --k)
            slots_[k + 1] = slots_[k];
    }
    // The oldest state stays in place, so stepping back never runs dry.
    void PopZoomHistory()
    {
        for (int k = 1; k < Size; ++k)
            slots_[k - 1] = slots_[k];
    }
    AxisRanges& operator[](int k) { return slots_.at(static_cast<std::size_t>(k)); }
    const AxisRanges& operator[](int k) const { return slots_.at(static_cast<std::size_t>(k)); }

private:
    std::array<AxisRanges, Size> slots_{};
};

} // namespace quarvel
