// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mca_main.h"

#include "analysis/mca_fit.h"
#include "app/accessible_buttons.h"
#include "app/calibration_controller.h"
#include "app/chart_tools_controller.h"
#include "app/curve_tools_controller.h"
#include "app/desktop_controller.h"
#include "app/element_table_controller.h"
#include "app/export_controller.h"
#include "app/file_commands.h"
#include "app/firmware_update_controller.h"
#include "app/glyphs.h"
#include "app/long_term_controller.h"
#include "app/peaks_controller.h"
#include "app/pulse_view_controller.h"
#include "app/recovery_controller.h"
#include "app/report_controller.h"
#include "app/results_controller.h"
#include "app/spectrum_export_controller.h"
#include "app/undo_controller.h"
#include "app/zoom_controller.h"
#include "base/clock.h"
#include "base/data_paths.h"
#include "base/prompts.h"
#include "detector/acquisition.h"
#include "detector/connection.h"
#include "display/chart_rules.h"
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "settings/mca_init.h"
#include "settings/window_placement.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

namespace quarvel {

namespace {

constexpr int ButtonRowHeight = 45;
constexpr int ButtonSize = 36;

} // namespace

TForm1::TForm1(MainWindowDeps deps, QWidget* parent)
    : QMainWindow(parent), prompts_(deps.prompts), clock_(deps.clock),
      settings_(std::make_unique<Settings>()), calibration_(std::make_unique<EnergyCalibration>()),
      store_(std::make_unique<CurveStore>(prompts_, *settings_, *calibration_)),
      files_(std::make_unique<SettingsStore>(deps.settingsFolder.isEmpty()
                                                 ? SettingsStore::FindSettingsFolder()
                                                 : deps.settingsFolder)),
      connection_(std::make_unique<DetectorConnection>(deps.driver, clock_, prompts_)),
      acquisition_(std::make_unique<Acquisition>(*store_, clock_, *settings_, *calibration_))
{
    setObjectName(QStringLiteral("Form1"));
    // The help is shown by the program itself: a desktop without a handler
    // for HTML would show nothing.
    openDocument = [this](const QString& path) { return desktop_ && desktop_->showHelp(path); };
    createComponents();
    export_ = std::make_unique<ExportController>(
        *Chart1, flags_, *sbZoom, [this] { endMeasurementInSpectrumView(); }, prompts_, this);
    spectrumExport_ = std::make_unique<SpectrumExportController>(
        *store_, *calibration_, flags_, [this] { endMeasurementInSpectrumView(); }, prompts_, this);
    undo_ = std::make_unique<UndoController>(*store_, *calibration_, *settings_, *Chart1, flags_,
                                             *acquisition_, file_, zoomHistory_, *this, *sbE, *sbN,
                                             [this](bool grid) { showSettingsHeld(grid); });
    fileCommands_ = std::make_unique<FileCommands>(
        *store_, *calibration_, *settings_, *Chart1, flags_, file_, zoomHistory_, *undo_, status_,
        prompts_,
        FileWindow{*this, *sbE, *sbN, [this] { endMeasurementInSpectrumView(); },
                   [this] { RecordAxesInSlot0(); }, [this](bool grid) { showSettingsHeld(grid); }});
    createMenus();
    wireHandlers();
    FormCreate();
    createDialogs();
    curveTools_ = std::make_unique<CurveToolsController>(*store_, *calibration_, *acquisition_,
                                                         flags_, *undo_, prompts_, this);
    pulseView_ = std::make_unique<PulseViewController>(
        clock_, *connection_, *acquisition_, *store_, *calibration_, *Chart1, flags_,
        pulseZoomHistory_, *zoom_, tmUpdate,
        PulseViewWidgets{*sbSpectrum, *mnSpectrum, *sbOscilloscope, *mnOsc, *sbFreeze, *pnFreeze,
                         *pnInfo, std::vector<QToolButton*>{sbE, sbN, sbTM, sbResetSpectrum}},
        status_);
    longTerm_ = std::make_unique<LongTermSeriesController>(
        clock_, *connection_, *FormSet, *FormE_Cal, *Chart1, flags_, tmAuto, tmDraw,
        std::vector<QToolButton*>{sbZoom, sbFit, sbIntegral, sbBLine, sbDistance}, status_,
        [this] { mnStartClick(); }, [this] { mnStopClick(); });
    recovery_ =
        std::make_unique<RecoveryController>(*this, *fileCommands_, file_, *store_, *calibration_,
                                             *settings_, *Chart1, *acquisition_, prompts_);
    desktop_ = new DesktopController(*this, *files_, *fileCommands_, *export_, *mnOpen, *store_,
                                     *Chart1, flags_, *acquisition_, status_, prompts_);
}

void TForm1::createDialogs()
{
    FormSet = new TFormSet(prompts_, *files_, *settings_, *store_, *calibration_, *this, this);
    FormProp = new TFormProp(
        *store_, prompts_,
        PropEnvironment{[this] { return measuring(); }, [this] { return flags_.toolsIdle; }}, this);
    connect(Chart1, &ChartView::legendClicked, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos,
                   bool doubleClick) {
                const UndoStep step = undo_->step({});
                FormProp->Chart1ClickLegend(button, modifiers, pos, doubleClick, Chart1->legendTop,
                                            Chart1->legendItemHeight);
            });
    createZoomAndCalibration();
    elementTable_ = std::make_unique<ElementTableController>(
        *Chart1, *store_, *calibration_, *settings_, detectorModel_, flags_, tmDraw, *sbStart,
        *FormAxis, *undo_, status_, prompts_,
        [this](QSize size) { return desktop_->besideChart(size); }, this);
    results_ = new ResultsController(
        *this, *Chart1->parentWidget(), [this] { FormResize(); }, *store_, *calibration_, prompts_);
    viewMenu_->addAction(results_->viewAction());
    peaks_ = new PeaksController(*results_, *Chart1, *store_, *calibration_, *settings_, flags_,
                                 status_, prompts_, this);
    report_ = std::make_unique<ReportController>(*store_, *calibration_, *settings_, *peaks_,
                                                 *Chart1, flags_, status_, prompts_);
    tools_ = std::make_unique<ChartToolsController>(
        *Chart1, *store_, *calibration_, flags_, tmDraw,
        ChartToolButtons{*sbFit, *sbIntegral, *sbBLine, *sbDistance, *sbStart}, *results_, *undo_,
        status_);
    tools_->runFit = [this](const std::vector<double>& positions, int first, int last) {
        const int source = store_->activeCurve;
        FitEngine engine(*store_, *calibration_, *settings_, detectorModel_, clock_, prompts_);
        const FitOutcome outcome = engine.GaussFit({positions, first, last});
        results_->addFit(source, first, last, outcome);
        Chart1->repaintChart();
    };
    firmwareUpdate_ =
        std::make_unique<FirmwareUpdateController>(*connection_, clock_, prompts_, this);
}

