// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_controller.h"

#include "app/export_controller.h"
#include "app/file_commands.h"
#include "app/help_window.h"
#include "app/status_line.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "detector/acquisition.h"
#include "display/chart_view.h"
#include "display/view_rules.h"
#include "settings/mca_init.h"
#include "spectra/curve_store.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace quarvel {

namespace {

// A drop of more files than the table has curves cannot be merged whole;
// the rest would only meet a full table.
constexpr int MaxDroppedFiles = 101;

// Keeps local files with a droppable suffix, in drop order, up to MaxDroppedFiles; null data or
// data without URLs gives an empty list.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && DesktopController::droppable(url.toLocalFile()))
            paths << url.toLocalFile();
        if (paths.size() >= MaxDroppedFiles)
            break;
    }
    return paths;
}

} // namespace

DesktopController::DesktopController(QMainWindow& window, const SettingsStore& settingsFiles,
                                     FileCommands& files, ExportController& pictures,
                                     QAction& openItem, const CurveStore& store,
                                     const ChartView& chart, const ToolFlags& flags,
                                     const Acquisition& acquisition, StatusLine& status,
                                     Prompts& prompts)
    : QObject(&window), window_(window), settingsFiles_(settingsFiles), files_(files),
      pictures_(pictures), store_(store), chart_(chart), flags_(flags), acquisition_(acquisition),
      status_(status), prompts_(prompts)
{
    // Recent places come from the last-session settings file; the folders are handed to the file
    // commands and the picture export.
    places_ = RecentPlaces::read(IniDocument::readFile(settingsFiles_.lastSessionPath()));
    files.folder = places_.spectraFolder;
    files.fileUsed = [this](const QString& path) { fileUsed(path); };
    pictures.pictureFolder = places_.picturesFolder;
    pictures.pictureFilter = places_.pictureFilter;

    // Open Recent follows Open in the File menu.
    if (auto* file = qobject_cast<QMenu*>(openItem.parent())) {
        recentMenu_ = new QMenu(QStringLiteral("Open &Recent"), file);
        recentMenu_->setObjectName(QStringLiteral("mnOpenRecent"));
        const QList<QAction*> actions = file->actions();
        const qsizetype at = actions.indexOf(&openItem);
        // With Open last, before is null and insertMenu appends the menu at the end.
        QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
        file->insertMenu(before, recentMenu_);
        // Refilled each time it opens, and once now so its enabled state is right before the first
        // show.
        connect(recentMenu_, &QMenu::aboutToShow, this, &DesktopController::fillRecentMenu);
        fillRecentMenu();
    }

    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
    // Seeded so that follow() does not rewrite the status line while the active curve stays the
    // same.
    lastActive_ = store_.activeCurve;
}

DesktopController::~DesktopController() = default;

bool DesktopController::droppable(const QString& path)
{
    // The suffix is lowered, so "Run.MCA" is droppable as well as "run.mca".
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mca") || suffix == QLatin1String("txt") ||
           suffix == QLatin1String("spe");
}

void DesktopController::fillRecentMenu()
{
    recentMenu_->clear();
    int n = 0;
    for (const QString& path : std::as_const(places_.files)) {
        ++n;
        // The number is the access key; '&' in a name would make another.
        QString name = QFileInfo(path).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // For a third entry "a&b.mca" the text is "&3 a&&b.mca", shown as "3 a&b.mca" with 3 as
        // access key.
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(n).arg(name));
        a->setToolTip(QDir::toNativeSeparators(path));
        a->setStatusTip(QDir::toNativeSeparators(path));
        // The path is captured by value, so the action keeps its file even after places_ changes.
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    recentMenu_->setEnabled(n > 0);
}

void DesktopController::openRecent(const QString& path)
{
    if (!flags_.toolsIdle)
        return;
    // A vanished file is taken off the list and the menu refilled before the message appears.
    if (!QFileInfo(path).isFile()) {
        places_.removeFile(path);
        fillRecentMenu();
        prompts_.message(MissingFileMessage.arg(QDir::toNativeSeparators(path)));
        return;
    }
    files_.open(path);
}

