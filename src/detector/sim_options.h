// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/simulated_detector.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace quarvel {

// The options that put the simulated detector on the device list:
// --simulate[=fe55|brass|am241], --sim-rate=CPS, --sim-firmware=N, --sim-seed=N.
void addSimulatorOptions(QCommandLineParser& parser);
// "--simulate" without a value means "--simulate=fe55"; call on the arguments
// before the parser sees them, since the parser knows no optional values.
QStringList normalizeSimulatorArguments(QStringList arguments);

struct SimulatorChoice {
    bool enabled = false;
    SimulatorConfig config;
    QString error; // non-empty: the options were wrong; say so and exit with status 2
};
SimulatorChoice simulatorConfigFromParser(const QCommandLineParser& parser);

} // namespace quarvel
