// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar of the main window: every item with its caption and shortcut.
#include "app/mca_main.h"
#include "app/undo_controller.h"

#include <QActionGroup>
#include <QMenuBar>

namespace quarvel {

namespace {

// The menu shows the first key; a second one (the function key of older
// habits) works beside it.
QAction* item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {},
              const QKeySequence& alsoKey = {})
{
    // The menu creates the action and becomes its parent, so the action lives and dies with the
    // menu.
    QAction* a = menu->addAction(caption);
    // The object name repeats the member name given by the caller, so the action can be found by
    // name with findChild.
    a->setObjectName(QString::fromLatin1(name));
    // Only keys that are set go into the list, in order, so an item with neither key gets no
    // shortcut at all.
    QList<QKeySequence> keys;
    for (const QKeySequence& k : {key, alsoKey})
        if (!k.isEmpty())
            keys << k;
    // setShortcuts makes the first entry the primary shortcut, which is the one the menu displays;
    // for Open, Ctrl+O is shown and F3 works beside it.
    a->setShortcuts(keys);
    return a;
}

} // namespace

// Builds the bar in the order File, Edit, View, Settings, Measurement, Tools, Help, then connects
// every item to its handler. It dereferences undo_, so the undo controller must exist before this
// runs; createDialogs later appends to viewMenu_, so this must run before createDialogs.
void TForm1::createMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    mnNewFile_ =
        item(file, "mnNewFile", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnOpen_ = item(file, "mnOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                   QKeySequence(Qt::Key_F3));
    mnSaveSameName_ =
        item(file, "mnSaveSameName", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    // "Save as" answers to Ctrl+Shift+S and to F2, while plain Save (mnSaveSameName) has only
    // Ctrl+S.
    mnSave_ = item(file, "mnSave", QStringLiteral("Save &as..."),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), QKeySequence(Qt::Key_F2));
    file->addSeparator();
    mnPrint_ =
        item(file, "mnPrint", QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnExportPage_ = item(file, "mnExportPage", QStringLiteral("Export &Graph..."));
    mnExportSpectrum_ = item(file, "mnExportSpectrum", QStringLiteral("Export Spe&ctrum..."));
    mnReport_ = item(file, "mnReport", QStringLiteral("Repor&t..."));
    file->addSeparator();
    mnExit_ = item(file, "mnExit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The undo controller adds its own Edit menu here, which puts it between File and View.
    undo_->addEditMenu(bar);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Kept so that later set-up code can append items to the View menu.
    viewMenu_ = view;
    // "Alt-Z" is only text in the caption; no shortcut is set on the item, and FormKeyDown handles
    // Alt+Z itself. The same holds for "Alt-A" below.
    mnZoomFenster_ = item(view, "mnZoomFenster", QStringLiteral("Zoom &Window  Alt-Z"));
    mnZoomVorher_ = item(view, "mnZoomVorher", QStringLiteral("Zoom &Previous"));
    mnZoomAlles_ = item(view, "mnZoomAlles", QStringLiteral("Zoom &All      Alt-A"));
    view->addSeparator();
    mnSpectrum_ = item(view, "mnSpectrum", QStringLiteral("Show &Spectrum"));
    mnOsc_ = item(view, "mnOsc", QStringLiteral("Show P&ulses"));
    // A QActionGroup is exclusive by default, so checking Spectrum unchecks Pulses and the
    // reverse; the group is parented to the window.
    auto* viewGroup = new QActionGroup(this);
    for (QAction* a : {mnSpectrum_, mnOsc_}) {
        a->setCheckable(true);
        viewGroup->addAction(a);
    }
    // Matches the spectrum button, which createComponents also starts in the checked state.
    mnSpectrum_->setChecked(true);
    view->addSeparator();
    mnParameterDerDarstellung_ =
        item(view, "mnParameterDerDarstellung", QStringLiteral("Spectrum Se&ttings"),
             QKeySequence(Qt::Key_F4));
    // FormResize reads this item's checked state to decide whether the button row takes space
    // above the chart.
    mnShowButtons_ = item(view, "mnShowButtons", QStringLiteral("Show &Buttons"));
    mnShowButtons_->setCheckable(true);
    mnShowButtons_->setChecked(true);

    // "Settings" is a command of its own on the menu bar.
    mnSettings_ = bar->addAction(QStringLiteral("&Settings"));
    mnSettings_->setObjectName(QStringLiteral("mnSettings"));
    mnSettings_->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(mnSettings_); // keeps F5 alive while the menu bar is hidden

    QMenu* measurement = bar->addMenu(QStringLiteral("&Measurement"));
    // Start and Stop have no shortcut here; F9 toggles the measurement through FormKeyDown.
    mnStart_ = item(measurement, "mnStart", QStringLiteral("&Start"));
    mnStop_ = item(measurement, "mnStop", QStringLiteral("S&top"));
    mnMesParam_ = item(measurement, "mnMesParam", QStringLiteral("&Parameter"));
    measurement->addSeparator();
    mnStartAuto_ = item(measurement, "mnStartAuto", QStringLiteral("Start &Long-Term"));
    mnStopAuto_ = item(measurement, "mnStopAuto", QStringLiteral("Stop L&ong-Term"));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    mnNToE_ = item(tools, "mnNToE", QStringLiteral("&Energy Representation"));
    mnEToN_ = item(tools, "mnEToN", QStringLiteral("&Channel Representation"));
    tools->addSeparator();
    mnMTabelle_ = item(tools, "mnMTabelle", QStringLiteral("&Mendeleev Table"));
    tools->addSeparator();
    mnGaussFit_ = item(tools, "mnGaussFit", QStringLiteral("&Gauss-Fit"));
    mnIntegral_ = item(tools, "mnIntegral", QStringLiteral("&Integral"));
    mnBaseline_ = item(tools, "mnBaseline", QStringLiteral("&Baseline Correction"));
    mnDistance_ = item(tools, "mnDistance", QStringLiteral("&Distance"));
    mnFindPeaks_ = item(tools, "mnFindPeaks", QStringLiteral("Find &Peaks"),
                        QKeySequence(Qt::CTRL | Qt::Key_K));
    tools->addSeparator();
    mnMath_ = item(tools, "mnMath", QStringLiteral("Spectrum C&alculator"));
    mnAveraging_ = item(tools, "mnAveraging", QStringLiteral("A&veraging"));
    tools->addSeparator();
    mnDetResponse_ = item(tools, "mnDetResponse", QStringLiteral("Detector C&urve"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    mnHContents_ = item(help, "mnHContents", QStringLiteral("&Contents"));
    mnInfo_ = item(help, "mnInfo", QStringLiteral("&Info"));

    // Each pair ties an item to its member handler. Every pointer in the table is assigned above,
    // including mnSettings_, which sits directly on the bar rather than in a menu.
    const std::pair<QAction*, void (TForm1::*)()> handlers[] = {
        {mnNewFile_, &TForm1::mnNewFileClick},
        {mnOpen_, &TForm1::mnOpenClick},
        {mnSaveSameName_, &TForm1::mnSaveSameNameClick},
        {mnSave_, &TForm1::mnSaveClick},
        {mnPrint_, &TForm1::mnPrintClick},
        {mnExportPage_, &TForm1::mnExportPageClick},
        {mnExportSpectrum_, &TForm1::mnExportSpectrumClick},
        {mnReport_, &TForm1::mnReportClick},
        {mnExit_, &TForm1::mnExitClick},
        {mnZoomFenster_, &TForm1::mnZoomFensterClick},
        {mnZoomVorher_, &TForm1::mnZoomVorherClick},
        {mnZoomAlles_, &TForm1::mnZoomAllesClick},
        {mnSpectrum_, &TForm1::mnSpectrumClick},
        {mnOsc_, &TForm1::mnOscClick},
        {mnParameterDerDarstellung_, &TForm1::mnParameterDerDarstellungClick},
        {mnShowButtons_, &TForm1::mnShowButtonsClick},
        {mnSettings_, &TForm1::mnSettingsClick},
        {mnStart_, &TForm1::mnStartClick},
        {mnStop_, &TForm1::mnStopClick},
        {mnMesParam_, &TForm1::mnMesParamClick},
        {mnStartAuto_, &TForm1::mnStartAutoClick},
        {mnStopAuto_, &TForm1::mnStopAutoClick},
        {mnNToE_, &TForm1::mnNToEClick},
        {mnEToN_, &TForm1::mnEToNClick},
        {mnMTabelle_, &TForm1::mnMTabelleClick},
        {mnGaussFit_, &TForm1::mnGaussFitClick},
        {mnIntegral_, &TForm1::mnIntegralClick},
        {mnBaseline_, &TForm1::mnBaselineClick},
        {mnDistance_, &TForm1::mnDistanceClick},
        {mnFindPeaks_, &TForm1::mnFindPeaksClick},
        {mnMath_, &TForm1::mnMathClick},
        {mnAveraging_, &TForm1::mnAveragingClick},
        {mnDetResponse_, &TForm1::mnDetResponseClick},
        {mnHContents_, &TForm1::mnHContentsClick},
        {mnInfo_, &TForm1::mnInfoClick},
    };
    // The window is the context object of each connection, so the connections are dropped when the
    // window is destroyed.
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
}

} // namespace quarvel
