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

// Height the button row takes above the chart when buttons are shown (see FormResize).
constexpr int ButtonRowHeight = 45;
// Width and height of every tool button; each panel in the row is ButtonSize + 6 high.
constexpr int ButtonSize = 36;

} // namespace

// The four dialog members get builder lambdas rather than dialogs; built() and builtOrNull()
// elsewhere show they are made on first use. FormSet's builder dereferences settingsModel_, which
// exists only after createDialogs, so the settings dialog must not be built before that. store_
// takes *settings_ and *calibration_, so those two members must be declared before store_ in the
// class. An empty settingsFolder falls back to FindSettingsFolder().
TForm1::TForm1(MainWindowDeps deps, QWidget* parent)
    : QMainWindow(parent), FormSet_([this] { return new TFormSet(*settingsModel_, this); }),
      FormProp_([this] { return buildPropertiesDialog(); }),
      FormAxis_([this] { return buildAxisDialog(); }),
      FormE_Cal_([this] { return buildCalibrationDialog(); }), prompts_(deps.prompts),
      clock_(deps.clock), settings_(std::make_unique<Settings>()),
      calibration_(std::make_unique<EnergyCalibration>()),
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
    openDocument_ = [this](const QString& path) { return desktop_ && desktop_->showHelp(path); };
    // The widgets must exist first, because the controllers built next keep references to Chart1_,
    // sbZoom_, sbE_, sbN_ and the other buttons.
    createComponents();
    export_ = std::make_unique<ExportController>(
        *Chart1_, flags_, *sbZoom_, [this] { endMeasurementInSpectrumView(); }, prompts_, this);
    spectrumExport_ = std::make_unique<SpectrumExportController>(
        *store_, *calibration_, flags_, [this] { endMeasurementInSpectrumView(); }, prompts_, this);
    // undo_ must exist before fileCommands_, which takes *undo_, and before createMenus, which
    // asks it for the Edit menu.
    undo_ = std::make_unique<UndoController>(*store_, *calibration_, *settings_, *Chart1_, flags_,
                                             *acquisition_, file_, zoomHistory_, *this, *sbE_,
                                             *sbN_, [this](bool grid) { showSettingsHeld(grid); });
    fileCommands_ = std::make_unique<FileCommands>(
        *store_, *calibration_, *settings_, *Chart1_, flags_, file_, zoomHistory_, *undo_, status_,
        prompts_,
        FileWindow{*this, *sbE_, *sbN_, [this] { endMeasurementInSpectrumView(); },
                   [this] { RecordAxesInSlot0(); }, [this](bool grid) { showSettingsHeld(grid); }});
    createMenus();
    wireHandlers();
    // FormCreate runs before createDialogs, so settingsModel_ and tools_ are still null during it;
    // chosenChannelCount and FormResize check for that.
    FormCreate();
    createDialogs();
    curveTools_ = std::make_unique<CurveToolsController>(*store_, *calibration_, *acquisition_,
                                                         flags_, *undo_, prompts_, this);
    // Needs *zoom_, which createDialogs has just made through createZoomAndCalibration.
    pulseView_ = std::make_unique<PulseViewController>(
        clock_, *connection_, *acquisition_, *store_, *calibration_, *Chart1_, flags_,
        pulseZoomHistory_, *zoom_, tmUpdate_,
        PulseViewWidgets{*sbSpectrum_, *mnSpectrum_, *sbOscilloscope_, *mnOsc_, *sbFreeze_,
                         *pnFreeze_, *pnInfo_,
                         std::vector<QToolButton*>{sbE_, sbN_, sbTM_, sbResetSpectrum_}},
        status_);
    longTerm_ = std::make_unique<LongTermSeriesController>(
        clock_, *connection_, FormSet_, FormE_Cal_, *Chart1_, flags_, tmAuto_, tmDraw_,
        std::vector<QToolButton*>{sbZoom_, sbFit_, sbIntegral_, sbBLine_, sbDistance_}, status_,
        [this] { mnStartClick(); }, [this] { mnStopClick(); });
    recovery_ =
        std::make_unique<RecoveryController>(*this, *fileCommands_, file_, *store_, *calibration_,
                                             *settings_, *Chart1_, *acquisition_, prompts_);
    // desktop_ is created with new and deleted in the destructor before the widgets it refers to.
    desktop_ = new DesktopController(*this, *files_, *fileCommands_, *export_, *mnOpen_, *store_,
                                     *Chart1_, flags_, *acquisition_, status_, prompts_);
}

