#include "settings/mca_set.h"

#include "analysis/calibration.h"
#include "base/prompts.h"
#include "settings/mca_init.h"
#include "settings/settings.h"
#include "spectra/curve_store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace quarvel {

namespace {

std::optional<int> integerIn(const QLineEdit* edit)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The field's integer, or `fallback` written into the field.
int integerOr(QLineEdit* edit, int fallback)
{
    if (const std::optional<int> v = integerIn(edit))
        return *v;
    edit->setText(QString::number(fallback));
    return fallback;
}

QLineEdit* numberField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(70);
    return edit;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return layout;
}

} // namespace

TFormSet::TFormSet(Prompts& prompts, const SettingsStore& files, Settings& settings,
                   CurveStore& store, EnergyCalibration& calibration, SettingsHost& host,
                   QWidget* parent)
    : QDialog(parent), prompts_(prompts), files_(files), settings_(settings), store_(store),
      calibration_(calibration), host_(host)
{
    setWindowTitle(QStringLiteral("Settings"));
    // The title bar carries no buttons: the dialog is left through "Close".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(366, 281);
    buildControls();
    connectLiveValues();
    FormCreate();
}

void TFormSet::buildControls()
{
    PageControl1 = new QTabWidget(this);

    auto* measurement = new QWidget;
    chbDirectStart = new QCheckBox(QStringLiteral("Direct start"), measurement);
    chbEfficiencyCorr =
        new QCheckBox(QStringLiteral("Correct spectra for detector response curve"), measurement);
    auto* note = new QLabel(QStringLiteral("(in energy representation only)"), measurement);
    note->setContentsMargins(22, 0, 0, 0);
    eTFullDef = numberField(measurement);
    chbAuto = new QCheckBox(QStringLiteral("Automatic long-term measurement"), measurement);
    ePeriod = numberField(measurement);
    eNAuto = numberField(measurement);
    auto* mLayout = new QVBoxLayout(measurement);
    mLayout->addWidget(chbDirectStart);
    mLayout->addWidget(chbEfficiencyCorr);
    mLayout->addWidget(note);
    mLayout->addLayout(
        row({new QLabel(QStringLiteral("Standard duration of measurement, s:"), measurement),
             eTFullDef}));
    mLayout->addWidget(chbAuto);
    mLayout->addLayout(row({new QLabel(QStringLiteral("Period, s:"), measurement), ePeriod}));
    mLayout->addLayout(
        row({new QLabel(QStringLiteral("Number of measurements:"), measurement), eNAuto}));
    mLayout->addStretch();

    auto* mca = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("Number of Channels in Histogram"), mca);
    rgChanNum = new QButtonGroup(this);
    auto* boxLayout = new QHBoxLayout(box);
    for (int k = 0; k < ChannelChoices; ++k) {
        auto* radio = new QRadioButton(QString::number(channelCountOf(k)), box);
        rgChanNum->addButton(radio, k);
        boxLayout->addWidget(radio);
    }
    auto* mcaLayout = new QVBoxLayout(mca);
    mcaLayout->addWidget(box);
    mcaLayout->addStretch();

    auto* graph = new QWidget;
    cbGrid = new QCheckBox(QStringLiteral("Show Grid"), graph);
    cbStairs = new QCheckBox(QStringLiteral("Bar Graph"), graph);
    eRedraw = numberField(graph);
    auto* gLayout = new QVBoxLayout(graph);
    gLayout->addWidget(cbGrid);
    gLayout->addWidget(cbStairs);
    gLayout->addLayout(row({new QLabel(QStringLiteral("Update graphs every"), graph), eRedraw,
                            new QLabel(QStringLiteral("s while measuring"), graph)}));
    gLayout->addStretch();

    auto* fit = new QWidget;
    eMaxFitT = numberField(fit);
    cbShowPreview = new QCheckBox(QStringLiteral("Show preliminary curve after"), fit);
    ePreviewInterval = numberField(fit);
    cbShowGauss = new QCheckBox(QStringLiteral("Show components of the fit curve"), fit);
    cbSaveGauss = new QCheckBox(QStringLiteral("Save components of the fit curve"), fit);
    auto* fLayout = new QVBoxLayout(fit);
    fLayout->addLayout(
        row({eMaxFitT, new QLabel(QStringLiteral("seconds: Max calculation time "), fit)}));
    fLayout->addLayout(
        row({cbShowPreview, ePreviewInterval, new QLabel(QStringLiteral("iterations"), fit)}));
    fLayout->addWidget(cbShowGauss);
    fLayout->addWidget(cbSaveGauss);
    fLayout->addStretch();

    PageControl1->addTab(measurement, QStringLiteral("Measurement"));
    PageControl1->addTab(mca, QStringLiteral("MCA"));
    PageControl1->addTab(graph, QStringLiteral("Graph"));
    PageControl1->addTab(fit, QStringLiteral("Fit"));

    btOK = new QPushButton(QStringLiteral("Close"), this);
    b_SaveDefault = new QPushButton(QStringLiteral("Save as Default Settings"), this);
    b_loadDefault = new QPushButton(QStringLiteral("Load Default Settings"), this);
    btOK->setDefault(true);
    b_SaveDefault->setAutoDefault(false);
    b_loadDefault->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOK);
    buttons->addWidget(b_SaveDefault);
    buttons->addWidget(b_loadDefault);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
}