TForm1::~TForm1()
{
    // The widgets hold references to the core objects, which go before the
    // window's children would; take the widgets down first.
    delete desktop_;
    desktop_ = nullptr;
    delete FormProp;
    delete FormSet;
    delete client_;
}

void TForm1::createComponents()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    resize(941, 387 + 60);

    Chart1 = new ChartView(*store_, client_);

    auto panel = [this](const char* name) {
        auto* p = new QFrame(client_);
        p->setObjectName(QString::fromLatin1(name));
        p->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QHBoxLayout(p);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(1);
        return p;
    };
    auto button = [](QFrame* owner, const char* name, Glyph glyph, const QString& hint,
                     bool checkable) {
        auto* b = new QToolButton(owner);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(makeGlyph(glyph));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(ButtonSize, ButtonSize);
        b->setToolTip(hint);
        b->setCheckable(checkable);
        // Before the name: naming the button makes Qt build and keep its
        // accessible interface.
        if (checkable)
            pressOnEveryAccessibleAction(b);
        b->setAccessibleName(hint);
        b->setAutoRaise(true);
        owner->layout()->addWidget(b);
        return b;
    };

    pnStart = panel("pnStart");
    sbStart =
        button(pnStart, "sbStart", Glyph::Start, QStringLiteral("Start/Stop Measurement"), true);
    sbStart->setEnabled(false);
    pnReset = panel("pnReset");
    sbResetSpectrum =
        button(pnReset, "sbResetSpectrum", Glyph::Reset, QStringLiteral("Reset Spectrum"), false);
    pnOsc = panel("pnOsc");
    sbSpectrum =
        button(pnOsc, "sbSpectrum", Glyph::Spectrum, QStringLiteral("Show Spectrum"), true);
    sbOscilloscope =
        button(pnOsc, "sbOscilloscope", Glyph::Pulses, QStringLiteral("Show Pulses"), true);
    sbSpectrum->setAutoExclusive(true);
    sbOscilloscope->setAutoExclusive(true);
    sbSpectrum->setChecked(true);
    sbSpectrum->setEnabled(false);
    sbOscilloscope->setEnabled(false);
    pnE_cal = panel("pnE_cal");
    sbE = button(pnE_cal, "sbE", Glyph::Energy, QStringLiteral("Energy Representation"), true);
    sbN = button(pnE_cal, "sbN", Glyph::Channel, QStringLiteral("Channel Representation"), true);
    sbE->setAutoExclusive(true);
    sbN->setAutoExclusive(true);
    pnZoom = panel("pnZoom");
    sbZPrev =
        button(pnZoom, "sbZPrev", Glyph::ZoomPrevious, QStringLiteral("Zoom Previous"), false);
    sbZAll = button(pnZoom, "sbZAll", Glyph::ZoomAll, QStringLiteral("Zoom All"), false);
    sbZoom = button(pnZoom, "sbZoom", Glyph::ZoomWindow, QStringLiteral("Zoom Window"), true);
    pnTools = panel("pnTools");
    sbFit = button(pnTools, "sbFit", Glyph::Fit, QStringLiteral("Gauss-Fit"), true);
    sbMath =
        button(pnTools, "sbMath", Glyph::Calculator, QStringLiteral("Spectrum Calculator"), false);
    sbIntegral = button(pnTools, "sbIntegral", Glyph::Integral, QStringLiteral("Integral"), true);
    sbBLine =
        button(pnTools, "sbBLine", Glyph::Baseline, QStringLiteral("Baseline Correction"), true);
    sbDistance = button(pnTools, "sbDistance", Glyph::Distance, QStringLiteral("Distance"), true);
    sbTM = button(pnTools, "sbTM", Glyph::Table, QStringLiteral("Mendeleev Table"), false);

    // The panels sit in a row above the chart, each sized to its buttons.
    int x = 2;
    for (QFrame* p : {pnStart, pnReset, pnOsc, pnE_cal, pnZoom, pnTools}) {
        p->adjustSize();
        p->setGeometry(x, 2, p->sizeHint().width(), ButtonSize + 6);
        x += p->width() + 6;
    }

    pnFreeze = panel("pnFreeze");
    sbFreeze =
        button(pnFreeze, "sbFreeze", Glyph::Freeze, QStringLiteral("Freeze current picture"), true);
    pnFreeze->adjustSize();

    pnInfo = new QLabel(client_);
    pnInfo->setObjectName(QStringLiteral("pnInfo"));
    QFont infoFont(QStringLiteral("Times New Roman"));
    infoFont.setPixelSize(24);
    infoFont.setBold(true);
    pnInfo->setFont(infoFont);
    pnInfo->setAlignment(Qt::AlignCenter);
    pnInfo->setAutoFillBackground(true);
    QPalette pal = pnInfo->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::yellow);
    pnInfo->setPalette(pal);
    pnInfo->setFixedHeight(34);
    pnInfo->hide();

    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(i == 0 ? 350 : 150);
        statusBar()->addWidget(label);
        statusPanels[static_cast<std::size_t>(i)] = label;
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);

    tmConnect.setInterval(1000);
    tmUpdate.setInterval(1000);
    tmDraw.setInterval(50);
    tmCursorCoord.setInterval(100);
    tmAuto.setInterval(500);
    tmConnect.start();
    tmCursorCoord.start();

    qApp->installEventFilter(this);
}

