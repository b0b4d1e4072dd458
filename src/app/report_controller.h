// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quarvel {

class ChartView;
class CurveStore;
class PeaksController;
class Prompts;
class StatusLine;
struct EnergyCalibration;
struct Settings;
struct ToolFlags;

// File > Report...: the active curve, its peaks and elements and the chart as
// shown, written to a PDF file.
class ReportController {
public:
    static inline const QString Title = QStringLiteral("Report");
    static inline const QString Filter = QStringLiteral("PDF files (*.pdf)");
    static inline const QString NoCurveMessage =
        QStringLiteral("There is no spectrum to report on!");

    ReportController(const CurveStore& store, const EnergyCalibration& calibration,
                     const Settings& settings, const PeaksController& peaks, ChartView& chart,
                     const ToolFlags& flags, StatusLine& status, Prompts& prompts)
        : store_(store), calibration_(calibration), settings_(settings), peaks_(peaks),
          chart_(chart), flags_(flags), status_(status), prompts_(prompts)
    {
    }

    void mnReportClick();
    QString folder; // where the dialog opens

private:
    const CurveStore& store_;
    const EnergyCalibration& calibration_;
    const Settings& settings_;
    const PeaksController& peaks_;
    ChartView& chart_;
    const ToolFlags& flags_;
    StatusLine& status_;
    Prompts& prompts_;
};

} // namespace quarvel
