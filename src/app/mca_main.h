// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/detector_model.h"
#include "app/built_on_first_use.h"
#include "app/status_line.h"
#include "app/window_state.h"
#include "display/chart_rules.h"
#include "display/zoom_history.h"
#include "settings/mca_set.h"

#include <QIcon>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QFrame;

namespace quarvel {

class Acquisition;
class CalibrationController;
class CurveToolsController;
class DesktopController;
class ChartToolsController;
class ChartView;
class Clock;
class CurveStore;
class DetectorConnection;
class ElementTableController;
class ExportController;
class SpectrumExportController;
class FileCommands;
class FirmwareUpdateController;
class FtdiInterface;
class LongTermSeriesController;
class Prompts;
class PeaksController;
class PulseViewController;
class RecoveryController;
class ReportController;
class ResultsController;
class SettingsStore;
class TFormAxis;
class TFormE_Cal;
class TFormProp;
class UndoController;
class ZoomController;
struct EnergyCalibration;
struct Settings;

// What the main window is built from; tests hand in scripted prompts, a manual
// clock, a driver of their own and a settings folder of their own.
struct MainWindowDeps {
    Prompts& prompts;
    Clock& clock;
    FtdiInterface& driver;
    // Empty: the user's configuration folder.
    QString settingsFolder = {};
};

// The main window: the chart, the button panels, the menus, the status bar and
// the timers. Handlers carry the names of the components they serve and hand
// the work to the core object of their subsystem.
class TForm1 : public QMainWindow, private SettingsHost {
    Q_OBJECT

public:
    explicit TForm1(MainWindowDeps deps, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- state shared with the controllers
    ToolFlags& flags() { return flags_; }
    CurvesFile& curvesFile() { return file_; }
    // The zoom histories of the spectrum view and of the pulse view.
    ZoomHistory& zoomHistory() { return zoomHistory_; }
    ZoomHistory& pulseZoomHistory() { return pulseZoomHistory_; }

    bool detectorConnected() const;
    bool measuring() const;

    CurveStore& store() { return *store_; }
    DetectorConnection& connection() { return *connection_; }
    Acquisition& acquisition() { return *acquisition_; }
    const SettingsStore& settingsFiles() const { return *files_; }
    Settings& settings() { return *settings_; }
    EnergyCalibration& calibration() { return *calibration_; }
    ChartView* chart() const { return Chart1_; }
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // --- handlers (plain methods: tests call them, Qt signals are wired to them)
    void FormCreate();
    // Once the window is shown as the user's program; true when the curves of
    // a run that did not end normally were restored.
    bool FormShow();
    void FormResize();
    // Shutdown; returns false when the user chose Cancel and the window stays.
    bool FormClose();
    // Keys seen before the controls; returns true when the key was taken.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    void mnNewFileClick();
    void mnOpenClick();
    void mnSaveSameNameClick();
    void mnSaveClick();
    void mnPrintClick();
    void mnExportPageClick();
    void mnExportSpectrumClick();
    void mnReportClick();
    void mnExitClick();
    void mnZoomFensterClick();
    void mnZoomVorherClick();
    void mnZoomAllesClick();
    void mnSpectrumClick();
    void mnOscClick();
    void mnParameterDerDarstellungClick();
    void mnShowButtonsClick();
    void mnSettingsClick();
    void mnStartClick();
    void mnStopClick();
    void mnMesParamClick();
    void mnStartAutoClick();
    void mnStopAutoClick();
    void mnNToEClick();
    void mnEToNClick();
    void mnMTabelleClick();
    void mnGaussFitClick();
    void mnIntegralClick();
    void mnBaselineClick();
    void mnDistanceClick();
    void mnFindPeaksClick();
    void mnMathClick();
    void mnAveragingClick();
    void mnDetResponseClick();
    void mnHContentsClick();
    void mnInfoClick();

    void sbStartClick();
    void sbResetSpectrumClick();
    void sbSpectrumClick();
    void sbOscilloscopeClick();
    void sbEClick();
    void sbNClick();
    void sbZPrevClick();
    void sbZAllClick();
    void sbZoomClick();
    void sbFitClick();
    void sbMathClick();
    void sbIntegralClick();
    void sbBLineClick();
    void sbDistanceClick();
    void sbTMClick();
    void sbFreezeClick();

    void BeginMeasurement();
    void EndMeasurement();

    // Timer handlers.
    void tmConnectTimer();
    void tmUpdateTimer();
    void tmDrawTimer();
    void tmCursorCoordTimer();
    void tmAutoTimer();

    // Chart events.
    void Chart1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void Chart1ClickAxis(ChartAxis axis, Qt::MouseButton button);

    void showSettingsDialog(TFormSet::Page page);
    void showPropertiesDialog();
    QString axisDialogCaption(bool bottom) const;
    // Alt+X and Alt+Y: slot 0 keeps the state from before the dialog.
    void openAxisDialog(bool bottom);
    ZoomController& zoomControl() { return *zoom_; }
    CalibrationController& calibrationControl() { return *calibrationControl_; }
    CurveToolsController& curveTools() { return *curveTools_; }
    ElementTableController& elementTable() { return *elementTable_; }
    ChartToolsController& chartTools() { return *tools_; }
    FirmwareUpdateController& firmwareUpdate() { return *firmwareUpdate_; }
    PulseViewController& pulseView() { return *pulseView_; }
    LongTermSeriesController& longTerm() { return *longTerm_; }
    RecoveryController& recovery() { return *recovery_; }
    ResultsController& results() { return *results_; }
    PeaksController& peaks() { return *peaks_; }
    ReportController& report() { return *report_; }
    DesktopController& desktop() { return *desktop_; }
    // The caption the axis dialog was last opened with.
    QString lastAxisDialogCaption() const;
    // The channel count New gives the table.
    int chosenChannelCount() const;
    void closeDetector();
    void saveSession();
    FileCommands& fileCommands() { return *fileCommands_; }
    UndoController& undo() { return *undo_; }
    ExportController& exportControl() { return *export_; }

    // The text of the about box.
    QString aboutText() const;
    // Opens the help page; tests replace it.
    void setOpenDocument(std::function<bool(const QString& path)> open)
    {
        openDocument_ = std::move(open);
    }
    // Where the help page is looked for, first match wins.
    QStringList helpCandidates() const;

    // --- components, named as the program names them
    ChartView* Chart1() const { return Chart1_; }
    // The settings dialog is built when it is first opened or its fields are
    // first needed; its part of the settings is read at start.
    TFormSet* FormSet() { return FormSet_.get(); }
    // The curve properties dialog is built when it is first needed: nobody
    // sees it while the window comes up.
    TFormProp* FormProp() { return FormProp_.get(); }
    // The axis and calibration dialogs too.
    TFormAxis* FormAxis() { return FormAxis_.get(); }
    TFormE_Cal* FormE_Cal() { return FormE_Cal_.get(); }
    QFrame* pnStart() const { return pnStart_; }
    QFrame* pnReset() const { return pnReset_; }
    QFrame* pnOsc() const { return pnOsc_; }
    QFrame* pnE_cal() const { return pnE_cal_; }
    QFrame* pnZoom() const { return pnZoom_; }
    QFrame* pnTools() const { return pnTools_; }
    QFrame* pnFreeze() const { return pnFreeze_; }
    QLabel* pnInfo() const { return pnInfo_; }
    QToolButton* sbStart() const { return sbStart_; }
    QToolButton* sbResetSpectrum() const { return sbResetSpectrum_; }
    QToolButton* sbSpectrum() const { return sbSpectrum_; }
    QToolButton* sbOscilloscope() const { return sbOscilloscope_; }
    QToolButton* sbE() const { return sbE_; }
    QToolButton* sbN() const { return sbN_; }
    QToolButton* sbZPrev() const { return sbZPrev_; }
    QToolButton* sbZAll() const { return sbZAll_; }
    QToolButton* sbZoom() const { return sbZoom_; }
    QToolButton* sbFit() const { return sbFit_; }
    QToolButton* sbMath() const { return sbMath_; }
    QToolButton* sbIntegral() const { return sbIntegral_; }
    QToolButton* sbBLine() const { return sbBLine_; }
    QToolButton* sbDistance() const { return sbDistance_; }
    QToolButton* sbTM() const { return sbTM_; }
    QToolButton* sbFreeze() const { return sbFreeze_; }
    const std::array<QLabel*, 2>& statusPanels() const { return statusPanels_; }
    const std::array<QIcon, 8>& startGlyphs() const { return startGlyphs_; }

    QAction* mnNewFile() const { return mnNewFile_; }
    QAction* mnOpen() const { return mnOpen_; }
    QAction* mnSaveSameName() const { return mnSaveSameName_; }
    QAction* mnSave() const { return mnSave_; }
    QAction* mnPrint() const { return mnPrint_; }
    QAction* mnExportPage() const { return mnExportPage_; }
    QAction* mnExportSpectrum() const { return mnExportSpectrum_; }
    QAction* mnReport() const { return mnReport_; }
    QAction* mnExit() const { return mnExit_; }
    QAction* mnZoomFenster() const { return mnZoomFenster_; }
    QAction* mnZoomVorher() const { return mnZoomVorher_; }
    QAction* mnZoomAlles() const { return mnZoomAlles_; }
    QAction* mnSpectrum() const { return mnSpectrum_; }
    QAction* mnOsc() const { return mnOsc_; }
    QAction* mnParameterDerDarstellung() const { return mnParameterDerDarstellung_; }
    QAction* mnShowButtons() const { return mnShowButtons_; }
    QAction* mnSettings() const { return mnSettings_; }
    QAction* mnStart() const { return mnStart_; }
    QAction* mnStop() const { return mnStop_; }
    QAction* mnMesParam() const { return mnMesParam_; }
    QAction* mnStartAuto() const { return mnStartAuto_; }
    QAction* mnStopAuto() const { return mnStopAuto_; }
    QAction* mnNToE() const { return mnNToE_; }
    QAction* mnEToN() const { return mnEToN_; }
    QAction* mnMTabelle() const { return mnMTabelle_; }
    QAction* mnGaussFit() const { return mnGaussFit_; }
    QAction* mnIntegral() const { return mnIntegral_; }
    QAction* mnBaseline() const { return mnBaseline_; }
    QAction* mnDistance() const { return mnDistance_; }
    QAction* mnFindPeaks() const { return mnFindPeaks_; }
    QAction* mnMath() const { return mnMath_; }
    QAction* mnAveraging() const { return mnAveraging_; }
    QAction* mnDetResponse() const { return mnDetResponse_; }
    QAction* mnHContents() const { return mnHContents_; }
    QAction* mnInfo() const { return mnInfo_; }

    QTimer& tmConnect() { return tmConnect_; }
    QTimer& tmUpdate() { return tmUpdate_; }
    QTimer& tmDraw() { return tmDraw_; }
    QTimer& tmCursorCoord() { return tmCursorCoord_; }
    QTimer& tmAuto() { return tmAuto_; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createComponents();
    void createDialogs();
    void createZoomAndCalibration();
    TFormProp* buildPropertiesDialog();
    TFormAxis* buildAxisDialog();
    TFormE_Cal* buildCalibrationDialog();
    void createMenus();
    void wireHandlers();
    void fillZoomHistoryFromAxes();
    ZoomHistory& currentZoomHistory();
    void RecordAxesInSlot0();
    void ApplyZoomSlot0();
    void applySession();
    void startMeasurement();
    void stopMeasurement();
    // Ends a running measurement for a command that takes the curves as they
    // are, back in the spectrum view.
    void endMeasurementInSpectrumView();
    // The Settings dialog, and with `grid` the chart's grid, show the settings
    // held now (a file was read, a step undone).
    void showSettingsHeld(bool grid);
    void showWarning(const QString& text);

    // SettingsHost
    void runNewFile() override { mnNewFileClick(); }
    void sessionReloaded() override { applySession(); }
    void applyGrid(bool on) override;
    void storeWindowState(Settings& s) override;
    void repaintChart() override;
    QRect clientRect() const;

    // components
    ChartView* Chart1_ = nullptr;
    std::unique_ptr<SettingsDialogModel> settingsModel_;
    BuiltOnFirstUse<TFormSet> FormSet_;
    BuiltOnFirstUse<TFormProp> FormProp_;
    BuiltOnFirstUse<TFormAxis> FormAxis_;
    BuiltOnFirstUse<TFormE_Cal> FormE_Cal_;
    QFrame* pnStart_ = nullptr;
    QFrame* pnReset_ = nullptr;
    QFrame* pnOsc_ = nullptr;
    QFrame* pnE_cal_ = nullptr;
    QFrame* pnZoom_ = nullptr;
    QFrame* pnTools_ = nullptr;
    QFrame* pnFreeze_ = nullptr;
    QLabel* pnInfo_ = nullptr;
    QToolButton* sbStart_ = nullptr;
    QToolButton* sbResetSpectrum_ = nullptr;
    QToolButton* sbSpectrum_ = nullptr;
    QToolButton* sbOscilloscope_ = nullptr;
    QToolButton* sbE_ = nullptr;
    QToolButton* sbN_ = nullptr;
    QToolButton* sbZPrev_ = nullptr;
    QToolButton* sbZAll_ = nullptr;
    QToolButton* sbZoom_ = nullptr;
    QToolButton* sbFit_ = nullptr;
    QToolButton* sbMath_ = nullptr;
    QToolButton* sbIntegral_ = nullptr;
    QToolButton* sbBLine_ = nullptr;
    QToolButton* sbDistance_ = nullptr;
    QToolButton* sbTM_ = nullptr;
    QToolButton* sbFreeze_ = nullptr;
    std::array<QLabel*, 2> statusPanels_{};
    std::array<QIcon, 8> startGlyphs_;

    QAction* mnNewFile_ = nullptr;
    QAction* mnOpen_ = nullptr;
    QAction* mnSaveSameName_ = nullptr;
    QAction* mnSave_ = nullptr;
    QAction* mnPrint_ = nullptr;
    QAction* mnExportPage_ = nullptr;
    QAction* mnExportSpectrum_ = nullptr;
    QAction* mnReport_ = nullptr;
    QAction* mnExit_ = nullptr;
    QAction* mnZoomFenster_ = nullptr;
    QAction* mnZoomVorher_ = nullptr;
    QAction* mnZoomAlles_ = nullptr;
    QAction* mnSpectrum_ = nullptr;
    QAction* mnOsc_ = nullptr;
    QAction* mnParameterDerDarstellung_ = nullptr;
    QAction* mnShowButtons_ = nullptr;
    QAction* mnSettings_ = nullptr;
    QAction* mnStart_ = nullptr;
    QAction* mnStop_ = nullptr;
    QAction* mnMesParam_ = nullptr;
    QAction* mnStartAuto_ = nullptr;
    QAction* mnStopAuto_ = nullptr;
    QAction* mnNToE_ = nullptr;
    QAction* mnEToN_ = nullptr;
    QAction* mnMTabelle_ = nullptr;
    QAction* mnGaussFit_ = nullptr;
    QAction* mnIntegral_ = nullptr;
    QAction* mnBaseline_ = nullptr;
    QAction* mnDistance_ = nullptr;
    QAction* mnFindPeaks_ = nullptr;
    QAction* mnMath_ = nullptr;
    QAction* mnAveraging_ = nullptr;
    QAction* mnDetResponse_ = nullptr;
    QAction* mnHContents_ = nullptr;
    QAction* mnInfo_ = nullptr;

    QTimer tmConnect_;
    QTimer tmUpdate_;
    QTimer tmDraw_;
    QTimer tmCursorCoord_;
    QTimer tmAuto_;

    Prompts& prompts_;
    std::function<bool(const QString& path)> openDocument_;
    Clock& clock_;
    StatusLine status_{statusPanels_};
    ToolFlags flags_;
    CurvesFile file_;
    ZoomHistory zoomHistory_;
    ZoomHistory pulseZoomHistory_;
    DetectorModel detectorModel_;
    int glyphPhase_ = 0;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<EnergyCalibration> calibration_;
    std::unique_ptr<CurveStore> store_;
    std::unique_ptr<SettingsStore> files_;
    std::unique_ptr<DetectorConnection> connection_;
    std::unique_ptr<Acquisition> acquisition_;
    std::unique_ptr<FileCommands> fileCommands_;
    std::unique_ptr<ExportController> export_;
    std::unique_ptr<SpectrumExportController> spectrumExport_;
    std::unique_ptr<ZoomController> zoom_;
    std::unique_ptr<CalibrationController> calibrationControl_;
    std::unique_ptr<CurveToolsController> curveTools_;
    std::unique_ptr<ElementTableController> elementTable_;
    std::unique_ptr<ChartToolsController> tools_;
    std::unique_ptr<FirmwareUpdateController> firmwareUpdate_;
    std::unique_ptr<PulseViewController> pulseView_;
    std::unique_ptr<LongTermSeriesController> longTerm_;
    std::unique_ptr<RecoveryController> recovery_;
    ResultsController* results_ = nullptr; // a child of the window
    PeaksController* peaks_ = nullptr;     // a child of the window
    std::unique_ptr<ReportController> report_;
    std::unique_ptr<UndoController> undo_;
    DesktopController* desktop_ = nullptr; // a child of the window
    QWidget* client_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QColor infoColor_ = Qt::yellow;
};

} // namespace quarvel