void TForm1::createDialogs()
{
    // The settings dialog's FormCreate: its part of the last session is read
    // now, its controls only when it is first needed.
    SettingsHost& host = *this;
    // createDialogs needs files_ and the core objects from the constructor's initializer list. It
    // also needs viewMenu_ from createMenus, because the results view action is appended to it
    // below.
    settingsModel_ = std::make_unique<SettingsDialogModel>(prompts_, *files_, *settings_, *store_,
                                                           *calibration_, host);
    settingsModel_->create();
    // The undo step is held in a local, so it spans the whole legend handling. FormProp() gives
    // the properties dialog, building it on first use.
    connect(Chart1_, &ChartView::legendClicked, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos,
                   bool doubleClick) {
                const UndoStep step = undo_->step({});
                FormProp()->Chart1ClickLegend(button, modifiers, pos, doubleClick,
                                              Chart1_->legendTop, Chart1_->legendItemHeight);
            });
    // Builds zoom_, which the pulse view controller takes later in the constructor, and
    // calibrationControl_.
    createZoomAndCalibration();
    // The placement lambda reads desktop_ only when it is called, not now.
    elementTable_ = std::make_unique<ElementTableController>(
        *Chart1_, *store_, *calibration_, *settings_, detectorModel_, flags_, tmDraw_, *sbStart_,
        FormAxis_, *undo_, status_, prompts_,
        [this](QSize size) { return desktop_->besideChart(size); }, this);
    results_ = new ResultsController(
        *this, *Chart1_->parentWidget(), [this] { FormResize(); }, *store_, *calibration_,
        prompts_);
    // Adds the results controller's own toggle to the View menu that createMenus kept.
    viewMenu_->addAction(results_->viewAction());
    peaks_ = new PeaksController(*results_, *Chart1_, *store_, *calibration_, *settings_, flags_,
                                 status_, prompts_, this);
    report_ = std::make_unique<ReportController>(*store_, *calibration_, *settings_, *peaks_,
                                                 *Chart1_, flags_, status_, prompts_);
    tools_ = std::make_unique<ChartToolsController>(
        *Chart1_, *store_, *calibration_, flags_, tmDraw_,
        ChartToolButtons{*sbFit_, *sbIntegral_, *sbBLine_, *sbDistance_, *sbStart_}, *results_,
        *undo_, status_);
    // activeCurve is read before the fit runs, so the result is filed under the curve that was
    // active when the fit started. Each fit makes a fresh FitEngine over the current detector
    // model.
    tools_->runFit = [this](const std::vector<double>& positions, int first, int last) {
        const int source = store_->activeCurve;
        FitEngine engine(*store_, *calibration_, *settings_, detectorModel_, clock_, prompts_);
        const FitOutcome outcome = engine.GaussFit({positions, first, last});
        results_->addFit(source, first, last, outcome);
        Chart1_->repaintChart();
    };
    firmwareUpdate_ =
        std::make_unique<FirmwareUpdateController>(*connection_, clock_, prompts_, this);
}

TFormProp* TForm1::buildPropertiesDialog()
{
    // The environment passes lambdas rather than values, so the dialog always sees the current
    // measuring state and tool state.
    return new TFormProp(
        *store_, prompts_,
        PropEnvironment{[this] { return measuring(); }, [this] { return flags_.toolsIdle; }}, this);
}

TForm1::~TForm1()
{
    // The widgets hold references to the core objects, which go before the
    // window's children would; take the widgets down first.
    delete desktop_;
    desktop_ = nullptr;
    // builtOrNull is null for a dialog that was never opened, and deleting null does nothing.
    delete FormProp_.builtOrNull();
    delete FormSet_.builtOrNull();
    // Deleting client_ takes the chart, the button panels and the info label with it, because they
    // are its children.
    delete client_;
}

