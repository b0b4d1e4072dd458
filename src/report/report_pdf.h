// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/report_content.h"

#include <QString>

class QCustomPlot;

namespace quarvel {

// Writes the report as an A4 PDF: the sample's title and comment, the
// measurement and detector facts, the chart as `chart` shows it now, the
// peak table and the elements. The file is written whole or not at all;
// returns the error text, or an empty text on success.
QString writeReportPdf(const QString& path, const ReportContent& content, QCustomPlot& chart);

} // namespace quarvel