void TForm1::wireHandlers()
{
    const std::pair<QToolButton*, void (TForm1::*)()> handlers[] = {
        {sbStart, &TForm1::sbStartClick},
        {sbResetSpectrum, &TForm1::sbResetSpectrumClick},
        {sbSpectrum, &TForm1::sbSpectrumClick},
        {sbOscilloscope, &TForm1::sbOscilloscopeClick},
        {sbE, &TForm1::sbEClick},
        {sbN, &TForm1::sbNClick},
        {sbZPrev, &TForm1::sbZPrevClick},
        {sbZAll, &TForm1::sbZAllClick},
        {sbZoom, &TForm1::sbZoomClick},
        {sbFit, &TForm1::sbFitClick},
        {sbMath, &TForm1::sbMathClick},
        {sbIntegral, &TForm1::sbIntegralClick},
        {sbBLine, &TForm1::sbBLineClick},
        {sbDistance, &TForm1::sbDistanceClick},
        {sbTM, &TForm1::sbTMClick},
        {sbFreeze, &TForm1::sbFreezeClick},
    };
    for (const auto& [b, handler] : handlers)
        connect(b, &QToolButton::clicked, this, handler);

    connect(&tmConnect, &QTimer::timeout, this, &TForm1::tmConnectTimer);
    connection_->setConnectionChangedHandler(
        [this](bool connected) { sbStart->setEnabled(connected); });
    connect(&tmUpdate, &QTimer::timeout, this, &TForm1::tmUpdateTimer);
    connect(&tmDraw, &QTimer::timeout, this, &TForm1::tmDrawTimer);
    connect(&tmCursorCoord, &QTimer::timeout, this, &TForm1::tmCursorCoordTimer);
    connect(&tmAuto, &QTimer::timeout, this, &TForm1::tmAutoTimer);
    connect(Chart1, &ChartView::afterDraw, this, [this](const QRect& plot) {
        pnInfo->setFixedWidth(std::max(0, Chart1->x() + plot.right() - pnInfo->x()));
    });
}

