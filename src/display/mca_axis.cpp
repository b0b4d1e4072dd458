// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/mca_axis.h"

#include "base/number_format.h"
#include "base/prompts.h"
#include "display/axis_limits.h"
#include "display/chart_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quarvel {

// Button1 is the default button, so Enter applies and closes. btMinMax is not auto-default, so
// Enter still goes to Button1 while btMinMax has the focus. The default exec hook runs the real
// modal loop.
TFormAxis::TFormAxis(ChartView& chart, Prompts& prompts, QWidget* parent)
    : QDialog(parent), chart_(chart), prompts_(prompts)
{
    setObjectName(QStringLiteral("FormAxis"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    eMin = new QLineEdit(this);
    eMin->setObjectName(QStringLiteral("eMin"));
    eMax = new QLineEdit(this);
    eMax->setObjectName(QStringLiteral("eMax"));
    fields->addRow(QStringLiteral("Minimum:"), eMin);
    fields->addRow(QStringLiteral("Maximum:"), eMax);
    layout->addLayout(fields);
    btMinMax = new QPushButton(QStringLiteral("Find Min. and Max."), this);
    btMinMax->setObjectName(QStringLiteral("btMinMax"));
    btMinMax->setAutoDefault(false);
    layout->addWidget(btMinMax);
    chbLog = new QCheckBox(QStringLiteral("log y"), this);
    chbLog->setObjectName(QStringLiteral("chbLog"));
    layout->addWidget(chbLog);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    layout->addWidget(Button1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btMinMax, &QPushButton::clicked, this, &TFormAxis::btMinMaxClick);
    connect(Button1, &QPushButton::clicked, this, &TFormAxis::Button1Click);
    execHook_ = [](TFormAxis& f) { return f.exec(); };
}

// The left axis is written with 6 significant digits and the bottom axis with 4.
int TFormAxis::significantDigits() const
{
    return axis_ == ChartAxis::Left ? 6 : 4;
}

// Any axis other than Left is edited as the bottom axis. The axis is switched to manual limits so
// that the values shown are the ones in effect. The log box mirrors the left axis and is shown
// only when that axis is being edited.
void TFormAxis::openFor(ChartAxis axis, const QString& caption)
{
    axis_ = axis == ChartAxis::Left ? ChartAxis::Left : ChartAxis::Bottom;
    setWindowTitle(caption);
    chart_.setAxisAutomatic(axis_, false);
    eMin->setText(formatFixed(chart_.axisMinimum(axis_), 2, significantDigits()));
    eMax->setText(formatFixed(chart_.axisMaximum(axis_), 2, significantDigits()));
    chbLog->setChecked(chart_.leftLogarithmic());
    chbLog->setVisible(axis_ == ChartAxis::Left);
}

// The window's bottom-left corner goes to the cursor, clamped to the screen. With the cursor at
// (1900, 100), a 250 by 180 frame and a 1920 pixel wide screen, y = -80 becomes 0 and x becomes
// min(1900, 1670) = 1670.
void TFormAxis::placeAtCursor()
{
    adjustSize();
    const QPoint cursor = QCursor::pos();
    QPoint at(cursor.x(), cursor.y() - frameGeometry().height());
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        at.setY(std::max(at.y(), area.top()));
        at.setX(std::min(at.x(), area.right() + 1 - frameGeometry().width()));
    }
    move(at);
}

// closed_ is false only while the loop runs. Button1Click and closeEvent rely on it.
int TFormAxis::showModal()
{
    placeAtCursor();
    closed_ = false;
    const int result = execHook_(*this);
    closed_ = true;
    hide();
    return result;
}

// Automatic scaling lets the chart find the data range. A positive bottom minimum is then pulled
// down to 0. The axis goes back to manual so that the values written into the fields are the
// limits that stay.
void TFormAxis::btMinMaxClick()
{
    chart_.setAxisAutomatic(axis_, true);
    chart_.refreshChart();
    if (axis_ == ChartAxis::Bottom && chart_.axisMinimum(axis_) > 0)
        chart_.setAxisMinimum(axis_, 0);
    eMax->setText(formatFixed(chart_.axisMaximum(axis_), 2, 6));
    eMin->setText(formatFixed(chart_.axisMinimum(axis_), 2, 6));
    chart_.setAxisAutomatic(axis_, false);
}

// Text that cannot be parsed shows the message and returns false, which keeps the dialog open. The
// log switch is applied only to the left axis.
bool TFormAxis::applyLimits()
{
    const bool left = axis_ == ChartAxis::Left;
    const AxisLimitsEntry entry =
        axisLimitsFromFields(eMin->text(), eMax->text(), left && chbLog->isChecked());
    if (!entry.limits) {
        prompts_.error(entry.message);
        return false;
    }
    const AxisLimits& l = *entry.limits;
    setAxisInThreeSteps(
        l.minimum, l.maximum, chart_.axisMaximum(axis_),
        [this](double v) { return chart_.setAxisMinimum(axis_, v); },
        [this](double v) { return chart_.setAxisMaximum(axis_, v); });
    if (left)
        chart_.setLeftLogarithmic(l.logarithmic);
    chart_.repaintChart();
    return true;
}

// Calls that come after the dialog has closed do nothing. When the dialog is not visible, as under
// a test hook without a loop, only closed_ is set.
void TFormAxis::Button1Click()
{
    if (closed_ || !applyLimits())
        return;
    closed_ = true;
    if (isVisible())
        done(QDialog::Accepted);
}

// Escape also applies the typed limits instead of discarding them.
void TFormAxis::reject()
{
    Button1Click();
}

// The close box is refused while the limits cannot be applied.
void TFormAxis::closeEvent(QCloseEvent* event)
{
    Button1Click();
    if (closed_)
        event->accept();
    else
        event->ignore();
}

} // namespace quarvel
