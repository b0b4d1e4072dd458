// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/mca_set.h"

#include "settings/mca_init.h"
#include "values/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quarvel {

namespace {

// Creates a line edit owned by `parent` and capped at 70 pixels wide, for the short numeric
// fields; the model reads only its text.
QLineEdit* numberField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(70);
    return edit;
}

// A label that names `field` for screen readers and hands it the focus.
QLabel* caption(const QString& text, QWidget* field)
{
    // The label takes the field's parent, so the field must already sit on its page when it is
    // captioned.
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}

// Lays the widgets out left to right, and the trailing stretch keeps them at the left edge; the
// layout has no parent until a page layout takes it through addLayout.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return layout;
}

} // namespace

// ownModel_ is declared before model_, so it is built first and model_ can bind to it here;
// FormCreate then reads the last session into the new model.
TFormSet::TFormSet(Prompts& prompts, const SettingsStore& files, Settings& settings,
                   CurveStore& store, EnergyCalibration& calibration, SettingsHost& host,
                   QWidget* parent)
    : QDialog(parent), ownModel_(std::make_unique<SettingsDialogModel>(prompts, files, settings,
                                                                       store, calibration, host)),
      model_(*ownModel_)
{
    // The controls must exist before FormCreate, because FormCreate ends in showModel, which
    // writes into them.
    setUp();
    FormCreate();
}

// ownModel_ stays empty, and the caller's model must outlive the dialog; the model has already
// read the last session, so it is only shown, not created.
TFormSet::TFormSet(SettingsDialogModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setUp();
    showModel();
}

TFormSet::~TFormSet() = default;

void TFormSet::setUp()
{
    setWindowTitle(QStringLiteral("Settings"));
    // The title bar carries no buttons: the dialog is left through "Close".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(366, 281);
    // connectControls takes the widget pointers that buildControls sets and fills fields_ from
    // them, so it must come second.
    buildControls();
    connectControls();
}

void TFormSet::buildControls()
{
    PageControl1 = new QTabWidget(this);

    // The pages have no parent yet; addTab below makes the tab widget their owner.
    auto* measurement = new QWidget;
    chbDirectStart = new QCheckBox(QStringLiteral("Direct start"), measurement);
    chbEfficiencyCorr =
        new QCheckBox(QStringLiteral("Correct spectra for detector response curve"), measurement);
    auto* note = new QLabel(QStringLiteral("(in energy representation only)"), measurement);
    // The note is indented so it reads as part of the check box above it.
    note->setContentsMargins(22, 0, 0, 0);
    eTFullDef = numberField(measurement);
    chbAuto = new QCheckBox(QStringLiteral("Automatic long-term measurement"), measurement);
    ePeriod = numberField(measurement);
    eNAuto = numberField(measurement);
    auto* mLayout = new QVBoxLayout(measurement);
    mLayout->addWidget(chbDirectStart);
    mLayout->addWidget(chbEfficiencyCorr);
    mLayout->addWidget(note);
    mLayout->addLayout(row(
        {caption(QStringLiteral("Standard duration of measurement, s:"), eTFullDef), eTFullDef}));
    mLayout->addWidget(chbAuto);
    mLayout->addLayout(row({caption(QStringLiteral("Period, s:"), ePeriod), ePeriod}));
    mLayout->addLayout(row({caption(QStringLiteral("Number of measurements:"), eNAuto), eNAuto}));
    mLayout->addStretch();

    auto* mca = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("Number of Channels in Histogram"), mca);
    // Each button's id is its item index k, so idClicked hands the model the same index that
    // channelItem() returns and button() looks up.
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
    gLayout->addLayout(row({caption(QStringLiteral("Update graphs every"), eRedraw), eRedraw,
                            new QLabel(QStringLiteral("s while measuring"), graph)}));
    gLayout->addStretch();

    auto* fit = new QWidget;
    eMaxFitT = numberField(fit);
    cbShowPreview = new QCheckBox(QStringLiteral("Show preliminary curve after"), fit);
    ePreviewInterval = numberField(fit);
    cbShowGauss = new QCheckBox(QStringLiteral("Show components of the fit curve"), fit);
    cbSaveGauss = new QCheckBox(QStringLiteral("Save components of the fit curve"), fit);
    cbFitMethod = new QComboBox(fit);
    // The item order must match FitAlgorithm, because chooseFitMethodItem compares the row index
    // with int(FitAlgorithm::LeastSquares).
    cbFitMethod->addItems(SettingsDialogModel::FitMethodItems);
    // The field between a check box and a unit has no label of its own.
    const QString previewHint = QStringLiteral("Iterations before each preliminary curve");
    ePreviewInterval->setToolTip(previewHint);
    ePreviewInterval->setAccessibleName(previewHint);
    auto* fLayout = new QVBoxLayout(fit);
    fLayout->addLayout(
        row({eMaxFitT, caption(QStringLiteral("seconds: Max calculation time "), eMaxFitT)}));
    fLayout->addLayout(
        row({cbShowPreview, ePreviewInterval, new QLabel(QStringLiteral("iterations"), fit)}));
    fLayout->addWidget(cbShowGauss);
    fLayout->addWidget(cbSaveGauss);
    fLayout->addLayout(row({caption(QStringLiteral("Fit method"), cbFitMethod), cbFitMethod}));
    fLayout->addStretch();

    // The tabs are added in the order of the Page enum, because showOnPage uses the enum value as
    // the tab index.
    PageControl1->addTab(measurement, QStringLiteral("Measurement"));
    PageControl1->addTab(mca, QStringLiteral("MCA"));
    PageControl1->addTab(graph, QStringLiteral("Graph"));
    PageControl1->addTab(fit, QStringLiteral("Fit"));

    btOK = new QPushButton(QStringLiteral("Close"), this);
    b_SaveDefault = new QPushButton(QStringLiteral("Save as Default Settings"), this);
    b_loadDefault = new QPushButton(QStringLiteral("Load Default Settings"), this);
    // Enter in any field presses "Close". The other two buttons must not become the default button
    // when they get the focus.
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

