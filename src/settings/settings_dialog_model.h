// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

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

// Everything the settings dialog decides, without a widget: the texts of its
// fields, its channel choice and its flows. The options behind the check
// boxes live in the shared Settings and are changed there at once, so other
// parts read Settings and never the dialog. The dialog shows this model and
// hands every click and keystroke to it; after each flow it shows the model
// again.
class SettingsDialogModel {
public:
    enum Field {
        TFullDefField,
        PeriodField,
        NAutoField,
        RedrawField,
        MaxFitTField,
        PreviewIntervalField,
    };
    static constexpr int FieldCount = 6;

    static inline const QString ChannelsChangedQuestion = QStringLiteral(
        "Number of channels has been changed. Do you want to continue and delete previously "
        "acquired data? You can choose \"No\" and save data.");
    static inline const QString ChannelsWillChangeQuestion = QStringLiteral(
        "Number of channels will change. Do you want to continue and delete previously acquired "
        "data? You can choose \"No\" and save data.");

    SettingsDialogModel(Prompts& prompts, const SettingsStore& files, Settings& settings,
                        CurveStore& store, EnergyCalibration& calibration, SettingsHost& host);

    const QString& text(Field field) const { return texts_.at(static_cast<std::size_t>(field)); }
    // The fit fields are live: their setting follows the text at once, with
    // the field's default while the text holds no integer. The others take
    // effect on Close or when a long-term series starts.
    void setText(Field field, const QString& text);

    bool option(bool Settings::*value) const;
    void setOption(bool Settings::*value, bool on);
    // The fit method item: 0 step search, 1 least squares. Live, like the check boxes.
    static inline const QStringList FitMethodItems = {QStringLiteral("Step search"),
                                                      QStringLiteral("Least squares")};
    int fitMethodItem() const;
    void chooseFitMethodItem(int index);

    // The period and count of a long-term series are open to edits only with it on.
    bool seriesFieldsEnabled() const;

    // The chosen channel item, 0..4 for 256..4096 channels.
    int channelItem() const { return channelItem_; }
    // The user picks an item; picking the one already shown counts as a choice too.
    void chooseChannelItem(int index);

    // The dialog is created: reads its part of the last session.
    void create();
    // The dialog opens: shows the shared values and remembers the channel
    // count and calibration a change starts from.
    void open();
    // Shows the shared values anew, for whoever changed them behind the
    // dialog's back.
    void showSettings();

    // "Close": applies the fields and the channel choice; the dialog closes.
    void close();
    // "Load Default Settings". Returns whether the dialog closes.
    bool loadDefaults();
    // "Save as Default Settings".
    bool saveDefaults();
    // Saves everything to a settings file: window and axes from the host, the
    // rest from the shared values.
    bool saveSettings(const QString& path);
    // The dialog has closed.
    void closed();

private:
    void remember();
    void showMeasurementFields();
    int integerOr(Field field, int fallback);
    void loadFrom(const QString& path);

    Prompts& prompts_;
    const SettingsStore& files_;
    Settings& settings_;
    CurveStore& store_;
    EnergyCalibration& calibration_;
    SettingsHost& host_;

    std::array<QString, FieldCount> texts_;
    int channelItem_ = 2;
    bool channelChosen_ = false;
    int rememberedIndex_ = 2;
    int rememberedChanNum_ = 1024;
    double rememberedN1_ = 1.0;
    double rememberedN2_ = 1024.0;
};

} // namespace quarvel