void DesktopController::openDropped(const QStringList& paths)
{
    bool first = true;
    int opened = 0;
    for (const QString& path : paths) {
        // Each path is checked again here because openDropped takes any list, not only one from
        // localFiles.
        if (!droppable(path) || opened >= MaxDroppedFiles)
            continue;
        // A refused question or a file that cannot be read ends the drop: the
        // next file would otherwise replace what the user chose to keep.
        if (!files_.open(path, !first))
            return;
        first = false;
        ++opened;
    }
}

void DesktopController::fileUsed(const QString& path)
{
    // The absolute path is stored, and the spectra folder follows the file used last.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    places_.addFile(absolute);
    places_.spectraFolder = QFileInfo(absolute).absolutePath();
    files_.folder = places_.spectraFolder;
    if (recentMenu_)
        fillRecentMenu();
}

void DesktopController::follow()
{
    const CurveStore& store = store_;
    const bool modified = store.dataChanged && store.HasRealCurves();
    // The flag and title are touched only when modified changes, since showTitle is only needed
    // then.
    if (window_.isWindowModified() != modified) {
        window_.setAttribute(Qt::WA_WindowModified, modified);
        showTitle();
    }
    // A running measurement writes its own line; a tool that waits for clicks
    // has its prompt there.
    const int active = store.activeCurve;
    const QString title = active >= 0 && active < store.count() ? store.title(active) : QString();
    // The status line is rewritten only when the active index or its title changed.
    if (active == lastActive_ && title == lastActiveTitle_)
        return;
    lastActive_ = active;
    lastActiveTitle_ = title;
    // The last line of a measurement names its curve already and says more.
    if (acquisition_.running() || !flags_.toolsIdle)
        return;
    status_.setText(0, activeCurveStatus(store));
}

QString DesktopController::shownTitle() const
{
    // Qt's window-modified mark: an asterisk after the caption.
    return window_.windowTitle() + (window_.isWindowModified() ? QStringLiteral("*") : QString());
}

void DesktopController::showTitle()
{
    // The caption the window keeps is the program's own; only the title the
    // window system shows carries the mark.
    if (QWindow* w = window_.windowHandle())
        w->setTitle(shownTitle());
}

bool DesktopController::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other objects pass untouched.
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::WindowTitleChange:
    case QEvent::Show:
        // After a caption change or a show, the mark is set again on the native title whenever the
        // window is modified.
        if (window_.isWindowModified())
            showTitle();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag is accepted only while no tool waits for clicks and it holds at least one
        // droppable local file; refused or not, the event is consumed.
        if (flags_.toolsIdle && !localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localFiles(drop->mimeData());
        // A drop with no usable file is passed on to the window.
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        openDropped(paths);
        return true;
    }
    default:
        return false;
    }
}

bool DesktopController::showHelp(const QString& path)
{
    // Built on the first call, with the window as parent.
    if (!help_) {
        help_ = new HelpWindow(&window_);
    }
    if (!help_->showPage(path)) {
        prompts_.message(MissingHelpMessage.arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Placed beside the chart only when hidden, so a window the user moved stays where it is.
    if (!help_->isVisible())
        help_->move(besideChart(help_->size()));
    help_->show();
    help_->raise();
    help_->activateWindow();
    return true;
}

QPoint DesktopController::besideChart(const QSize& size) const
{
    const ChartView& chart = chart_;
    // The chart's rectangle in global coordinates; without a screen the window's frame stands in
    // for the available area.
    const QRect chartRect(chart.mapToGlobal(QPoint(0, 0)), chart.size());
    const QScreen* screen = window_.screen();
    const QRect available = screen ? screen->availableGeometry() : window_.frameGeometry();
    return placeBesideChart(size, window_.frameGeometry(), chartRect, available);
}

void DesktopController::save() const
{
    RecentPlaces places = places_;
    // The picture folder and filter are taken from the export, which may have changed them since
    // start.
    places.picturesFolder = pictures_.pictureFolder;
    places.pictureFilter = pictures_.pictureFilter;
    const QString path = settingsFiles_.lastSessionPath();
    // The file is read first so that the places are written into the existing document rather than
    // a new one.
    IniDocument ini = IniDocument::readFile(path);
    places.write(ini);
    ini.writeFile(path);
}

} // namespace quarvel
