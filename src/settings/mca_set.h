// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Settings (TFormSet): the dialog in which the user edits the settings the files carry.
#pragma once

#include "settings/settings_dialog_model.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quarvel {

// The modal "Settings" dialog: shows a SettingsDialogModel, which holds its
// rules, and hands it every click and keystroke.
class TFormSet : public QDialog {
    Q_OBJECT

public:
    enum Page { MeasurementPage, McaPage, GraphPage, FitPage };

    // Reads the dialog's part of the last session (FormCreate).
    TFormSet(Prompts& prompts, const SettingsStore& files, Settings& settings, CurveStore& store,
             EnergyCalibration& calibration, SettingsHost& host, QWidget* parent = nullptr);
    // Shows a model that has read the last session already: the window keeps
    // the model from its start and builds the dialog when it is first needed.
    explicit TFormSet(SettingsDialogModel& model, QWidget* parent = nullptr);
    ~TFormSet() override;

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
    int channelItem() const { return model_.channelItem(); }
    SettingsDialogModel& model() { return model_; }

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
    QComboBox* cbFitMethod = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* b_SaveDefault = nullptr;
    QPushButton* b_loadDefault = nullptr;

public slots:
    // Esc and the window manager's close act as "Close".
    void reject() override;

private:
    std::function<int(TFormSet&)> execHook_ = [](TFormSet& form) { return form.exec(); };
    void setUp();
    void buildControls();
    void connectControls();
    // Brings every control in line with the model.
    void showModel();
    void closeDialog();

    std::unique_ptr<SettingsDialogModel> ownModel_;
    SettingsDialogModel& model_;
    std::array<QLineEdit*, SettingsDialogModel::FieldCount> fields_{};
};

} // namespace quarvel
