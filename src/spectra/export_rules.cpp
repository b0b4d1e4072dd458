// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/export_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarvel {

namespace {

struct FormatEntry {
    PictureFormat format;
    const char* filter;
    const char* extension;
};

// The order of this table sets the order of the dialog filters, which formatOfFilter turns back
// into a format.
constexpr std::array<FormatEntry, 6> Formats{{
    {PictureFormat::Bmp, "Bitmaps (*.bmp)", ".bmp"},
    {PictureFormat::Wmf, "Windows Metafiles (*.wmf)", ".wmf"},
    {PictureFormat::Emf, "Enhanced Metafiles (*.emf)", ".emf"},
    {PictureFormat::Png, "PNG Images (*.png)", ".png"},
    {PictureFormat::Svg, "SVG Drawings (*.svg)", ".svg"},
    {PictureFormat::Pdf, "PDF Documents (*.pdf)", ".pdf"},
}};

// Rounding to the nearest integer, ties to even, as the page geometry asks.
int roundEven(double value)
{
    // std::nearbyint rounds in the current floating-point rounding mode, which is to-nearest with
    // ties to even by default; 2.5 gives 2.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

QStringList pictureFilters()
{
    QStringList filters;
    for (const FormatEntry& entry : Formats)
        filters << QString::fromLatin1(entry.filter);
    return filters;
}

std::optional<PictureFormat> formatOfFilter(int index)
{
    if (index < 0 || index >= static_cast<int>(Formats.size()))
        return std::nullopt;
    return Formats[static_cast<std::size_t>(index)].format;
}

QString pictureExtension(PictureFormat format)
{
    for (const FormatEntry& entry : Formats)
        if (entry.format == format)
            return QString::fromLatin1(entry.extension);
    return {};
}

std::optional<PictureFormat> formatOfPath(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the last '/', so "a.b/c" has no extension; the comparison ignores
    // case.
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return std::nullopt;
    const QString extension = path.mid(dot).toLower();
    for (const FormatEntry& entry : Formats)
        if (extension == QLatin1String(entry.extension))
            return entry.format;
    return std::nullopt;
}

QString exportFileName(const QString& chosen, PictureFormat format)
{
    QString name = chosen;
    // Any four-character ending that starts with a dot is replaced, so "plot.png" saved as PDF
    // becomes "plot.pdf", while "data.v2" becomes "data.v2.pdf".
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        name.chop(4);
    return name + pictureExtension(format);
}

QRect printRectangle(QSize page, QSize chart)
{
    const int W = page.width();
    const int H = page.height();
    if (W <= 0 || H <= 0)
        return {};
    // A margin of 5 % of the page is kept on each side; the chart keeps its aspect ratio inside
    // that area and is centred along the longer direction.
    const int mx = roundEven(0.05 * W);
    const int my = roundEven(0.05 * H);
    const double a = W - 2 * mx;
    const double b = H - 2 * my;
    const double w = std::max(1, chart.width());
    const double h = std::max(1, chart.height());
    int left = mx;
    int top = my;
    int right = W - mx;
    int bottom = H - my;
    if (a / b >= w / h) {
        const int c = roundEven((a - w * (b / h)) / 2);
        left += c;
        right -= c;
    } else {
        // Example: a 1000 x 800 page and an 800 x 400 chart give an area of 900 x 720 and c =
        // round((720 - 450) / 2) = 135, so the result spans x 50..949 and y 175..624, which is 900
        // x 450.
        const int c = roundEven((b - h * (a / w)) / 2);
        top += c;
        bottom -= c;
    }
    // QRect's right and bottom are inclusive.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace quarvel