namespace {

// Each check box and the setting it is the live value of.
struct OptionBox {
    QCheckBox* TFormSet::*box;
    bool Settings::*value;
};
// The same table drives connectControls and showModel, so a new check box needs an entry here to
// be both wired and refreshed.
constexpr OptionBox optionBoxes[] = {
    {&TFormSet::chbDirectStart, &Settings::DirectStart},
    {&TFormSet::chbEfficiencyCorr, &Settings::EfficiencyCorr},
    {&TFormSet::chbAuto, &Settings::Auto},
    {&TFormSet::cbGrid, &Settings::Grid},
    {&TFormSet::cbStairs, &Settings::Stairs},
    {&TFormSet::cbShowPreview, &Settings::ShowPreview},
    {&TFormSet::cbShowGauss, &Settings::ShowGauss},
    {&TFormSet::cbSaveGauss, &Settings::SaveGauss},
};

} // namespace

void TFormSet::connectControls()
{
    for (const OptionBox& o : optionBoxes) {
        // The lambda keeps its own copy of the member pointer.
        const auto value = o.value;
        connect(this->*o.box, &QCheckBox::toggled, this,
                [this, value](bool on) { model_.setOption(value, on); });
    }
    // This is connected after the setOption connection above, and Qt calls slots in connection
    // order, so settings_.Auto is already updated when chbAutoClick asks the model.
    connect(chbAuto, &QCheckBox::toggled, this, [this] { chbAutoClick(); });

    // fields_ is indexed by SettingsDialogModel::Field, and each of the FieldCount slots must be
    // filled before the loop below dereferences it.
    fields_[SettingsDialogModel::TFullDefField] = eTFullDef;
    fields_[SettingsDialogModel::PeriodField] = ePeriod;
    fields_[SettingsDialogModel::NAutoField] = eNAuto;
    fields_[SettingsDialogModel::RedrawField] = eRedraw;
    fields_[SettingsDialogModel::MaxFitTField] = eMaxFitT;
    fields_[SettingsDialogModel::PreviewIntervalField] = ePreviewInterval;
    for (int f = 0; f < SettingsDialogModel::FieldCount; ++f) {
        const auto field = static_cast<SettingsDialogModel::Field>(f);
        // Every edit hands the whole text to the model, and so does setText from code, which also
        // emits textChanged.
        connect(fields_[f], &QLineEdit::textChanged, this,
                [this, field](const QString& text) { model_.setText(field, text); });
    }

    connect(cbFitMethod, &QComboBox::currentIndexChanged, this,
            [this](int index) { model_.chooseFitMethodItem(index); });

    // idClicked comes only from clicks, not from setChecked, so the check that showModel sets is
    // never taken as the user's choice.
    connect(rgChanNum, &QButtonGroup::idClicked, this,
            [this](int id) { model_.chooseChannelItem(id); });
    // The channel entries are one tab stop, on the checked entry, and the
    // arrow keys move the check, as a radio group does on every desktop.
    connect(rgChanNum, &QButtonGroup::buttonToggled, this, [this] {
        for (QAbstractButton* b : rgChanNum->buttons())
            b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    });

    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(b_SaveDefault, &QPushButton::clicked, this, [this] { b_SaveDefaultClick(); });
    connect(b_loadDefault, &QPushButton::clicked, this, [this] { b_loadDefaultClick(); });
}

