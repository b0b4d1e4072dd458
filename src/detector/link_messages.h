// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quarvel {

// The numbered messages of the detector link, shown in plain OK boxes; "\r"
// is a line break.
enum class LinkError { E07, E08, E09, E11, E12, E13, E14, E15, E16, E17 };

QString linkMessage(LinkError error);
// "Error 07" for a detector that was found but that this user may not open,
// with the way to get access; `deviceNode` is the device file that refused.
QString accessDeniedMessage(const QString& deviceNode);
// The udev rule that gives the logged-in user access to the detector.
inline constexpr char DetectorUdevRule[] = "70-quarvel-detector.rules";
// A failed read during a measurement; not numbered.
QString linkLostMessage();

} // namespace quarvel