void TForm1::FormCreate()
{
    files_->LoadSession(files_->lastSessionPath(), *settings_, store_->chanNum, *calibration_);
    applySession();

    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPointSize(9);
    statusFont.setBold(true);
    statusBar()->setFont(statusFont);
    for (QLabel* l : statusPanels)
        l->setFont(statusFont);

    fillZoomHistoryFromAxes();

    store_->fitCounter = store_->mathCounter = store_->avCounter = store_->nCounter = 0;
    store_->fitCompCount = 0;
    store_->fitTempShown = false;
    store_->elementPreviewActive = false;
    flags_.autoRunning = false;
    flags_.toolsIdle = true;
    flags_.awaitingFirstPoint = true;
    store_->activeCurve = -1;
    setStatusText(0, {});
    setStatusText(1, {});

    setWindowTitle(WindowCaption);
    store_->skipSaveAsk = false;
    tmUpdate.setInterval(1000);
    flags_.spectrumView = true;
    glyphPhase_ = 0;
    startGlyphs = makeStartGlyphs();
    file_.mergedOpen = false;

    pnFreeze->move(100, 75);
    pnFreeze->stackUnder(Chart1);
    pnInfo->move(100, 75);
    pnInfo->raise();

    store_->propCurve = -1;
    FormResize();
}

void TForm1::applySession()
{
    const Settings& s = *settings_;
    setWindowState(Qt::WindowNoState);
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect placed = PlaceOnScreens(QRect(s.Left, s.Top, s.Width, s.Height), screens,
                                        primary ? primary->availableGeometry() : QRect());
    setGeometry(placed);
    if (s.WindowState == 1)
        setWindowState(Qt::WindowMinimized);
    else if (s.WindowState == 2)
        setWindowState(Qt::WindowMaximized);

    Chart1->xAxis->setRange(s.Xmin, s.Xmax);
    Chart1->yAxis->setRange(s.Ymin, s.Ymax);
    Chart1->setLeftLogarithmic(s.log);
    Chart1->setEnergyRepresentation(calibration_->calAsE);
    sbE->setChecked(calibration_->calAsE);
    sbN->setChecked(!calibration_->calAsE);
    // The noise model of the last session's fit serves the element preview
    // until the next fit; its baseline belongs to that fit alone.
    detectorModel_.Sigma = s.Sigma;
    detectorModel_.Fano = s.Fano;
    detectorModel_.B = 0.0;
    Chart1->repaintChart();
}

void TForm1::showSettingsHeld(bool grid)
{
    if (grid)
        applyGrid(settings_->Grid);
    if (FormSet)
        FormSet->showSettings();
}

void TForm1::applyGrid(bool on)
{
    if (flags_.spectrumView)
        Chart1->setGrid(on);
}