void TFormSet::showModel()
{
    // Only what differs is set, so the echo through the controls' signals
    // hands the model nothing new.
    for (const OptionBox& o : optionBoxes) {
        QCheckBox* box = this->*o.box;
        if (box->isChecked() != model_.option(o.value))
            box->setChecked(model_.option(o.value));
    }
    for (int f = 0; f < SettingsDialogModel::FieldCount; ++f) {
        const QString& text = model_.text(static_cast<SettingsDialogModel::Field>(f));
        if (fields_[f]->text() != text)
            fields_[f]->setText(text);
    }
    // The comparison stops setCurrentIndex from echoing the same index back through
    // currentIndexChanged.
    if (cbFitMethod->currentIndex() != model_.fitMethodItem())
        cbFitMethod->setCurrentIndex(model_.fitMethodItem());
    // button() returns null for an id that no button has, and then the old check stays. setChecked
    // on the exclusive group unchecks the others without emitting idClicked.
    if (QAbstractButton* b = rgChanNum->button(model_.channelItem()))
        b->setChecked(true);
    // Called outright, because the enabled state must follow settings_.Auto even when chbAuto
    // already showed the right value and so emitted no toggled.
    chbAutoClick();
}

// FormShow refreshes the model and its remembered channel count before the dialog appears, so
// Close compares against the values of this opening.
int TFormSet::showOnPage(Page page)
{
    PageControl1->setCurrentIndex(page);
    FormShow();
    if (const QScreen* s = screen()) {
        // For example, a 366-pixel-wide dialog on an available area 1920 pixels wide at x 0 gets
        // its left edge at 777, leaving 777 pixels on either side.
        QRect frame(QPoint(), size());
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    // The default hook runs exec(), so this returns the dialog's result code.
    return execHook_(*this);
}

QString TFormSet::periodText() const
{
    return ePeriod->text();
}

void TFormSet::setPeriodText(const QString& text)
{
    // setText emits textChanged, so the model's text for the field follows.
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

void TFormSet::showSettings()
{
    model_.showSettings();
    showModel();
}

void TFormSet::FormCreate()
{
    model_.create();
    showModel();
}

void TFormSet::FormShow()
{
    model_.open();
    showModel();
}

// The state is read from the model's Auto setting rather than from the check box.
void TFormSet::chbAutoClick()
{
    ePeriod->setEnabled(model_.seriesFieldsEnabled());
    eNAuto->setEnabled(model_.seriesFieldsEnabled());
}

// close() may write fallback numbers into fields or undo a channel choice, so the controls are
// shown again before the dialog closes.
void TFormSet::btOKClick()
{
    model_.close();
    showModel();
    closeDialog();
}

// loadDefaults returns true only after the user has agreed to a channel change and File/New has
// run. In that case the dialog closes; otherwise it stays in front.
void TFormSet::b_loadDefaultClick()
{
    const bool closes = model_.loadDefaults();
    showModel();
    if (closes) {
        closeDialog();
        return;
    }
    raise();
    activateWindow();
}

bool TFormSet::SaveSettings(const QString& path)
{
    return model_.saveSettings(path);
}

void TFormSet::b_SaveDefaultClick()
{
    model_.saveDefaults();
    raise();
    activateWindow();
}

void TFormSet::FormClose()
{
    model_.closed();
}

// FormClose runs before done(), so the chart is repainted before exec returns; both ways out
// report Accepted.
void TFormSet::closeDialog()
{
    FormClose();
    done(QDialog::Accepted);
}

// Esc and the window's close button apply the fields exactly as "Close" does, so nothing typed is
// discarded.
void TFormSet::reject()
{
    btOKClick();
}

} // namespace quarvel