void TForm1::createComponents()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    resize(941, 387 + 60);

    Chart1_ = new ChartView(*store_, client_);

    // Every panel is a styled frame in the client area with a horizontal layout (2 px margins, 1
    // px spacing) that its buttons are added to.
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
        // The owner always comes from panel(), so it always has a layout.
        owner->layout()->addWidget(b);
        return b;
    };

    pnStart_ = panel("pnStart");
    sbStart_ =
        button(pnStart_, "sbStart", Glyph::Start, QStringLiteral("Start/Stop Measurement"), true);
    // The start button stays disabled until the connection handler set in wireHandlers reports a
    // detector.
    sbStart_->setEnabled(false);
    pnReset_ = panel("pnReset");
    sbResetSpectrum_ =
        button(pnReset_, "sbResetSpectrum", Glyph::Reset, QStringLiteral("Reset Spectrum"), false);
    pnOsc_ = panel("pnOsc");
    sbSpectrum_ =
        button(pnOsc_, "sbSpectrum", Glyph::Spectrum, QStringLiteral("Show Spectrum"), true);
    sbOscilloscope_ =
        button(pnOsc_, "sbOscilloscope", Glyph::Pulses, QStringLiteral("Show Pulses"), true);
    // Qt makes auto-exclusive buttons exclusive only among siblings of the same parent: Spectrum
    // and Pulses here, and later Energy and Channel in pnE_cal_.
    sbSpectrum_->setAutoExclusive(true);
    sbOscilloscope_->setAutoExclusive(true);
    sbSpectrum_->setChecked(true);
    sbSpectrum_->setEnabled(false);
    sbOscilloscope_->setEnabled(false);
    pnE_cal_ = panel("pnE_cal");
    sbE_ = button(pnE_cal_, "sbE", Glyph::Energy, QStringLiteral("Energy Representation"), true);
    sbN_ = button(pnE_cal_, "sbN", Glyph::Channel, QStringLiteral("Channel Representation"), true);
    sbE_->setAutoExclusive(true);
    sbN_->setAutoExclusive(true);
    pnZoom_ = panel("pnZoom");
    sbZPrev_ =
        button(pnZoom_, "sbZPrev", Glyph::ZoomPrevious, QStringLiteral("Zoom Previous"), false);
    sbZAll_ = button(pnZoom_, "sbZAll", Glyph::ZoomAll, QStringLiteral("Zoom All"), false);
    sbZoom_ = button(pnZoom_, "sbZoom", Glyph::ZoomWindow, QStringLiteral("Zoom Window"), true);
    pnTools_ = panel("pnTools");
    sbFit_ = button(pnTools_, "sbFit", Glyph::Fit, QStringLiteral("Gauss-Fit"), true);
    sbMath_ =
        button(pnTools_, "sbMath", Glyph::Calculator, QStringLiteral("Spectrum Calculator"), false);
    sbIntegral_ = button(pnTools_, "sbIntegral", Glyph::Integral, QStringLiteral("Integral"), true);
    sbBLine_ =
        button(pnTools_, "sbBLine", Glyph::Baseline, QStringLiteral("Baseline Correction"), true);
    sbDistance_ = button(pnTools_, "sbDistance", Glyph::Distance, QStringLiteral("Distance"), true);
    sbTM_ = button(pnTools_, "sbTM", Glyph::Table, QStringLiteral("Mendeleev Table"), false);

    // The panels sit in a row above the chart, each sized to its buttons.
    int x = 2;
    // Each panel is as wide as its size hint, with 6 px between panels. For example, if the first
    // panel is 40 px wide it spans x 2 to 42, and the next one starts at 48.
    for (QFrame* p : {pnStart_, pnReset_, pnOsc_, pnE_cal_, pnZoom_, pnTools_}) {
        p->adjustSize();
        p->setGeometry(x, 2, p->sizeHint().width(), ButtonSize + 6);
        x += p->width() + 6;
    }

    // The freeze panel is not in the row; FormCreate places it at (100, 75), under the chart.
    pnFreeze_ = panel("pnFreeze");
    sbFreeze_ = button(pnFreeze_, "sbFreeze", Glyph::Freeze,
                       QStringLiteral("Freeze current picture"), true);
    pnFreeze_->adjustSize();

    // Hidden at first; the afterDraw handler set in wireHandlers keeps its width matched to the
    // plot.
    pnInfo_ = new QLabel(client_);
    pnInfo_->setObjectName(QStringLiteral("pnInfo"));
    QFont infoFont(QStringLiteral("Times New Roman"));
    infoFont.setPixelSize(24);
    infoFont.setBold(true);
    pnInfo_->setFont(infoFont);
    pnInfo_->setAlignment(Qt::AlignCenter);
    pnInfo_->setAutoFillBackground(true);
    QPalette pal = pnInfo_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::yellow);
    pnInfo_->setPalette(pal);
    pnInfo_->setFixedHeight(34);
    pnInfo_->hide();

    // Two status panels: panel 0 starts 350 px wide and FormResize later widens it; panel 1 shows
    // the cursor coordinates.
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(i == 0 ? 350 : 150);
        statusBar()->addWidget(label);
        statusPanels_[static_cast<std::size_t>(i)] = label;
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);

    // Only the connection and cursor timers start here; the update, draw and auto timers get their
    // intervals now and are started elsewhere.
    tmConnect_.setInterval(1000);
    tmUpdate_.setInterval(1000);
    tmDraw_.setInterval(50);
    tmCursorCoord_.setInterval(100);
    tmAuto_.setInterval(500);
    tmConnect_.start();
    tmCursorCoord_.start();

    // The filter is application-wide, so key presses in any child widget reach FormKeyDown;
    // closeEvent removes it once the close is accepted.
    qApp->installEventFilter(this);
}