void TForm1::storeWindowState(Settings& s)
{
    const Qt::WindowStates state = windowState();
    s.WindowState = state.testFlag(Qt::WindowMaximized)   ? 2
                    : state.testFlag(Qt::WindowMinimized) ? 1
                                                          : 0;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.Left = normal.left();
    s.Top = normal.top();
    s.Width = normal.width();
    s.Height = normal.height();
    s.Xmin = Chart1->xAxis->range().lower;
    s.Xmax = Chart1->xAxis->range().upper;
    s.Ymin = Chart1->yAxis->range().lower;
    s.Ymax = Chart1->yAxis->range().upper;
    s.log = Chart1->leftLogarithmic();
}

void TForm1::repaintChart()
{
    Chart1->repaintChart();
}

bool TForm1::detectorConnected() const
{
    return connection_->detectorConnected();
}

bool TForm1::measuring() const
{
    return acquisition_->running();
}

QRect TForm1::clientRect() const
{
    return client_->rect();
}

void TForm1::FormResize()
{
    if (!Chart1)
        return;
    tmDraw.stop();
    // Clearing the overlay redraws the whole chart at once; a window not yet
    // on the screen has no rubber band to clear, and its first paint draws
    // the chart anyway.
    if (isVisible())
        Chart1->clearOverlay();
    Chart1->repaintChart();
    sbFit->setChecked(false);
    if (tools_)
        tools_->formResized();

    const bool showButtons = mnShowButtons->isChecked();
    const int top = showButtons ? ButtonRowHeight : 0;
    for (QFrame* p : {pnStart, pnE_cal, pnZoom, pnTools, pnOsc, pnReset}) {
        if (showButtons)
            p->raise();
        else
            p->stackUnder(Chart1);
    }
    // The status bar has a place of its own below the client area.
    Chart1->setGeometry(0, top, clientRect().width(), clientRect().height() - top);
    statusPanels[0]->setFixedWidth(std::max(0, width() - 170));

    Chart1->repaintChart();
    if (!pnFreeze->isHidden() && flags_.spectrumView)
        pnFreeze->stackUnder(Chart1);
    pnInfo->raise();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::fillZoomHistoryFromAxes()
{
    zoomHistory_.fill({Chart1->xAxis->range().lower, Chart1->yAxis->range().lower,
                       Chart1->xAxis->range().upper, Chart1->yAxis->range().upper});
}

QString TForm1::statusText(int panel) const
{
    return status_.text(panel);
}

void TForm1::setStatusText(int panel, const QString& text)
{
    status_.setText(panel, text);
}

// ---------------------------------------------------------------- keys

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && isActiveWindow()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    modifiers &= ~Qt::KeypadModifier;
    const bool altOnly = modifiers == Qt::AltModifier;
    switch (key) {
    case Qt::Key_F9:
        if (modifiers != Qt::NoModifier)
            return false;
        if (flags_.toolsIdle) {
            sbStart->setChecked(!sbStart->isChecked());
            sbStartClick();
        }
        return true;
    case Qt::Key_X:
        if (!altOnly)
            return false;
        if (flags_.toolsIdle)
            openAxisDialog(true);
        return true;
    case Qt::Key_Y:
        if (!altOnly)
            return false;
        openAxisDialog(false);
        return true;
    case Qt::Key_Z:
        if (!altOnly)
            return false;
        if (flags_.toolsIdle)
            sbZoom->setChecked(true);
        return true;
    case Qt::Key_A:
        if (!altOnly)
            return false;
        if (flags_.toolsIdle)
            sbZAllClick();
        return true;
    case Qt::Key_Escape: {
        const std::pair<QToolButton*, void (TForm1::*)()> tools[] = {
            {sbZoom, &TForm1::sbZoomClick},         {sbFit, &TForm1::sbFitClick},
            {sbIntegral, &TForm1::sbIntegralClick}, {sbBLine, &TForm1::sbBLineClick},
            {sbDistance, &TForm1::sbDistanceClick},
        };
        for (const auto& [b, handler] : tools) {
            if (b->isChecked()) {
                b->setChecked(false);
                (this->*handler)();
            }
        }
        return true;
    }
    default:
        return false;
    }
}

QString TForm1::axisDialogCaption(bool bottom) const
{
    return quarvel::axisDialogCaption(
        bottom ? ChartAxis::Bottom : ChartAxis::Left,
        flags_.spectrumView ? ChartViewKind::Spectrum : ChartViewKind::Pulse, calibration_->calAsE);
}

