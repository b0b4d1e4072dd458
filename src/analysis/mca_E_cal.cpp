// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mca_E_cal.h"

#include "analysis/calibration_entry.h"
#include "base/prompts.h"
#include "values/calibration.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace quarvel {

// The dialog keeps references to the calibration and the prompts, so both must outlive it; OK
// writes its points straight into that calibration.
TFormE_Cal::TFormE_Cal(EnergyCalibration& calibration, Prompts& prompts, QWidget* parent)
    : QDialog(parent), cal_(calibration), prompts_(prompts)
{
    setObjectName(QStringLiteral("FormE_Cal"));
    setWindowTitle(QStringLiteral("Energy Calibration"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QString headings[] = {QStringLiteral("Channel"), QStringLiteral("="),
                                QStringLiteral("Energy, keV")};
    // Row 0 carries the headings; rows 1 and 2 hold one calibration point each.
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(headings[c], this), 0, c, Qt::AlignCenter);
    // Each field gets an object name equal to its member name.
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    eN1 = edit("eN1");
    eE1 = edit("eE1");
    eN2 = edit("eN2");
    eE2 = edit("eE2");
    // The fields stand under column headings; their hints name them.
    const std::pair<QLineEdit*, QString> hints[] = {
        {eN1, QStringLiteral("Channel of point 1")},
        {eE1, QStringLiteral("Energy of point 1, keV")},
        {eN2, QStringLiteral("Channel of point 2")},
        {eE2, QStringLiteral("Energy of point 2, keV")},
    };
    for (const auto& [field, hint] : hints) {
        field->setToolTip(hint);
        field->setAccessibleName(hint);
    }
    grid->addWidget(eN1, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("="), this), 1, 1);
    grid->addWidget(eE1, 1, 2);
    grid->addWidget(eN2, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("="), this), 2, 1);
    grid->addWidget(eE2, 2, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    buttons->addWidget(btCancel);
    buttons->addWidget(btOK);
    layout->addLayout(buttons);
    // A fixed size constraint keeps the dialog at the size its layout asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btOK, &QPushButton::clicked, this, &TFormE_Cal::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TFormE_Cal::btCancelClick);
    // The default hook runs the real modal loop; setExecHook can replace it.
    execHook_ = [](TFormE_Cal& f) { return f.exec(); };
}

// The size is adjusted first so that frameGeometry gives the placement function the size of the
// filled-in layout; the four texts arrive in the order channel 1, energy 1, channel 2, energy 2.
void TFormE_Cal::FormShow()
{
    adjustSize();
    move(placement ? placement(frameGeometry().size()) : QCursor::pos());
    const std::array<QString, 4> texts = calibrationFieldTexts(cal_);
    eN1->setText(texts[0]);
    eE1->setText(texts[1]);
    eN2->setText(texts[2]);
    eE2->setText(texts[3]);
}

// closed_ is false only while the hook runs, so the button handlers act only during that time; the
// hide afterwards leaves the dialog hidden even if the hook returned without closing it.
int TFormE_Cal::showModal()
{
    FormShow();
    closed_ = false;
    const int result = execHook_(*this);
    closed_ = true;
    hide();
    return result;
}

// done is called only when the dialog is visible, since a replaced hook may never show it; the
// closed handler runs after both OK and Cancel.
void TFormE_Cal::finish(int result)
{
    closed_ = true;
    if (isVisible())
        done(result);
    if (closedHandler_)
        closedHandler_();
}

// Input that cannot be parsed shows the message and leaves the dialog open with the calibration
// untouched; the current calibration goes to the parser along with the four texts.
void TFormE_Cal::btOKClick()
{
    if (closed_)
        return;
    const CalibrationEntry entry =
        calibrationFromFields({eN1->text(), eE1->text(), eN2->text(), eE2->text()}, cal_);
    if (!entry.points) {
        prompts_.error(entry.message);
        return;
    }
    cal_.n1 = entry.points->n1;
    cal_.E1 = entry.points->E1;
    cal_.n2 = entry.points->n2;
    cal_.E2 = entry.points->E2;
    // Energy representation is switched on only after all four values are stored.
    cal_.calAsE = true;
    finish(QDialog::Accepted);
}

void TFormE_Cal::btCancelClick()
{
    if (closed_)
        return;
    // Cancel keeps the stored points and only turns the energy representation off.
    cal_.calAsE = false;
    finish(QDialog::Rejected);
}

// Escape and the window's close button arrive here, so they act like Cancel: calAsE goes off and
// the closed handler runs.
void TFormE_Cal::reject()
{
    btCancelClick();
}

} // namespace quarvel
