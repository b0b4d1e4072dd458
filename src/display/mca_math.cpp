// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/mca_math.h"

#include "base/prompts.h"
#include "display/spectrum_math.h"
#include "spectra/curve_store.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace quarvel {

// The default exec hook runs the real modal loop. Tests replace it.
TFormMath::TFormMath(CurveStore& store, Prompts& prompts, QWidget* parent)
    : QDialog(parent), store_(store), prompts_(prompts)
{
    setObjectName(QStringLiteral("FormMath"));
    setWindowTitle(QStringLiteral("Spectrum Calculator"));
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto edit = [this, &named](const char* name, const char* text) {
        auto* e = new QLineEdit(QString::fromLatin1(text), this);
        named(e, name);
        e->setMaximumWidth(60);
        return e;
    };
    lbMathN = new QLabel(this);
    named(lbMathN, "lbMathN");
    eC1 = edit("eC1", "1");
    cbSpectrumA = new QComboBox(this);
    named(cbSpectrumA, "cbSpectrumA");
    cbSign = new QComboBox(this);
    named(cbSign, "cbSign");
    // The operator list follows the order of MathOperators. btOKClick maps the chosen index back
    // through the same array.
    for (MathOperator op : MathOperators)
        cbSign->addItem(mathOperatorText(op));
    eC2 = edit("eC2", "1");
    cbSpectrumB = new QComboBox(this);
    named(cbSpectrumB, "cbSpectrumB");
    eC3 = edit("eC3", "0");
    btOK = new QPushButton(QStringLiteral("OK"), this);
    named(btOK, "btOK");
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    named(btCancel, "btCancel");
    btOK->setDefault(true);
    btCancel->setAutoDefault(false);
    // The dialog reads as a formula without labels; the hints name its parts.
    const std::pair<QWidget*, QString> hints[] = {
        {eC1, QStringLiteral("Factor C1")},          {cbSpectrumA, QStringLiteral("Spectrum A")},
        {cbSign, QStringLiteral("Operator")},        {eC2, QStringLiteral("Factor C2")},
        {cbSpectrumB, QStringLiteral("Spectrum B")}, {eC3, QStringLiteral("Constant C3")},
    };
    for (const auto& [w, hint] : hints) {
        w->setToolTip(hint);
        w->setAccessibleName(hint);
    }

    auto* layout = new QVBoxLayout(this);
    auto* formula = new QHBoxLayout;
    formula->addWidget(lbMathN);
    formula->addWidget(eC1);
    formula->addWidget(new QLabel(QStringLiteral("*"), this));
    formula->addWidget(cbSpectrumA);
    formula->addWidget(cbSign);
    formula->addWidget(eC2);
    formula->addWidget(new QLabel(QStringLiteral("*"), this));
    formula->addWidget(cbSpectrumB);
    formula->addWidget(new QLabel(QStringLiteral("+"), this));
    formula->addWidget(eC3);
    layout->addLayout(formula);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btOK, &QPushButton::clicked, this, &TFormMath::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TFormMath::btCancelClick);
    execHook_ = [](TFormMath& f) { return f.exec(); };
}

// Both curve lists are refilled from the store and both start on the active curve. The operator
// list starts on its first entry.
void TFormMath::FormShow()
{
    lbMathN->setText(nextMathTitle(store_) + QStringLiteral(" ="));
    const int active = store_.activeCurve;
    for (QComboBox* list : {cbSpectrumA, cbSpectrumB}) {
        list->clear();
        for (int i = 0; i < store_.count(); ++i)
            list->addItem(store_.title(i));
        list->setCurrentIndex(active);
    }
    cbSign->setCurrentIndex(0);
}

// result_ is reset to -1, so a cancelled dialog returns -1. The exec result is ignored. A repaint
// is requested whether or not a curve was made.
int TFormMath::showModal()
{
    FormShow();
    closed_ = false;
    result_ = -1;
    execHook_(*this);
    closed_ = true;
    hide();
    store_.requestRepaint();
    return result_;
}

// closed_ is set first, so later clicks and keys are ignored. done runs only on a visible dialog.
void TFormMath::finish(int code)
{
    closed_ = true;
    if (isVisible())
        done(code);
}

// An operator index of -1 is clamped to 0, which picks the first operator.
void TFormMath::btOKClick()
{
    if (closed_)
        return;
    MathFormula f;
    f.c1Text = eC1->text();
    f.curveA = cbSpectrumA->currentIndex();
    f.op = MathOperators.at(static_cast<std::size_t>(std::max(0, cbSign->currentIndex())));
    f.c2Text = eC2->text();
    f.curveB = cbSpectrumB->currentIndex();
    f.c3Text = eC3->text();
    const MathResult r = CreateMathCurve(store_, f);
    // Only a failure that carries a message keeps the dialog open. A failure with an empty message
    // closes it with result -1.
    if (r.index < 0 && !r.message.isEmpty()) {
        prompts_.error(r.message);
        return;
    }
    result_ = r.index;
    finish(QDialog::Accepted);
}

void TFormMath::btCancelClick()
{
    if (!closed_)
        finish(QDialog::Rejected);
}

bool TFormMath::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btOKClick();
        return true;
    case Qt::Key_Escape:
        btCancelClick();
        return true;
    default:
        return false;
    }
}

// The close box and Escape both end in btCancelClick.
void TFormMath::reject()
{
    btCancelClick();
}

// Only keys without modifiers, or with the keypad modifier alone, reach FormKeyDown. Ctrl+Enter
// and the like go to QDialog.
void TFormMath::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (FormKeyDown(event->key())) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace quarvel