// ---------------------------------------------------------------- File

void TForm1::mnNewFileClick()
{
    if (!flags_.toolsIdle)
        return;
    if (store_->skipSaveAsk) {
        store_->skipSaveAsk = false;
    } else if (store_->dataChanged) {
        if (prompts_.question(QStringLiteral("Save Existing Data?"), WarningTitle) == Answer::Yes &&
            !fileCommands_->saveBeforeDiscarding())
            return;
    }
    if (!flags_.spectrumView) {
        sbSpectrum->setChecked(true);
        sbSpectrumClick();
    }
    EndMeasurement();

    const UndoStep step = undo_->step(QStringLiteral("New"));
    store_->clearAll(chosenChannelCount());
    fillZoomHistoryFromAxes();
    flags_.awaitingFirstPoint = true;

    setStatusText(0, {});
    setStatusText(1, {});
    setWindowTitle(WindowCaption);
    file_.saveFileName.clear();
    file_.mergedOpen = false;
}

int TForm1::chosenChannelCount() const
{
    return FormSet ? channelCountOf(FormSet->channelItem()) : store_->chanNum;
}

void TForm1::mnOpenClick()
{
    fileCommands_->open();
}
void TForm1::mnSaveSameNameClick()
{
    fileCommands_->save(false);
}
void TForm1::mnSaveClick()
{
    fileCommands_->save(true);
}
void TForm1::mnPrintClick()
{
    export_->mnPrintClick();
}
void TForm1::mnExportPageClick()
{
    export_->mnExportPageClick();
}
void TForm1::mnExportSpectrumClick()
{
    spectrumExport_->mnExportSpectrumClick();
}

void TForm1::mnExitClick()
{
    close();
}

// ---------------------------------------------------------------- View

void TForm1::mnZoomVorherClick()
{
    sbZPrevClick();
}
void TForm1::mnZoomAllesClick()
{
    sbZAllClick();
}

void TForm1::mnSpectrumClick()
{
    mnSpectrum->setChecked(true);
    sbSpectrum->setChecked(true);
    sbSpectrumClick();
}

void TForm1::mnOscClick()
{
    mnOsc->setChecked(true);
    sbOscilloscope->setChecked(true);
    sbOscilloscopeClick();
}

void TForm1::mnParameterDerDarstellungClick()
{
    if (!flags_.toolsIdle || store_->activeCurve < 0)
        return;
    store_->propCurve = store_->activeCurve;
    showPropertiesDialog();
}

void TForm1::showPropertiesDialog()
{
    const UndoStep step = undo_->step({});
    FormProp->showModal();
}

void TForm1::mnShowButtonsClick()
{
    FormResize();
}

void TForm1::mnSettingsClick()
{
    if (!flags_.toolsIdle)
        return;
    sbStart->setChecked(false);
    sbStartClick();
    showSettingsDialog(TFormSet::McaPage);
}

void TForm1::showSettingsDialog(TFormSet::Page page)
{
    const UndoStep step = undo_->step(QStringLiteral("Settings"));
    FormSet->showOnPage(page);
}

// ---------------------------------------------------------------- Measurement

void TForm1::mnStartClick()
{
    if (!flags_.toolsIdle || sbStart->isChecked())
        return;
    sbStart->setChecked(true);
    sbStartClick();
}

void TForm1::mnStopClick()
{
    if (!flags_.toolsIdle)
        return;
    sbStart->setChecked(false);
    sbStartClick();
}

void TForm1::mnMesParamClick()
{
    if (!flags_.toolsIdle)
        return;
    sbStart->setChecked(false);
    sbStartClick();
    showSettingsDialog(TFormSet::MeasurementPage);
}

void TForm1::mnStartAutoClick()
{
    longTerm_->mnStartAutoClick();
}
void TForm1::mnStopAutoClick()
{
    longTerm_->mnStopAutoClick();
}

void TForm1::sbSpectrumClick()
{
    pulseView_->sbSpectrumClick();
}
void TForm1::sbOscilloscopeClick()
{
    pulseView_->sbOscilloscopeClick();
}
void TForm1::sbFreezeClick()
{
    pulseView_->sbFreezeClick();
}

// ---------------------------------------------------------------- Tools

void TForm1::mnMTabelleClick()
{
    elementTable_->sbTMClick();
}

