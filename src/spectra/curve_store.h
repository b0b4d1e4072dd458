// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include "spectra/curve_style.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quarvel {

class Prompts;
struct Settings;
struct EnergyCalibration;

struct Curve {
    QString title;
    std::vector<double> x;
    std::vector<double> y;
    std::array<QString, 8> meta; // slot n lives at meta[n - 1]

    Rgb color = 0;      // series colour as drawn now (white while hidden)
    Rgb curveColor = 0; // colour to restore when a hidden curve is shown again
    LineStyle lineStyle = LineStyle::Solid;
    int lineWidth = 1;
    SymbolShape symbol = SymbolShape::Square;
    bool symbolVisible = false;
    Rgb symbolFill = 0;
    Rgb symbolOutline = 0;
    int symbolSize = 5;
    bool stairs = false;
    bool inLegend = true;
    bool onHiddenAxis = false; // attached to the axis whose range lies below every count
    bool shown = true;

    // Identity of the record and a counter bumped by every change of its
    // points, so that a view can tell which curves it must copy again.
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
};

// The table of every curve the program knows: measured spectra, fit results
// and components, calculator results, averages and curves read from files.
// All curves share one channel count. While the table holds no real curve it
// holds one white placeholder titled with three blanks, so that a chart always
// has a series to lay out its axes and legend.
class CurveStore : public QObject {
    Q_OBJECT

public:
    static constexpr int Capacity = 101;
    static constexpr std::array<Rgb, 6> defaultColors = DefaultColors;
    static inline const QString PlaceholderTitle = QStringLiteral("   ");
    static inline const QString MaximumMessage =
        QStringLiteral("You reached the maximum number of curves!");

    CurveStore(Prompts& prompts, const Settings& settings, const EnergyCalibration& calibration,
               QObject* parent = nullptr);

    // Where the store and the readers that fill it tell the user something.
    Prompts& prompts() const { return prompts_; }

    // Number of series, the placeholder included while it exists.
    int count() const { return static_cast<int>(curves_.size()); }
    bool HasRealCurves() const;
    void CreatePlaceholder();

    // Appends a curve of the given kind (N, F, G, E, M, A or any other letter)
    // and makes it the active curve. Returns false, with the maximum message
    // and nothing changed, when all places of the table are in use.
    bool CreateNewSpectrum(QChar kind, const QString& name = {});
    // A new measured curve with an empty comment, no measured time and the
    // default duration. Returns its index, or -1 when the table is full.
    int NewMeasuredSpectrum();
    void DeleteCurve(int index);
    void DropFitComponents();

    // Show and hide in the diagram; hiding the last shown curve is refused
    // (returns false).
    void showCurve(int index);
    bool hideCurve(int index);
    // Shows or hides as asked and tells whether the curve is shown afterwards.
    bool setShown(int index, bool shown);
    // The curve becomes active if it is shown and not a fit component.
    void setActive(int index);

    // Applies entry `entry` of a properties list as the user choosing it does:
    // the curve's looks change together and the entry goes into the list's
    // slot. An entry outside the list changes nothing and returns false.
    bool applyListIndex(int index, PropList list, int entry);
    void setStairs(int index, bool on);

    // Frees every curve and leaves the placeholder: the store part of File/New.
    void clearAll(int newChanNum);

    // X values of every curve recomputed for the current representation.
    void rewriteX() { rewriteX(calibration_); }
    void rewriteX(const EnergyCalibration& calibration);

    // Curves are read here; every change goes through the operations of the
    // store, so that a curve's looks, its slots and its revision stay together.
    const Curve& curve(int index) const { return curves_.at(static_cast<std::size_t>(index)); }
    QString title(int index) const { return curve(index).title; }
    void setTitle(int index, const QString& title);

    QString slot(int index, int n) const;
    // The text slots (comment, measured time, duration) take any text. The
    // style slots follow the looks and change only through applyListIndex;
    // writing one here is refused.
    bool setSlot(int index, int n, const QString& text);

    double y(int index, int point) const
    {
        return curve(index).y.at(static_cast<std::size_t>(point));
    }
    void setY(int index, int point, double value);
    void addY(int index, int point, double value);
    void resetCounts(int index);
    // The counts of one curve for a bulk writer (the acquisition's sorting);
    // their number cannot change. Call touch() after writing.
    std::span<double> writableCounts(int index) { return curveAt(index).y; }
    // Tells views that the counts of a curve changed.
    void touch(int index) { ++curveAt(index).revision; }

    // Asks the views to repaint.
    void requestRepaint() { emit repaintRequested(); }

    // The whole table, for the undo history.
    const std::vector<Curve>& curves() const { return curves_; }
    // Swaps the whole table with `curves`. The curves put in get identities
    // never used before, so that no view takes them for what it last drew.
    void exchangeCurves(std::vector<Curve>& curves);

    // A save wrote the curves: nothing is unsaved, and states from before it
    // no longer match the file on disk.
    void markSaved()
    {
        dataChanged = false;
        ++saveGeneration;
    }

    // Shared state other parts of the program read and step.
    int chanNum = 1024;
    int activeCurve = -1;
    int propCurve = -1;
    int fitCompCount = 0;
    bool fitTempShown = false;
    int fitCounter = 0;
    int mathCounter = 0;
    int avCounter = 0;
    int nCounter = 0;
    bool dataChanged = false;
    std::uint64_t saveGeneration = 0; // counts the saves
    bool skipSaveAsk = false;
    bool elementPreviewActive = false;

signals:
    void repaintRequested();

private:
    Curve& curveAt(int index) { return curves_.at(static_cast<std::size_t>(index)); }
    void freeLast(int n);
    int lastShownIndex() const;
    QString nextNTitle(int c);

    Prompts& prompts_;
    const Settings& settings_;
    const EnergyCalibration& calibration_;
    std::vector<Curve> curves_;
    std::uint64_t nextId_ = 1;
};

} // namespace quarvel
