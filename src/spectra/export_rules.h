// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace quarvel {

// The picture formats of Export Graph, in the order of the dialog's filter
// entries: the three the program always had, then the later additions.
enum class PictureFormat { Bmp, Wmf, Emf, Png, Svg, Pdf };

inline const QString ExportDialogTitle = QStringLiteral("Grafik exportieren");
inline const QString PrintDocumentName = QStringLiteral("Chart1");

// One filter text per format, in the order of PictureFormat.
QStringList pictureFilters();
// The format of filter entry `index` (0-based); nullopt outside the list.
std::optional<PictureFormat> formatOfFilter(int index);
// ".bmp", ".wmf", ...
QString pictureExtension(PictureFormat format);
// The format named by the extension of `path` (any letter case), for the
// command line, where no filter is chosen.
std::optional<PictureFormat> formatOfPath(const QString& path);

// The file Export Graph writes: a three-letter extension the user typed is
// dropped whatever it was, then the extension of the chosen filter is added,
// so that the filter and not the typed name decides the format.
QString exportFileName(const QString& chosen, PictureFormat format);

// Where the chart goes on a printed page of `page` printer pixels: 5 % margins
// on each side, the chart's on-screen shape `chart` kept and centred in the
// rest. The result's right and bottom are exclusive edges.
QRect printRectangle(QSize page, QSize chart);

} // namespace quarvel
