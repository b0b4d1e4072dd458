#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quarvel {

class CurveStore;
class Prompts;
class SettingsStore;
struct EnergyCalibration;
struct Settings;

// What the settings dialog needs from the main window.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    // File/New, which takes the dialog's channel choice as the new count.
    virtual void runNewFile() = 0;
    // The shared values were just read anew (window placement and state, axis
    // limits, representation, calibration, noise model): show them.
    virtual void sessionReloaded() = 0;
    // Grid lines of both chart axes.
    virtual void applyGrid(bool on) = 0;
    // Window state, normal placement, axis limits and the log flag into `s`,
    // so that they can be saved.
    virtual void storeWindowState(Settings& s) = 0;
    virtual void repaintChart() = 0;
};

// The modal "Settings" dialog. Its check boxes and the two fit fields are the
// live values of their settings: every change is written into the shared
// Settings at once, so other parts read Settings and never this dialog. The
// duration and redraw fields take effect on "Close"; the period and count of
// a long-term series are taken from their fields when a series starts.
class TFormSet : public QDialog {
    Q_OBJECT

public:
    enum Page { MeasurementPage, McaPage, GraphPage, FitPage };

    static inline const QString ChannelsChangedQuestion = QStringLiteral(
        "Number of channels has been changed. Do you want to continue and delete previously "
        "acquired data? You can choose \"No\" and save data.");
    static inline const QString ChannelsWillChangeQuestion = QStringLiteral(
        "Number of channels will change. Do you want to continue and delete previously acquired "
        "data? You can choose \"No\" and save data.");

    // Reads the dialog's part of the last session (FormCreate).
    TFormSet(Prompts& prompts, const SettingsStore& files, Settings& settings, CurveStore& store,
             EnergyCalibration& calibration, SettingsHost& host, QWidget* parent = nullptr);

    // Shows the dialog modally on a page, centred on the screen. The exec hook
    // runs the modal loop; tests replace it to work the controls without one.
    int showOnPage(Page page);
    void setExecHook(std::function<int(TFormSet&)> hook) { execHook_ = std::move(hook); }

    // Saves everything to a settings file: window and axes from the host, the
    // rest from the shared values. For ".lastsession" at shutdown.
    bool SaveSettings(const QString& path);

    // Shows the shared values anew, for whoever changed them behind the
    // dialog's back (a spectrum file brings its own settings). Opening the
    // dialog does the same.
    void showSettings();

    // The chosen channel item, 0..4 for 256..4096 channels.
    int channelItem() const;

    // The fields of a long-term series, read and corrected when it starts.
    QString periodText() const;
    void setPeriodText(const QString& text);
    QString nAutoText() const;
    void setNAutoText(const QString& text);

    void FormCreate();
    void FormShow();
    void chbAutoClick();
    void btOKClick();
    void b_SaveDefaultClick();
    void b_loadDefaultClick();
    void FormClose();

    QTabWidget* PageControl1 = nullptr;
    QCheckBox* chbDirectStart = nullptr;
    QCheckBox* chbEfficiencyCorr = nullptr;
    QLineEdit* eTFullDef = nullptr;
    QCheckBox* chbAuto = nullptr;
    QLineEdit* ePeriod = nullptr;
    QLineEdit* eNAuto = nullptr;
    QButtonGroup* rgChanNum = nullptr;
    QCheckBox* cbGrid = nullptr;
    QCheckBox* cbStairs = nullptr;
    QLineEdit* eRedraw = nullptr;
    QLineEdit* eMaxFitT = nullptr;
    QCheckBox* cbShowPreview = nullptr;
    QLineEdit* ePreviewInterval = nullptr;
    QCheckBox* cbShowGauss = nullptr;
    QCheckBox* cbSaveGauss = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* b_SaveDefault = nullptr;
    QPushButton* b_loadDefault = nullptr;

public slots:
    // Esc and the window manager's close act as "Close".
    void reject() override;

private:
    std::function<int(TFormSet&)> execHook_ = [](TFormSet& form) { return form.exec(); };
    void buildControls();
    void connectLiveValues();
    void showDialogSettings();
    void showMeasurementFields();
    void selectChannelItem(int index);
    void remember();
    void loadDefaults();
    void closeDialog();

    Prompts& prompts_;
    const SettingsStore& files_;
    Settings& settings_;
    CurveStore& store_;
    EnergyCalibration& calibration_;
    SettingsHost& host_;

    int rememberedIndex_ = 2;
    int rememberedChanNum_ = 1024;
    double rememberedN1_ = 1.0;
    double rememberedN2_ = 1024.0;
};

} // namespace quarvel