void TForm1::wireHandlers()
{
    const std::pair<QToolButton*, void (TForm1::*)()> handlers[] = {
        {sbStart_, &TForm1::sbStartClick},
        {sbResetSpectrum_, &TForm1::sbResetSpectrumClick},
        {sbSpectrum_, &TForm1::sbSpectrumClick},
        {sbOscilloscope_, &TForm1::sbOscilloscopeClick},
        {sbE_, &TForm1::sbEClick},
        {sbN_, &TForm1::sbNClick},
        {sbZPrev_, &TForm1::sbZPrevClick},
        {sbZAll_, &TForm1::sbZAllClick},
        {sbZoom_, &TForm1::sbZoomClick},
        {sbFit_, &TForm1::sbFitClick},
        {sbMath_, &TForm1::sbMathClick},
        {sbIntegral_, &TForm1::sbIntegralClick},
        {sbBLine_, &TForm1::sbBLineClick},
        {sbDistance_, &TForm1::sbDistanceClick},
        {sbTM_, &TForm1::sbTMClick},
        {sbFreeze_, &TForm1::sbFreezeClick},
    };
    // For a checkable button, clicked is emitted after the state has toggled, so each handler sees
    // the new checked state.
    for (const auto& [b, handler] : handlers)
        connect(b, &QToolButton::clicked, this, handler);

    connect(&tmConnect_, &QTimer::timeout, this, &TForm1::tmConnectTimer);
    // The start button's enabled state follows the detector connection.
    connection_->setConnectionChangedHandler(
        [this](bool connected) { sbStart_->setEnabled(connected); });
    connect(&tmUpdate_, &QTimer::timeout, this, &TForm1::tmUpdateTimer);
    connect(&tmDraw_, &QTimer::timeout, this, &TForm1::tmDrawTimer);
    connect(&tmCursorCoord_, &QTimer::timeout, this, &TForm1::tmCursorCoordTimer);
    connect(&tmAuto_, &QTimer::timeout, this, &TForm1::tmAutoTimer);
    // Stretches the info label so its right edge meets the plot's right edge. For example, with
    // the chart at x 0, plot.right() at 800 and the label at x 100, the width becomes 700; it
    // never goes below 0.
    connect(Chart1_, &ChartView::afterDraw, this, [this](const QRect& plot) {
        pnInfo_->setFixedWidth(std::max(0, Chart1_->x() + plot.right() - pnInfo_->x()));
    });
}

void TForm1::FormCreate()
{
    // Loads the last session into settings_, the store's channel count and the calibration;
    // applySession then carries these into the window and chart.
    files_->LoadSession(files_->lastSessionPath(), *settings_, store_->chanNum, *calibration_);
    applySession();

    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPointSize(9);
    statusFont.setBold(true);
    statusBar()->setFont(statusFont);
    for (QLabel* l : statusPanels_)
        l->setFont(statusFont);

    // The history is filled from the axis ranges that applySession has just set.
    fillZoomHistoryFromAxes();

    store_->fitCounter = store_->mathCounter = store_->avCounter = store_->nCounter = 0;
    store_->fitCompCount = 0;
    store_->fitTempShown = false;
    store_->elementPreviewActive = false;
    flags_.autoRunning = false;
    flags_.toolsIdle = true;
    flags_.awaitingFirstPoint = true;
    // -1 means no active curve; mnParameterDerDarstellungClick refuses to act while it is
    // negative.
    store_->activeCurve = -1;
    setStatusText(0, {});
    setStatusText(1, {});

    setWindowTitle(WindowCaption);
    store_->skipSaveAsk = false;
    tmUpdate_.setInterval(1000);
    flags_.spectrumView = true;
    glyphPhase_ = 0;
    startGlyphs_ = makeStartGlyphs();
    file_.mergedOpen = false;

    // Freeze panel and info label share one spot: the freeze panel lies under the chart, and the
    // info label is raised over it.
    pnFreeze_->move(100, 75);
    pnFreeze_->stackUnder(Chart1_);
    pnInfo_->move(100, 75);
    pnInfo_->raise();

    store_->propCurve = -1;
    FormResize();
}

