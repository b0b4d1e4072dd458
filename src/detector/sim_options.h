// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/simulated_detector.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace quarvel {

// The options that put the simulated detector on the device list:
// --simulate[=fe55|brass|am241], --sim-rate=CPS, --sim-firmware=N, --sim-seed=N,
// --sim-speed=N.
void addSimulatorOptions(QCommandLineParser& parser);
// "--simulate" without a value means "--simulate=fe55"; call on the arguments
// before the parser sees them, since the parser knows no optional values.
QStringList normalizeSimulatorArguments(QStringList arguments);
// The parser's help lists --simulate as if its source were required; the
// help shows it optional, as it is, and keeps the descriptions aligned.
QString helpWithOptionalSource(QString help);

// Beyond this a poll of the window would have to come more often than once a
// millisecond.
inline constexpr int MaxSimSpeed = 500;

struct SimulatorChoice {
    bool enabled = false;
    SimulatorConfig config;
    // How many times faster than real time the program's clock runs.
    int speed = 1;
    QString error; // non-empty: the options were wrong; say so and exit with status 2
};
SimulatorChoice simulatorConfigFromParser(const QCommandLineParser& parser);

} // namespace quarvel
