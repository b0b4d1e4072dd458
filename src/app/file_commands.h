// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace quarvel {

class Prompts;
class TForm1;
struct FileAxes;
struct OpenOutcome;

// File/Save, File/Save as and File/Open of the main window: the questions, the
// dialogs, the caption and the remembered file name. Reading, checking and
// applying a file are the core's work.
class FileCommands {
public:
    FileCommands(TForm1& form, Prompts& prompts) : form_(form), prompts_(prompts) {}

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
    void stopMeasurement();
    FileAxes currentAxes() const;
    bool read(const QString& path, bool askToKeep, bool keep = false);
    void deleteAllCurves(bool resetCounters);
    void showOpened(const QString& path, const OpenOutcome& outcome);
    void showCorrupted(const QString& detail);

    TForm1& form_;
    Prompts& prompts_;
};

} // namespace quarvel
