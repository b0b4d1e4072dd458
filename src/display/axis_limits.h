// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Axis limits from the axis dialog and the zoom window, checked before they are applied.
#pragma once

#include "display/zoom_history.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace quarvel {

// What the axis dialog sets on its axis.
struct AxisLimits {
    double minimum = 0;
    double maximum = 0;
    bool logarithmic = false;
};

// The limits typed into the axis dialog, or the message that tells the user
// why they cannot be applied. Both fields are read before anything is taken;
// the minimum must lie below the maximum and a logarithmic axis above 0.
struct AxisLimitsEntry {
    std::optional<AxisLimits> limits;
    QString message;
};
AxisLimitsEntry axisLimitsFromFields(const QString& minText, const QString& maxText,
                                     bool logarithmic, const QLocale& locale = QLocale());

// Sets an axis whose minimum may never exceed its maximum: the setters refuse
// (return false) a minimum above the current maximum or a maximum below the
// current minimum, so the maximum first makes room for the new minimum.
// Returns false when a step was refused, which a correct order never causes.
bool setAxisInThreeSteps(double newMinimum, double newMaximum, double currentMaximum,
                         const std::function<bool(double)>& setMinimum,
                         const std::function<bool(double)>& setMaximum);

// The range a finished zoom window gives, its corners sorted; nullopt for a
// window without width or height, which would leave nothing to see.
std::optional<AxisRanges> zoomWindowRange(const AxisRanges& corners);

// Maps the bottom-axis limits of every slot, as a change of the x unit does.
void mapBottomAxis(ZoomHistory& history, const std::function<double(double)>& map);

} // namespace quarvel
