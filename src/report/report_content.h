// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/peak_tables.h"
#include "report/results_table.h"

#include <QLocale>
#include <QString>

#include <utility>
#include <vector>

namespace quarvel {

class CurveStore;
struct EnergyCalibration;
struct Settings;

// What the PDF report of one curve says, in the words and numbers the program
// shows elsewhere; the chart is drawn by whoever writes the pages.
struct ReportContent {
    QString title;   // the curve's title
    QString comment; // the curve's comment
    // Labelled lines: start, real and live time, input rate, calibration,
    // detector model.
    std::vector<std::pair<QString, QString>> facts;
    QString summary; // "7 peaks; elements: Cu, Zn"
    ResultTable peaks;
    ResultTable elements;
};

ReportContent reportContent(const CurveStore& store, int curve,
                            const EnergyCalibration& calibration, const Settings& settings,
                            const PeakFindings& findings, const QLocale& locale = QLocale());

} // namespace quarvel
