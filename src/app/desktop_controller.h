// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/recent_places.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;

namespace quarvel {

class Acquisition;
class ChartView;
class CurveStore;
class ExportController;
class FileCommands;
class HelpWindow;
class Prompts;
class SettingsStore;
class StatusLine;
struct ToolFlags;

// What a user of today's desktop expects around the file commands and the
// window: File > Open Recent, files dropped on the window, dialogs that start
// in the folder used last, the window-modified mark in the title, a status
// line that names the active curve, the help in a window of its own, and
// tool windows placed beside the chart.
class DesktopController : public QObject {
    Q_OBJECT

public:
    // The recent files go to the File menu after `openItem`; the places are
    // read from and saved to the session file of `settingsFiles`.
    DesktopController(QMainWindow& window, const SettingsStore& settingsFiles, FileCommands& files,
                      ExportController& pictures, QAction& openItem, const CurveStore& store,
                      const ChartView& chart, const ToolFlags& flags,
                      const Acquisition& acquisition, StatusLine& status, Prompts& prompts);
    ~DesktopController() override;

    static inline const QString MissingFileMessage =
        QStringLiteral("The file %1 no longer exists. It is removed from the list of recent files.");
    static inline const QString MissingHelpMessage =
        QStringLiteral("The help page was not found:\r%1");
    static inline const QString HelpTitle = QStringLiteral("Quarvel Help");

    // File > Open Recent.
    QMenu* recentMenu() const { return recentMenu_; }
    const RecentPlaces& places() const { return places_; }
    void openRecent(const QString& path);

    // Files dropped on the window, in the order given: the first is opened as
    // File > Open opens it, with its questions; the others are added to it.
    // Names that are no spectrum file are passed over.
    void openDropped(const QStringList& paths);
    static bool droppable(const QString& path);

    // Run on the cursor readout's tick: the title's modified mark follows the
    // unsaved state of the curves, and the status line the active curve.
    void follow();
    // The title as the window system shows it.
    QString shownTitle() const;

    // Help > Contents.
    bool showHelp(const QString& path);
    HelpWindow* helpWindow() const { return help_; }

    // Where a tool window of `size` opens: beside the chart, clear of the menu
    // bar and the button row.
    QPoint besideChart(const QSize& size) const;

    // Into the session file, at shutdown.
    void save() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillRecentMenu();
    void fileUsed(const QString& path);
    void showTitle();

    QMainWindow& window_;
    const SettingsStore& settingsFiles_;
    FileCommands& files_;
    ExportController& pictures_;
    const CurveStore& store_;
    const ChartView& chart_;
    const ToolFlags& flags_;
    const Acquisition& acquisition_;
    StatusLine& status_;
    Prompts& prompts_;
    RecentPlaces places_;
    QMenu* recentMenu_ = nullptr;
    HelpWindow* help_ = nullptr; // a child of the window
    int lastActive_ = -1;
    QString lastActiveTitle_;
};

} // namespace quarvel
