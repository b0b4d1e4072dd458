// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/mca_Ave.h"

#include "display/averaging.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarvel {

// The combo lists AveragePointChoices in order, so an item's index is its index in that array,
// which chosenPoints relies on. showModal runs the dialog through execHook_, which by default
// calls exec.
TFormAve::TFormAve(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAve"));
    setWindowTitle(QStringLiteral("Averaging"));
    cbAvPoints = new QComboBox(this);
    cbAvPoints->setObjectName(QStringLiteral("cbAvPoints"));
    for (int n : AveragePointChoices)
        cbAvPoints->addItem(QString::number(n));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Average on"), this);
    caption->setBuddy(cbAvPoints);
    layout->addWidget(caption);
    layout->addWidget(cbAvPoints);
    layout->addWidget(new QLabel(QStringLiteral("points"), this));
    layout->addWidget(Button1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &TFormAve::Button1Click);
    execHook_ = [](TFormAve& f) { return f.exec(); };
}

// Opens at the mouse pointer and goes back to the first choice every time, so a previous choice is
// not kept.
void TFormAve::FormShow()
{
    move(QCursor::pos());
    cbAvPoints->setCurrentIndex(0);
}

// The result of exec is ignored. The return is the combo's choice however the dialog was closed.
int TFormAve::showModal()
{
    FormShow();
    execHook_(*this);
    hide();
    return chosenPoints();
}

// Accepts only while the dialog is shown.
void TFormAve::Button1Click()
{
    if (isVisible())
        accept();
}

// With no current item (index -1), falls back to the first choice.
int TFormAve::chosenPoints() const
{
    const int i = cbAvPoints->currentIndex();
    return i < 0 ? AveragePointChoices.front()
                 : AveragePointChoices.at(static_cast<std::size_t>(i));
}

} // namespace quarvel
