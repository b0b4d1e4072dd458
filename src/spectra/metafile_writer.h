// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quarvel {

// What a chart drawing becomes in a metafile: lines, filled shapes and text in
// device pixels, clipped already, so that both metafile formats are written
// from one recording.
struct MetafileOp {
    enum class Kind { Stroke, Fill, Text };
    Kind kind = Kind::Stroke;
    QPolygon points;
    QColor color;
    int width = 1;
    Qt::PenStyle style = Qt::SolidLine;
    // Text only.
    QString text;
    QFont font;
    double angle = 0.0; // degrees, counter-clockwise on the page
};

class MetafilePaintEngine;

// A paint device that records what a QPainter draws on it and writes it as a
// Windows metafile or an enhanced metafile, vector records only.
class MetafileDevice final : public QPaintDevice {
public:
    enum class Format { Wmf, Emf };

    explicit MetafileDevice(QSize size);
    ~MetafileDevice() override;

    QPaintEngine* paintEngine() const override;
    QSize size() const { return size_; }
    const std::vector<MetafileOp>& ops() const { return ops_; }

    // Writes the recording to `path`; an empty result means success,
    // otherwise the reason.
    QString write(const QString& path, Format format) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class MetafilePaintEngine;
    QSize size_;
    std::vector<MetafileOp> ops_;
    std::unique_ptr<MetafilePaintEngine> engine_;
};

} // namespace quarvel
