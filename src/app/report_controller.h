// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quarvel {

class Prompts;
class TForm1;

// File > Report...: the active curve, its peaks and elements and the chart as
// shown, written to a PDF file.
class ReportController {
public:
    static inline const QString Title = QStringLiteral("Report");
    static inline const QString Filter = QStringLiteral("PDF files (*.pdf)");
    static inline const QString NoCurveMessage =
        QStringLiteral("There is no spectrum to report on!");

    ReportController(TForm1& form, Prompts& prompts) : form_(form), prompts_(prompts) {}

    void mnReportClick();
    QString folder; // where the dialog opens

private:
    TForm1& form_;
    Prompts& prompts_;
};

} // namespace quarvel