void TForm1::sbTMClick()
{
    elementTable_->sbTMClick();
}
void TForm1::mnGaussFitClick()
{
    tools_->menuClicked(ChartTool::Fit);
}
void TForm1::mnIntegralClick()
{
    tools_->menuClicked(ChartTool::Integral);
}
void TForm1::mnBaselineClick()
{
    tools_->menuClicked(ChartTool::Baseline);
}
void TForm1::mnDistanceClick()
{
    tools_->menuClicked(ChartTool::Distance);
}

void TForm1::mnFindPeaksClick()
{
    peaks_->mnFindPeaksClick();
}

void TForm1::mnReportClick()
{
    report_->mnReportClick();
}
void TForm1::sbFitClick()
{
    tools_->buttonClicked(ChartTool::Fit);
}
void TForm1::sbIntegralClick()
{
    tools_->buttonClicked(ChartTool::Integral);
}
void TForm1::sbBLineClick()
{
    tools_->buttonClicked(ChartTool::Baseline);
}
void TForm1::sbDistanceClick()
{
    tools_->buttonClicked(ChartTool::Distance);
}
void TForm1::mnMathClick()
{
    sbMathClick();
}
void TForm1::sbMathClick()
{
    curveTools_->sbMathClick();
}
void TForm1::mnAveragingClick()
{
    curveTools_->mnAveragingClick();
}
void TForm1::mnDetResponseClick()
{
    curveTools_->mnDetResponseClick();
}

// ---------------------------------------------------------------- Help

QStringList TForm1::helpCandidates() const
{
    return DataFileCandidates(QStringLiteral("Help/MCA_help_en.html"),
                              QCoreApplication::applicationDirPath(), QDir::currentPath());
}

void TForm1::mnHContentsClick()
{
    if (!flags_.toolsIdle)
        return;
    const QStringList candidates = helpCandidates();
    for (const QString& path : candidates) {
        if (QFileInfo::exists(path)) {
            openDocument(QFileInfo(path).canonicalFilePath());
            return;
        }
    }
    // A missing help page is left to the desktop to report.
    openDocument(candidates.front());
}

QString TForm1::aboutText() const
{
    const QString firmware = connection_->aboutVersionText();
    return QStringLiteral("Quarvel\rMultichannel analyser for X-ray detectors\r\rVersion ") +
           QStringLiteral(QUARVEL_VERSION) + QStringLiteral("\rDetector firmware: ") + firmware;
}

void TForm1::mnInfoClick()
{
    if (flags_.toolsIdle)
        prompts_.message(aboutText(), QStringLiteral("About Quarvel"));
}

// ---------------------------------------------------------------- timers

void TForm1::tmConnectTimer()
{
    connection_->tmConnectTimer();
}
void TForm1::tmDrawTimer()
{
    Chart1->tmDrawTimer();
}
void TForm1::tmAutoTimer()
{
    longTerm_->tmAutoTimer();
}

void TForm1::tmCursorCoordTimer()
{
    setStatusText(1, Chart1->tmCursorCoordTimer());
    if (desktop_)
        desktop_->follow();
}

// ---------------------------------------------------------------- shutdown

bool TForm1::FormClose()
{
    sbSpectrum->setChecked(true);
    sbSpectrumClick();
    if (!store_->HasRealCurves())
        store_->dataChanged = false;

    bool cancelled = false;
    if (store_->dataChanged) {
        switch (prompts_.question(QStringLiteral("Save results?"), WarningTitle,
                                  QuestionButtons::YesNoCancel)) {
        case Answer::Cancel:
            cancelled = true;
            break;
        case Answer::Yes:
            // A save that failed or was cancelled keeps the window open.
            cancelled = !fileCommands_->saveBeforeDiscarding();
            break;
        default:
            break;
        }
    }

    EndMeasurement();
    if (detectorConnected())
        closeDetector();
    if (!cancelled) {
        saveSession();
        recovery_->normalEnd();
    }
    return !cancelled;
}

bool TForm1::FormShow()
{
    return recovery_->FormShow();
}

void TForm1::closeDetector()
{
    connection_->resetAndClose();
}

void TForm1::saveSession()
{
    FormSet->SaveSettings(files_->lastSessionPath());
    desktop_->save();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FormClose()) {
        qApp->removeEventFilter(this);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace quarvel
