// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_dialog_model.h"

#include "base/number_format.h"
#include "base/prompts.h"
#include "settings/mca_init.h"
#include "spectra/curve_store.h"
#include "spectra/representation.h"
#include "values/calibration.h"
#include "values/settings.h"

namespace quarvel {

namespace {

constexpr int DefaultTFull = 300;
constexpr int DefaultRedraw = 1;
constexpr int DefaultMaxFitT = 5;
constexpr int DefaultPreviewInterval = 1;

} // namespace

SettingsDialogModel::SettingsDialogModel(Prompts& prompts, const SettingsStore& files,
                                         Settings& settings, CurveStore& store,
                                         EnergyCalibration& calibration, SettingsHost& host)
    : prompts_(prompts), files_(files), settings_(settings), store_(store),
      calibration_(calibration), host_(host)
{
}

// at() throws for a field outside the array. For example, "abc" in the max-time field sets MaxFitT
// to 5 while the field keeps showing "abc".
void SettingsDialogModel::setText(Field field, const QString& text)
{
    texts_.at(static_cast<std::size_t>(field)) = text;
    if (field == MaxFitTField)
        settings_.MaxFitT = integerIn(text).value_or(DefaultMaxFitT);
    else if (field == PreviewIntervalField)
        settings_.PreviewInterval = integerIn(text).value_or(DefaultPreviewInterval);
}

bool SettingsDialogModel::option(bool Settings::*value) const
{
    return settings_.*value;
}

// The member pointer picks which flag of the shared Settings changes.
void SettingsDialogModel::setOption(bool Settings::*value, bool on)
{
    settings_.*value = on;
}

int SettingsDialogModel::fitMethodItem() const
{
    return static_cast<int>(settings_.FitMethod);
}

// Any index except least squares's, including -1 from an emptied combo box, selects step search.
void SettingsDialogModel::chooseFitMethodItem(int index)
{
    settings_.FitMethod = index == int(FitAlgorithm::LeastSquares) ? FitAlgorithm::LeastSquares
                                                                   : FitAlgorithm::StepSearch;
}

bool SettingsDialogModel::seriesFieldsEnabled() const
{
    return settings_.Auto;
}

void SettingsDialogModel::chooseChannelItem(int index)
{
    // An index outside the items is ignored, and no choice is recorded.
    if (index < 0 || index >= ChannelChoices)
        return;
    channelItem_ = index;
    channelChosen_ = true;
}

// The field's integer, or `fallback` written into the field.
int SettingsDialogModel::integerOr(Field field, int fallback)
{
    if (const std::optional<int> v = integerIn(text(field)))
        return *v;
    setText(field, QString::number(fallback));
    return fallback;
}

void SettingsDialogModel::showSettings()
{
    channelItem_ = channelIndexOf(store_.chanNum);
    channelChosen_ = false;
    // texts_ is written directly, not through setText, so the settings are not derived again from
    // their own text.
    texts_[MaxFitTField] = QString::number(settings_.MaxFitT);
    texts_[PreviewIntervalField] = QString::number(settings_.PreviewInterval);
}

// This runs only on create and open, so loadDefaults, which calls showSettings alone, leaves the
// measurement fields as typed.
void SettingsDialogModel::showMeasurementFields()
{
    texts_[RedrawField] = QString::number(settings_.RedrawInterval);
    texts_[TFullDefField] = QString::number(settings_.TFull_Default);
    texts_[PeriodField] = QString::number(settings_.Period_Auto);
    texts_[NAutoField] = QString::number(settings_.N_auto);
}

// This is the baseline that close() rescales from and falls back to.
void SettingsDialogModel::remember()
{
    rememberedIndex_ = channelItem_;
    rememberedChanNum_ = store_.chanNum;
    rememberedN1_ = calibration_.n1;
    rememberedN2_ = calibration_.n2;
}

void SettingsDialogModel::create()
{
    files_.LoadDialogSettings(files_.lastSessionPath(), settings_, store_.chanNum);
    host_.applyGrid(settings_.Grid);
    showSettings();
    remember();
    showMeasurementFields();
}

void SettingsDialogModel::open()
{
    showSettings();
    remember();
    showMeasurementFields();
}

void SettingsDialogModel::close()
{
    // integerOr also writes the fallback into the field, so the dialog shows the value that was
    // used.
    settings_.TFull_Default = integerOr(TFullDefField, DefaultTFull);
    settings_.RedrawInterval = integerOr(RedrawField, DefaultRedraw);

    host_.applyGrid(settings_.Grid);
    // Only curves whose title starts with 'N' take the bar-graph setting.
    if (store_.HasRealCurves())
        for (int i = 0; i < store_.count(); ++i)
            if (store_.title(i).startsWith(u'N'))
                store_.setStairs(i, settings_.Stairs);

    settings_.MaxFitT = integerOr(MaxFitTField, DefaultMaxFitT);
    // setText has already set PreviewInterval to its default; a field with no number also turns
    // the preview off.
    if (!integerIn(text(PreviewIntervalField))) {
        setText(PreviewIntervalField, QString::number(DefaultPreviewInterval));
        settings_.ShowPreview = false;
    }
    if (settings_.SaveGauss)
        settings_.ShowGauss = true;

    // Without a choice the count stays as it is: a spectrum file may have
    // brought a count that no item stands for, and the nearest item would not
    // fit the curves that hold it.
    if (channelChosen_ || channelItem_ != rememberedIndex_) {
        store_.chanNum = channelCountOf(channelItem_);
        calibration_.n1 = store_.chanNum * rememberedN1_ / rememberedChanNum_;
        calibration_.n2 = store_.chanNum * rememberedN2_ / rememberedChanNum_;
    }

    // The question is asked only when the count really changed and real curves exist. "No"
    // restores all four remembered values.
    if (store_.chanNum != rememberedChanNum_ && store_.HasRealCurves()) {
        if (prompts_.question(ChannelsChangedQuestion, WarningTitle, QuestionButtons::YesNo,
                              Answer::No) == Answer::Yes) {
            store_.skipSaveAsk = true;
            host_.runNewFile();
        } else {
            channelItem_ = rememberedIndex_;
            store_.chanNum = rememberedChanNum_;
            calibration_.n1 = rememberedN1_;
            calibration_.n2 = rememberedN2_;
        }
    }
    channelChosen_ = false;
}

void SettingsDialogModel::loadFrom(const QString& path)
{
    // The old calibration is kept so that the representation is applied again only when loading
    // changed it.
    const EnergyCalibration before = calibration_;
    files_.LoadSession(path, settings_, store_.chanNum, calibration_);
    if (!sameRepresentation(before, calibration_))
        applyRepresentation(store_, calibration_);
    host_.sessionReloaded();
    files_.LoadDialogSettings(path, settings_, store_.chanNum);
    host_.applyGrid(settings_.Grid);
    showSettings();
}

bool SettingsDialogModel::loadDefaults()
{
    const QString path = files_.defaultsPath();
    // When the count is unchanged, nothing is asked, and the dialog stays open.
    if (files_.ReadChanNum(path) == store_.chanNum) {
        loadFrom(path);
        // What was just loaded is what a channel change now starts from.
        remember();
        return false;
    }
    // If the user declines, nothing is loaded.
    if (prompts_.question(ChannelsWillChangeQuestion, WarningTitle, QuestionButtons::YesNo,
                          Answer::No) != Answer::Yes)
        return false;
    loadFrom(path);
    store_.skipSaveAsk = true;
    host_.runNewFile();
    return true;
}

bool SettingsDialogModel::saveSettings(const QString& path)
{
    // The host puts its window and axis state into the settings first, so the file holds the
    // current layout.
    host_.storeWindowState(settings_);
    return files_.SaveSettings(path, settings_, store_.chanNum, calibration_);
}

bool SettingsDialogModel::saveDefaults()
{
    return saveSettings(files_.defaultsPath());
}

void SettingsDialogModel::closed()
{
    host_.repaintChart();
}

} // namespace quarvel