void TForm1::applySession()
{
    const Settings& s = *settings_;
    // The state is reset first, so the geometry below applies to a normal window and not to a
    // maximized one.
    setWindowState(Qt::WindowNoState);
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Gets every screen's available area and the primary one as fallback; with no primary screen
    // an empty rectangle is passed.
    const QRect placed = PlaceOnScreens(QRect(s.Left, s.Top, s.Width, s.Height), screens,
                                        primary ? primary->availableGeometry() : QRect());
    setGeometry(placed);
    // 1 means minimized, 2 maximized and any other value normal, the same encoding that
    // storeWindowState writes.
    if (s.WindowState == 1)
        setWindowState(Qt::WindowMinimized);
    else if (s.WindowState == 2)
        setWindowState(Qt::WindowMaximized);

    Chart1_->xAxis->setRange(s.Xmin, s.Xmax);
    Chart1_->yAxis->setRange(s.Ymin, s.Ymax);
    Chart1_->setLeftLogarithmic(s.log);
    Chart1_->setEnergyRepresentation(calibration_->calAsE);
    sbE_->setChecked(calibration_->calAsE);
    sbN_->setChecked(!calibration_->calAsE);
    // The noise model of the last session's fit serves the element preview
    // until the next fit; its baseline belongs to that fit alone.
    detectorModel_.Sigma = s.Sigma;
    detectorModel_.Fano = s.Fano;
    detectorModel_.B = 0.0;
    Chart1_->repaintChart();
}

void TForm1::showSettingsHeld(bool grid)
{
    if (grid)
        applyGrid(settings_->Grid);
    // A built settings dialog shows the values itself; otherwise only the model is refreshed.
    if (FormSet_.built())
        FormSet_->showSettings();
    else if (settingsModel_)
        settingsModel_->showSettings();
}

void TForm1::applyGrid(bool on)
{
    // The grid setting takes effect only in spectrum view.
    if (flags_.spectrumView)
        Chart1_->setGrid(on);
}

void TForm1::storeWindowState(Settings& s)
{
    const Qt::WindowStates state = windowState();
    // When both flags are set, maximized wins and 2 is stored.
    s.WindowState = state.testFlag(Qt::WindowMaximized)   ? 2
                    : state.testFlag(Qt::WindowMinimized) ? 1
                                                          : 0;
    // normalGeometry keeps a maximized or minimized window's restored rectangle, so the next
    // session reopens at that size; when it is invalid, the current geometry is stored.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.Left = normal.left();
    s.Top = normal.top();
    s.Width = normal.width();
    s.Height = normal.height();
    s.Xmin = Chart1_->xAxis->range().lower;
    s.Xmax = Chart1_->xAxis->range().upper;
    s.Ymin = Chart1_->yAxis->range().lower;
    s.Ymax = Chart1_->yAxis->range().upper;
    s.log = Chart1_->leftLogarithmic();
}

void TForm1::repaintChart()
{
    Chart1_->repaintChart();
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
    // Guards against calls made before createComponents has built the chart.
    if (!Chart1_)
        return;
    tmDraw_.stop();
    // Clearing the overlay redraws the whole chart at once; a window not yet
    // on the screen has no rubber band to clear, and its first paint draws
    // the chart anyway.
    if (isVisible())
        Chart1_->clearOverlay();
    Chart1_->repaintChart();
    // setChecked does not emit clicked, so sbFitClick is not run here.
    sbFit_->setChecked(false);
    // tools_ is still null when FormCreate calls this during construction.
    if (tools_)
        tools_->formResized();

    const bool showButtons = mnShowButtons_->isChecked();
    const int top = showButtons ? ButtonRowHeight : 0;
    // With the buttons hidden, the panels go beneath the chart instead of being hidden, and the
    // chart then fills the client area from y 0. pnFreeze_ is handled separately below.
    for (QFrame* p : {pnStart_, pnE_cal_, pnZoom_, pnTools_, pnOsc_, pnReset_}) {
        if (showButtons)
            p->raise();
        else
            p->stackUnder(Chart1_);
    }
    // The status bar has a place of its own below the client area.
    Chart1_->setGeometry(0, top, clientRect().width(), clientRect().height() - top);
    // The panel leaves 170 px for the rest of the bar; for example, a 941 px window gives 771. It
    // never goes below 0.
    statusPanels_[0]->setFixedWidth(std::max(0, width() - 170));

    Chart1_->repaintChart();
    if (!pnFreeze_->isHidden() && flags_.spectrumView)
        pnFreeze_->stackUnder(Chart1_);
    pnInfo_->raise();
}

