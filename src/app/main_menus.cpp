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
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    QList<QKeySequence> keys;
    for (const QKeySequence& k : {key, alsoKey})
        if (!k.isEmpty())
            keys << k;
    a->setShortcuts(keys);
    return a;
}

} // namespace

void TForm1::createMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    mnNewFile = item(file, "mnNewFile", QStringLiteral("&New"),
                     QKeySequence(Qt::CTRL | Qt::Key_N));
    mnOpen = item(file, "mnOpen", QStringLiteral("&Open..."),
                  QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::Key_F3));
    mnSaveSameName = item(file, "mnSaveSameName", QStringLiteral("&Save"),
                          QKeySequence(Qt::CTRL | Qt::Key_S));
    mnSave = item(file, "mnSave", QStringLiteral("Save &as..."),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), QKeySequence(Qt::Key_F2));
    file->addSeparator();
    mnPrint = item(file, "mnPrint", QStringLiteral("&Print..."),
                   QKeySequence(Qt::CTRL | Qt::Key_P));
    mnExportPage = item(file, "mnExportPage", QStringLiteral("Export &Graph..."));
    mnExportSpectrum = item(file, "mnExportSpectrum", QStringLiteral("Export Spe&ctrum..."));
    mnReport = item(file, "mnReport", QStringLiteral("Repor&t..."));
    file->addSeparator();
    mnExit = item(file, "mnExit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    undo_->addEditMenu(bar);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    viewMenu_ = view;
    mnZoomFenster = item(view, "mnZoomFenster", QStringLiteral("Zoom &Window  Alt-Z"));
    mnZoomVorher = item(view, "mnZoomVorher", QStringLiteral("Zoom &Previous"));
    mnZoomAlles = item(view, "mnZoomAlles", QStringLiteral("Zoom &All      Alt-A"));
    view->addSeparator();
    mnSpectrum = item(view, "mnSpectrum", QStringLiteral("Show &Spectrum"));
    mnOsc = item(view, "mnOsc", QStringLiteral("Show P&ulses"));
    auto* viewGroup = new QActionGroup(this);
    for (QAction* a : {mnSpectrum, mnOsc}) {
        a->setCheckable(true);
        viewGroup->addAction(a);
    }
    mnSpectrum->setChecked(true);
    view->addSeparator();
    mnParameterDerDarstellung = item(view, "mnParameterDerDarstellung",
                                     QStringLiteral("Spectrum Se&ttings"), QKeySequence(Qt::Key_F4));
    mnShowButtons = item(view, "mnShowButtons", QStringLiteral("Show &Buttons"));
    mnShowButtons->setCheckable(true);
    mnShowButtons->setChecked(true);

    // "Settings" is a command of its own on the menu bar.
    mnSettings = bar->addAction(QStringLiteral("&Settings"));
    mnSettings->setObjectName(QStringLiteral("mnSettings"));
    mnSettings->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(mnSettings); // keeps F5 alive while the menu bar is hidden

    QMenu* measurement = bar->addMenu(QStringLiteral("&Measurement"));
    mnStart = item(measurement, "mnStart", QStringLiteral("&Start"));
    mnStop = item(measurement, "mnStop", QStringLiteral("S&top"));
    mnMesParam = item(measurement, "mnMesParam", QStringLiteral("&Parameter"));
    measurement->addSeparator();
    mnStartAuto = item(measurement, "mnStartAuto", QStringLiteral("Start &Long-Term"));
    mnStopAuto = item(measurement, "mnStopAuto", QStringLiteral("Stop L&ong-Term"));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    mnNToE = item(tools, "mnNToE", QStringLiteral("&Energy Representation"));
    mnEToN = item(tools, "mnEToN", QStringLiteral("&Channel Representation"));
    tools->addSeparator();
    mnMTabelle = item(tools, "mnMTabelle", QStringLiteral("&Mendeleev Table"));
    tools->addSeparator();
    mnGaussFit = item(tools, "mnGaussFit", QStringLiteral("&Gauss-Fit"));
    mnIntegral = item(tools, "mnIntegral", QStringLiteral("&Integral"));
    mnBaseline = item(tools, "mnBaseline", QStringLiteral("&Baseline Correction"));
    mnDistance = item(tools, "mnDistance", QStringLiteral("&Distance"));
    mnFindPeaks = item(tools, "mnFindPeaks", QStringLiteral("Find &Peaks"),
                       QKeySequence(Qt::CTRL | Qt::Key_K));
    tools->addSeparator();
    mnMath = item(tools, "mnMath", QStringLiteral("Spectrum C&alculator"));
    mnAveraging = item(tools, "mnAveraging", QStringLiteral("A&veraging"));
    tools->addSeparator();
    mnDetResponse = item(tools, "mnDetResponse", QStringLiteral("Detector C&urve"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    mnHContents = item(help, "mnHContents", QStringLiteral("&Contents"));
    mnInfo = item(help, "mnInfo", QStringLiteral("&Info"));

    const std::pair<QAction*, void (TForm1::*)()> handlers[] = {
        {mnNewFile, &TForm1::mnNewFileClick},
        {mnOpen, &TForm1::mnOpenClick},
        {mnSaveSameName, &TForm1::mnSaveSameNameClick},
        {mnSave, &TForm1::mnSaveClick},
        {mnPrint, &TForm1::mnPrintClick},
        {mnExportPage, &TForm1::mnExportPageClick},
        {mnExportSpectrum, &TForm1::mnExportSpectrumClick},
        {mnReport, &TForm1::mnReportClick},
        {mnExit, &TForm1::mnExitClick},
        {mnZoomFenster, &TForm1::mnZoomFensterClick},
        {mnZoomVorher, &TForm1::mnZoomVorherClick},
        {mnZoomAlles, &TForm1::mnZoomAllesClick},
        {mnSpectrum, &TForm1::mnSpectrumClick},
        {mnOsc, &TForm1::mnOscClick},
        {mnParameterDerDarstellung, &TForm1::mnParameterDerDarstellungClick},
        {mnShowButtons, &TForm1::mnShowButtonsClick},
        {mnSettings, &TForm1::mnSettingsClick},
        {mnStart, &TForm1::mnStartClick},
        {mnStop, &TForm1::mnStopClick},
        {mnMesParam, &TForm1::mnMesParamClick},
        {mnStartAuto, &TForm1::mnStartAutoClick},
        {mnStopAuto, &TForm1::mnStopAutoClick},
        {mnNToE, &TForm1::mnNToEClick},
        {mnEToN, &TForm1::mnEToNClick},
        {mnMTabelle, &TForm1::mnMTabelleClick},
        {mnGaussFit, &TForm1::mnGaussFitClick},
        {mnIntegral, &TForm1::mnIntegralClick},
        {mnBaseline, &TForm1::mnBaselineClick},
        {mnDistance, &TForm1::mnDistanceClick},
        {mnFindPeaks, &TForm1::mnFindPeaksClick},
        {mnMath, &TForm1::mnMathClick},
        {mnAveraging, &TForm1::mnAveragingClick},
        {mnDetResponse, &TForm1::mnDetResponseClick},
        {mnHContents, &TForm1::mnHContentsClick},
        {mnInfo, &TForm1::mnInfoClick},
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
}

} // namespace quarvel