void TFormSet::connectLiveValues()
{
    const auto live = [this](QCheckBox* box, bool Settings::*value) {
        connect(box, &QCheckBox::toggled, this, [this, value](bool on) { settings_.*value = on; });
    };
    live(chbDirectStart, &Settings::DirectStart);
    live(chbEfficiencyCorr, &Settings::EfficiencyCorr);
    live(chbAuto, &Settings::Auto);
    live(cbGrid, &Settings::Grid);
    live(cbStairs, &Settings::Stairs);
    live(cbShowPreview, &Settings::ShowPreview);
    live(cbShowGauss, &Settings::ShowGauss);
    live(cbSaveGauss, &Settings::SaveGauss);
    connect(chbAuto, &QCheckBox::toggled, this, [this] { chbAutoClick(); });

    // A fit field keeps its last integer while the user is typing something else;
    // "Close" then puts the default into a field that holds none.
    const auto liveInt = [this](QLineEdit* edit, int Settings::*value) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit, value] {
            if (const std::optional<int> v = integerIn(edit))
                settings_.*value = *v;
        });
    };
    liveInt(eMaxFitT, &Settings::MaxFitT);
    liveInt(ePreviewInterval, &Settings::PreviewInterval);

    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(b_SaveDefault, &QPushButton::clicked, this, [this] { b_SaveDefaultClick(); });
    connect(b_loadDefault, &QPushButton::clicked, this, [this] { b_loadDefaultClick(); });
}

