// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class QAction;
class QMainWindow;
class QMenuBar;
class QToolButton;
class QUndoStack;

namespace quarvel {

class Acquisition;
class ChartView;
class CurveStore;
class UndoController;
class ZoomHistory;
struct CurvesFile;
struct EnergyCalibration;
struct Settings;
struct ToolFlags;
struct StoreSnapshot;
struct UndoStepData;

// One change of the curves, from where it is opened to the end of its scope:
// at the end it becomes a step of the history if anything changed. A step
// opened while another is open belongs to the outer one.
class [[nodiscard]] UndoStep {
public:
    ~UndoStep();
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    friend class UndoController;
    UndoStep(UndoController& owner, const QString& name);

    UndoController& owner_;
    QString name_;
    bool outer_ = false;
    std::unique_ptr<UndoStepData> data_; // null while nothing is recorded
};

// Edit > Undo and Redo for everything that changes curves. A step holds the
// state from before the change; undoing it swaps that state with the live
// one, so that the step then holds what Redo brings back. Only the parts of
// the window a step changed (axes and zoom history, caption, file name,
// file settings) go back with it, so a later zoom is not taken back by
// undoing a curve.
//
// Memory is bounded: at most MaxSteps steps, whose held states together
// take at most MaxBytes. The oldest steps go first; a state too large to
// keep on its own clears the history, as a measurement's start does.
class UndoController : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxSteps = 20;
    static constexpr std::size_t MaxBytes = std::size_t(256) << 20;

    // A step holds the curves, the calibration and the settings, and of the
    // window the axes, the zoom history of the spectrum view (`history`), the
    // caption and the file. Undo shows what it put back on the E and N
    // buttons and, through `showSettings`, in the Settings dialog (with
    // `grid`, the chart's grid too).
    UndoController(CurveStore& store, EnergyCalibration& calibration, Settings& settings,
                   ChartView& chart, const ToolFlags& flags, const Acquisition& acquisition,
                   CurvesFile& curvesFile, ZoomHistory& history, QMainWindow& window,
                   QToolButton& energyButton, QToolButton& channelButton,
                   std::function<void(bool grid)> showSettings);
    ~UndoController() override;

    // Opens a step named `name`, shown as "Undo <name>". "%1" in it stands for
    // the curve it concerns: the first one added, else changed, else
    // removed. An empty name is made from what changed (Delete, Hide, Show,
    // Set Active or Spectrum Settings with the curve's title).
    UndoStep step(const QString& name);

    // The Edit menu with its two items, added to the end of `bar`.
    void addEditMenu(QMenuBar* bar);
    void mnUndoClick();
    void mnRedoClick();

    // What a measurement counts cannot be undone, and no step may be undone
    // across it: the history starts anew.
    void measurementStarted();

    QUndoStack& stack() { return *stack_; }
    // The memory the steps' states hold.
    std::size_t bytesHeld() const;
    void setMemoryLimit(std::size_t bytes) { maxBytes_ = bytes; }

    QAction* mnUndo = nullptr;
    QAction* mnRedo = nullptr;

signals:
    // Undo or Redo put a state back.
    void restored();

private:
    friend class UndoStep;
    friend class SnapshotCommand;
    void begin(UndoStep& step);
    void finish(UndoStep& step);
    void push(std::shared_ptr<UndoStepData> data, const QString& text);
    void trim();
    void exchange(UndoStepData& data, bool undo);
    bool mayChange() const;
    QString stepName(const QString& name, const StoreSnapshot& before) const;

    CurveStore& store_;
    EnergyCalibration& calibration_;
    Settings& settings_;
    ChartView& chart_;
    const ToolFlags& flags_;
    const Acquisition& acquisition_;
    CurvesFile& curvesFile_;
    ZoomHistory& history_;
    QMainWindow& window_;
    QToolButton& energyButton_;
    QToolButton& channelButton_;
    std::function<void(bool grid)> showSettings_;
    std::unique_ptr<QUndoStack> stack_;
    std::size_t maxBytes_ = MaxBytes;
    int depth_ = 0;
};

} // namespace quarvel
