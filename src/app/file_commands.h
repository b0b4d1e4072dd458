// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QMainWindow;
class QToolButton;

namespace quarvel {

class ChartView;
class CurveStore;
class Prompts;
class StatusLine;
class UndoController;
class ZoomHistory;
struct CurvesFile;
struct EnergyCalibration;
struct FileAxes;
struct OpenOutcome;
struct Settings;
struct ToolFlags;

// The parts of the main window the file commands keep in step with the curves.
struct FileWindow {
    QMainWindow& window; // its caption names the files
    QToolButton& energyButton;
    QToolButton& channelButton;
    // Ends a running measurement, back in the spectrum view.
    std::function<void()> endMeasurement;
    // The axes as shown become slot 0 of the zoom history.
    std::function<void()> recordAxes;
    // The Settings dialog, and with `grid` the chart's grid, show the
    // settings held now.
    std::function<void(bool grid)> showSettings;
};

// File/Save, File/Save as and File/Open of the main window: the questions, the
// dialogs, the caption and the remembered file name. Reading, checking and
// applying a file are the core's work.
class FileCommands {
public:
    // `history` is the zoom history of the spectrum view.
    FileCommands(CurveStore& store, EnergyCalibration& calibration, Settings& settings,
                 ChartView& chart, const ToolFlags& flags, CurvesFile& curvesFile,
                 ZoomHistory& history, UndoController& undo, StatusLine& status, Prompts& prompts,
                 FileWindow window)
        : store_(store), calibration_(calibration), settings_(settings), chart_(chart),
          flags_(flags), curvesFile_(curvesFile), history_(history), undo_(undo), status_(status),
          prompts_(prompts), window_(std::move(window))
    {
    }

    // Save (askName false: the remembered name when there is one) and Save
    // as. True when the file was written.
    bool save(bool askName);
    // Open with its questions and the open dialog; a `chosen` file (from the
    // recent list or a drop) stands for the dialog's answer. `keepExisting`
    // adds the file to the curves without asking, as the later files of a
    // drop. True when a file was read.
    bool open(const QString& chosen = {}, bool keepExisting = false);
    // Opens a file named on the command line: no question, no dialog. False
    // when the file could not be read.
    bool openPath(const QString& path);
    // The Yes of a save question (New, Open, exit). True when nothing unsaved
    // is left, so that the command may go on.
    bool saveBeforeDiscarding();

    // The folder the file dialogs start in, and who hears of each file read
    // or written.
    QString folder;
    std::function<void(const QString& path)> fileUsed;

    static inline const QString NoDataMessage = QStringLiteral("There is no data to save!");
    static inline const QString SaveFilter = QStringLiteral("MCA Files (*.mca)");
    static inline const QString OpenFilter =
        QStringLiteral("MCA File (*.mca);;ASCII Import (*.txt);;IAEA SPE (*.spe)");

private:
    FileAxes currentAxes() const;
    bool read(const QString& path, bool askToKeep, bool keep = false);
    void deleteAllCurves(bool resetCounters);
    void showOpened(const QString& path, const OpenOutcome& outcome);
    void showCorrupted(const QString& detail);

    CurveStore& store_;
    EnergyCalibration& calibration_;
    Settings& settings_;
    ChartView& chart_;
    const ToolFlags& flags_;
    CurvesFile& curvesFile_;
    ZoomHistory& history_;
    UndoController& undo_;
    StatusLine& status_;
    Prompts& prompts_;
    FileWindow window_;
};

} // namespace quarvel