void TForm1::setVisible(bool visible)
{
    // Showing the window asks the window manager to map it; the chart's first
    // layout follows that request instead of delaying it, and is still done
    // when show() returns.
    const bool appearing = visible && isHidden() && Chart1_;
    // Only the hidden-to-shown change with an existing chart holds the layout; hiding the window
    // or showing it again does not.
    if (appearing)
        Chart1_->holdFirstLayout(true);
    QMainWindow::setVisible(visible);
    if (appearing)
        Chart1_->holdFirstLayout(false);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::fillZoomHistoryFromAxes()
{
    // The values go in the order x-min, y-min, x-max, y-max.
    zoomHistory_.fill({Chart1_->xAxis->range().lower, Chart1_->yAxis->range().lower,
                       Chart1_->xAxis->range().upper, Chart1_->yAxis->range().upper});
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
    // Only key presses on widgets of this window are handled, and only while it is active, so keys
    // typed in separate dialog windows pass through. A handled key returns true and goes no
    // further.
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
    // The keypad modifier is removed, so keypad keys count the same as the main keys.
    modifiers &= ~Qt::KeypadModifier;
    // Exactly Alt: Alt with Ctrl or Shift does not count.
    const bool altOnly = modifiers == Qt::AltModifier;
    switch (key) {
    case Qt::Key_F9:
        // F9 counts only with no modifier.
        if (modifiers != Qt::NoModifier)
            return false;
        if (flags_.toolsIdle) {
            // setChecked does not emit clicked, so the handler is called by hand after the toggle.
            // While a tool is busy the key is still consumed but does nothing.
            sbStart_->setChecked(!sbStart_->isChecked());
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
        // Unlike Alt+X, this opens the left-axis dialog without checking toolsIdle.
        openAxisDialog(false);
        return true;
    case Qt::Key_Z:
        if (!altOnly)
            return false;
        if (flags_.toolsIdle)
            sbZoom_->setChecked(true);
        return true;
    case Qt::Key_A:
        if (!altOnly)
            return false;
        if (flags_.toolsIdle)
            sbZAllClick();
        return true;
    case Qt::Key_Escape: {
        // Escape unchecks each active tool and then runs its handler, which sees the unchecked
        // state; the key is consumed even when no tool is active.
        const std::pair<QToolButton*, void (TForm1::*)()> tools[] = {
            {sbZoom_, &TForm1::sbZoomClick},         {sbFit_, &TForm1::sbFitClick},
            {sbIntegral_, &TForm1::sbIntegralClick}, {sbBLine_, &TForm1::sbBLineClick},
            {sbDistance_, &TForm1::sbDistanceClick},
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
    // skipSaveAsk spares a single save question and is cleared once it has been used.
    if (store_->skipSaveAsk) {
        store_->skipSaveAsk = false;
    } else if (store_->dataChanged) {
        // Answering Yes saves first, and a failed or cancelled save aborts New; answering No
        // discards the data.
        if (prompts_.question(QStringLiteral("Save Existing Data?"), WarningTitle) == Answer::Yes &&
            !fileCommands_->saveBeforeDiscarding())
            return;
    }
    // Switches back to spectrum view before the measurement ends and the data is cleared.
    if (!flags_.spectrumView) {
        sbSpectrum_->setChecked(true);
        sbSpectrumClick();
    }
    EndMeasurement();

    // The undo step named "New" stays alive until the function returns, so it spans the clearing
    // and the resets that follow.
    const UndoStep step = undo_->step(QStringLiteral("New"));
    // The store is rebuilt with the channel count chosen in the settings (see chosenChannelCount).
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
    // Before createDialogs has made the model, the store's current channel count is used.
    return settingsModel_ ? channelCountOf(settingsModel_->channelItem()) : store_->chanNum;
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
    // close() leads to closeEvent, where FormClose may still cancel the exit.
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
    // The menu check, the button check and the view change are set together so all three agree.
    mnSpectrum_->setChecked(true);
    sbSpectrum_->setChecked(true);
    sbSpectrumClick();
}

void TForm1::mnOscClick()
{
    mnOsc_->setChecked(true);
    sbOscilloscope_->setChecked(true);
    sbOscilloscopeClick();
}

void TForm1::mnParameterDerDarstellungClick()
{
    // Needs an idle tool state and an active curve; the properties dialog then works on that curve
    // through propCurve.
    if (!flags_.toolsIdle || store_->activeCurve < 0)
        return;
    store_->propCurve = store_->activeCurve;
    showPropertiesDialog();
}

void TForm1::showPropertiesDialog()
{
    // The undo step spans the whole modal session of the properties dialog.
    const UndoStep step = undo_->step({});
    FormProp()->showModal();
}

void TForm1::mnShowButtonsClick()
{
    // By the time triggered fires, Qt has already toggled the check mark that FormResize reads.
    FormResize();
}

void TForm1::mnSettingsClick()
{
    if (!flags_.toolsIdle)
        return;
    // Any running measurement is stopped before the settings open; the handler is called by hand
    // because setChecked does not emit clicked.
    sbStart_->setChecked(false);
    sbStartClick();
    showSettingsDialog(TFormSet::McaPage);
}

void TForm1::showSettingsDialog(TFormSet::Page page)
{
    const UndoStep step = undo_->step(QStringLiteral("Settings"));
    FormSet()->showOnPage(page);
}

// ---------------------------------------------------------------- Measurement

void TForm1::mnStartClick()
{
    // Does nothing when the measurement is already running.
    if (!flags_.toolsIdle || sbStart_->isChecked())
        return;
    sbStart_->setChecked(true);
    sbStartClick();
}

void TForm1::mnStopClick()
{
    if (!flags_.toolsIdle)
        return;
    sbStart_->setChecked(false);
    sbStartClick();
}

void TForm1::mnMesParamClick()
{
    if (!flags_.toolsIdle)
        return;
    sbStart_->setChecked(false);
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
    // Looks for the page relative to the program's folder and to the current working folder.
    return DataFileCandidates(QStringLiteral("Help/MCA_help_en.html"),
                              QCoreApplication::applicationDirPath(), QDir::currentPath());
}

void TForm1::mnHContentsClick()
{
    if (!flags_.toolsIdle)
        return;
    const QStringList candidates = helpCandidates();
    // The first existing candidate is opened by its canonical path.
    for (const QString& path : candidates) {
        if (QFileInfo::exists(path)) {
            openDocument_(QFileInfo(path).canonicalFilePath());
            return;
        }
    }
    // A missing help page is left to the desktop to report.
    openDocument_(candidates.front());
}

QString TForm1::aboutText() const
{
    const QString firmware = connection_->aboutVersionText();
    // The lines are separated by carriage returns.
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
    Chart1_->tmDrawTimer();
}
void TForm1::tmAutoTimer()
{
    longTerm_->tmAutoTimer();
}

void TForm1::tmCursorCoordTimer()
{
    // Every 100 ms, status panel 1 gets the chart's cursor coordinates and the desktop controller
    // may react to the window (follow).
    setStatusText(1, Chart1_->tmCursorCoordTimer());
    if (desktop_)
        desktop_->follow();
}

// ---------------------------------------------------------------- shutdown

bool TForm1::FormClose()
{
    // Returns to spectrum view before asking, so the question is about the spectrum data.
    sbSpectrum_->setChecked(true);
    sbSpectrumClick();
    // Data with no real curves never triggers the save question.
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

    // The measurement ends and the detector closes whether or not the close is cancelled.
    EndMeasurement();
    if (detectorConnected())
        closeDetector();
    // The session is saved and the normal end recorded only when the window really closes.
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
    // Needs settingsModel_ and desktop_, which exist only once construction has finished.
    settingsModel_->saveSettings(files_->lastSessionPath());
    desktop_->save();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FormClose()) {
        // The key filter is removed only when the close is accepted; an ignored close keeps the
        // window and its keys working.
        qApp->removeEventFilter(this);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace quarvel
