// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The element table: K and L line and edge energies, the periodic table's panels and
// the line markers drawn on the chart.
#pragma once

#include "analysis/detector_model.h"

#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace quarvel {

inline constexpr int FirstElementZ = 3;
inline constexpr int LastElementZ = 100;

struct ElementInfo {
    int Z = 0;
    QString symbol;
    QString name;
};

// The elements that can be chosen, Z 3 to 100; nullopt outside that range.
std::optional<ElementInfo> elementByZ(int Z);
// By symbol, letter case ignored. Md, No and Lr have no energies of their own
// and give Fm; H and He give nothing.
std::optional<ElementInfo> elementBySymbol(const QString& symbol);

// The periodic table of the form: one 21-pixel panel for each Z from 1 (H) to
// 103 (Lr). Only 3 to 100 have energies; Md, No and Lr stand for Fm.
inline constexpr int LastPanelZ = 103;
QString panelSymbol(int Z);
// Top left of the panel of Z, or nullopt when there is none.
std::optional<QPoint> panelPosition(int Z);
// The element a click on the panel of Z selects (0 for none).
int panelSelects(int Z);

// Line and absorption-edge energies in keV.
struct LineEnergies {
    double energyKAlpha = 0.0;
    double energyKBeta = 0.0;
    double energyKEdge = 0.0;
    double energyLAlpha = 0.0;
    double energyLBeta = 0.0;
    double energyL1Edge = 0.0;
    double energyL2Edge = 0.0;
    double energyL3Edge = 0.0;
};

LineEnergies LineEnergy(int Z);

// What the form shows for a chosen element.
struct ElementTexts {
    QString lbElement;
    QString eK;
    QString eL;        // empty for Z <= 18
    bool hasL = false; // the L line and the L check box are shown
    bool hasKBeta = false;
};

ElementTexts elementTexts(const ElementInfo& element, const LineEnergies& e,
                          const QLocale& locale = QLocale());

// The state of the element table: the chosen element, its energies, the
// marker switches and the count of lines in the list.
class ElementTable {
public:
    static inline const QString NoElement = QStringLiteral("--");
    static constexpr int ListLimit = 16;

    int selectedZ = 0;
    QString elementName = NoElement;
    QString elementSymbol = NoElement;
    LineEnergies energies;
    bool showKMarkers = false;
    bool showLMarkers = false;
    bool hasKBeta = false;
    int listCount = 0;

    // Chooses element Z (Md, No and Lr come here as 100); false outside 3..100.
    bool select(int Z);
    ElementTexts texts(const QLocale& locale = QLocale()) const;
    // The line "Add" appends, or nullopt when nothing is added.
    std::optional<QString> add(bool kChecked, bool lChecked);
    void clearList() { listCount = 0; }
};

// Vertical marker lines and their labels, in chart pixels. A dotted edge line
// spans the plot; a solid line rises from the plot bottom.
struct MarkerLine {
    QPoint from;
    QPoint to;
    bool dotted = false;
};
struct MarkerText {
    QPoint at; // top left of the text
    QString text;
};
struct MarkerFigures {
    std::vector<MarkerLine> lines;
    std::vector<MarkerText> texts;
};

struct MarkerGeometry {
    QRect plot;         // the plot rectangle inside the chart
    int chartWidth = 0; // width and height of the whole chart control
    int chartHeight = 0;
    std::function<double(double energy)> energyPixel; // bottom-axis pixel of an energy
};

// Pixel x of an energy; a marker at or beyond either plot edge is moved off the chart.
int markerPixel(const MarkerGeometry& g, double energy);
MarkerFigures kMarkers(const ElementTable& table, const MarkerGeometry& g);
MarkerFigures lMarkers(const ElementTable& table, const MarkerGeometry& g);

// The element spectrum that follows the mouse: two K lines drawn with the
// detector model, the amplitude set by the mouse height in pixels.
struct ElementPreview {
    static inline const QString NoFitMessage = QStringLiteral(
        "No fit has been done yet. Standard values for electronic noise and Fano factor will be "
        "used.");
    static inline const QString NoCalibrationMessage =
        QStringLiteral("Energy calibration is missing!");
    static inline const QString ClickPrompt =
        QStringLiteral("Click to set peak height! Right mouse button = Cancel.");

    int channelZeroPixel = 0;
    double pixelsPerChannel = 1.0;
    int previewFirst = 0;
    int previewLast = -1;
    int zeroLinePixel = 0;
    int previewBaseline = 0;
    int previewAmplitude = 0;
    double positionKAlpha = 0.0; // point indices
    double positionKBeta = 0.0;
    double ratio = 0.0; // K-beta to K-alpha

    // Offset and Slope from the calibration points; the positions of the lines.
    // Without a fit the model takes the standard noise and Fano factor.
    static void calibrate(DetectorModel& model, double n1, double n2, double E1, double E2,
                          bool noiseCalibrated);
    void setLines(const LineEnergies& energies, const DetectorModel& model);
    // The pixel range of the plot in point indices.
    void setRange(int channelZero, int pixelForFullRange, int chanNum, int plotLeft, int plotRight);
    // The model's baseline is kept in pixels while the mouse sets the height.
    void setBaseline(DetectorModel& model, int zeroLine, int baselinePixel);

    std::array<Peak, 2> peaks(double amplitudeKAlpha) const;
    QVector<QPoint> polyline(const DetectorModel& model) const;
    void follow(int mouseY) { previewAmplitude = mouseY - previewBaseline; }

    // The counts of the element curve; `valueAt` maps a left-axis pixel to its
    // value. Turns the model's baseline back into counts.
    std::vector<double> curve(DetectorModel& model, int chanNum,
                              const std::function<double(double pixel)>& valueAt) const;
};

} // namespace quarvel
