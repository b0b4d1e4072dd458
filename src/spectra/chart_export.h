// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "spectra/export_rules.h"

#include <QRect>
#include <QString>

class QCustomPlot;
class QPrinter;

namespace quarvel {

// Writes `chart` as it is laid out now, at `size` (the chart's own size when
// empty), into `path` in `format`. An empty result means success, otherwise
// the text to show.
QString writeChartPicture(QCustomPlot& chart, const QString& path, PictureFormat format,
                          QSize size = {});

// Prints `chart` onto one page of `printer` into `target` (printer pixels), as
// a document named after the chart. An empty result means success.
QString printChart(QCustomPlot& chart, QPrinter& printer, const QRect& target);

} // namespace quarvel