int TFormSet::showOnPage(Page page)
{
    PageControl1->setCurrentIndex(page);
    FormShow();
    if (const QScreen* s = screen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    return execHook_(*this);
}

int TFormSet::channelItem() const
{
    return rgChanNum->checkedId() < 0 ? channelIndexOf(store_.chanNum) : rgChanNum->checkedId();
}

QString TFormSet::periodText() const
{
    return ePeriod->text();
}

void TFormSet::setPeriodText(const QString& text)
{
    ePeriod->setText(text);
}

QString TFormSet::nAutoText() const
{
    return eNAuto->text();
}

void TFormSet::setNAutoText(const QString& text)
{
    eNAuto->setText(text);
}

void TFormSet::selectChannelItem(int index)
{
    if (QAbstractButton* b = rgChanNum->button(index))
        b->setChecked(true);
}

void TFormSet::showSettings()
{
    const Settings s = settings_; // setChecked writes through the live connections
    chbDirectStart->setChecked(s.DirectStart);
    chbEfficiencyCorr->setChecked(s.EfficiencyCorr);
    chbAuto->setChecked(s.Auto);
    chbAutoClick();
    selectChannelItem(channelIndexOf(store_.chanNum));
    cbGrid->setChecked(s.Grid);
    cbStairs->setChecked(s.Stairs);
    eMaxFitT->setText(QString::number(s.MaxFitT));
    cbShowPreview->setChecked(s.ShowPreview);
    ePreviewInterval->setText(QString::number(s.PreviewInterval));
    cbShowGauss->setChecked(s.ShowGauss);
    cbSaveGauss->setChecked(s.SaveGauss);
}

// Shows the values LoadDialogSettings covers.
void TFormSet::showDialogSettings()
{
    showSettings();
    host_.applyGrid(settings_.Grid);
}

void TFormSet::showMeasurementFields()
{
    eRedraw->setText(QString::number(settings_.RedrawInterval));
    eTFullDef->setText(QString::number(settings_.TFull_Default));
    ePeriod->setText(QString::number(settings_.Period_Auto));
    eNAuto->setText(QString::number(settings_.N_auto));
}

void TFormSet::remember()
{
    rememberedIndex_ = channelItem();
    rememberedChanNum_ = store_.chanNum;
    rememberedN1_ = calibration_.n1;
    rememberedN2_ = calibration_.n2;
}

void TFormSet::FormCreate()
{
    files_.LoadDialogSettings(files_.lastSessionPath(), settings_, store_.chanNum);
    showDialogSettings();
    remember();
    showMeasurementFields();
}

void TFormSet::FormShow()
{
    showSettings();
    remember();
    showMeasurementFields();
}

void TFormSet::chbAutoClick()
{
    ePeriod->setEnabled(chbAuto->isChecked());
    eNAuto->setEnabled(chbAuto->isChecked());
}

void TFormSet::btOKClick()
{
    settings_.TFull_Default = integerOr(eTFullDef, 300);
    settings_.RedrawInterval = integerOr(eRedraw, 1);

    host_.applyGrid(cbGrid->isChecked());
    settings_.Grid = cbGrid->isChecked();
    settings_.Stairs = cbStairs->isChecked();
    if (store_.HasRealCurves())
        for (int i = 0; i < store_.count(); ++i)
            if (store_.title(i).startsWith(u'N'))
                store_.setStairs(i, settings_.Stairs);

    settings_.MaxFitT = integerOr(eMaxFitT, 5);
    if (!integerIn(ePreviewInterval)) {
        ePreviewInterval->setText(QStringLiteral("1"));
        cbShowPreview->setChecked(false);
    }
    if (cbSaveGauss->isChecked())
        cbShowGauss->setChecked(true);

    // An untouched choice keeps the count as it is: a spectrum file may have
    // brought a count that no choice stands for, and rounding it to the
    // nearest choice would not fit the curves that hold it.
    const int index = channelItem();
    if (index != rememberedIndex_) {
        store_.chanNum = channelCountOf(index);
        calibration_.n1 = store_.chanNum * rememberedN1_ / rememberedChanNum_;
        calibration_.n2 = store_.chanNum * rememberedN2_ / rememberedChanNum_;
    }

    if (store_.chanNum != rememberedChanNum_ && store_.HasRealCurves()) {
        if (prompts_.question(ChannelsChangedQuestion, WarningTitle) == Answer::Yes) {
            store_.skipSaveAsk = true;
            host_.runNewFile();
        } else {
            selectChannelItem(rememberedIndex_);
            store_.chanNum = rememberedChanNum_;
            calibration_.n1 = rememberedN1_;
            calibration_.n2 = rememberedN2_;
        }
    }
    closeDialog();
}

void TFormSet::loadDefaults()
{
    const QString path = files_.defaultsPath();
    files_.LoadSession(path, settings_, store_.chanNum, calibration_);
    host_.sessionReloaded();
    files_.LoadDialogSettings(path, settings_, store_.chanNum);
    showDialogSettings();
}

void TFormSet::b_loadDefaultClick()
{
    if (files_.ReadChanNum(files_.defaultsPath()) == store_.chanNum) {
        loadDefaults();
        // What was just loaded is what a channel change now starts from.
        remember();
        raise();
        activateWindow();
        return;
    }
    if (prompts_.question(ChannelsWillChangeQuestion, WarningTitle) != Answer::Yes)
        return;
    loadDefaults();
    store_.skipSaveAsk = true;
    host_.runNewFile();
    closeDialog();
}

bool TFormSet::SaveSettings(const QString& path)
{
    host_.storeWindowState(settings_);
    return files_.SaveSettings(path, settings_, store_.chanNum, calibration_);
}

void TFormSet::b_SaveDefaultClick()
{
    SaveSettings(files_.defaultsPath());
    raise();
    activateWindow();
}

void TFormSet::FormClose()
{
    host_.repaintChart();
}

void TFormSet::closeDialog()
{
    FormClose();
    done(QDialog::Accepted);
}

void TFormSet::reject()
{
    btOKClick();
}

} // namespace quarvel
