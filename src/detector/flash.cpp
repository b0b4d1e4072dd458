// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/flash.h"

#include "base/clock.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvel {

namespace {

// Keeps the window painted during the busy waits of the update; clicks and
// keys wait until it is over.
class PaintWhileWaiting {
public:
    // Only a SystemClock gets the hook, which processes pending non-input events during the
    // update's waits; with any other clock nothing is pumped.
    explicit PaintWhileWaiting(Clock& clock) : clock_(dynamic_cast<SystemClock*>(&clock))
    {
        if (clock_)
            clock_->setIdleHook(
                [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    }
    ~PaintWhileWaiting()
    {
        // Removing the hook on scope exit keeps that event processing limited to the flash run.
        if (clock_)
            clock_->setIdleHook({});
    }
    PaintWhileWaiting(const PaintWhileWaiting&) = delete;
    PaintWhileWaiting& operator=(const PaintWhileWaiting&) = delete;

private:
    SystemClock* clock_;
};

QLabel* warningLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(palette);
    // The dialog has a fixed width; a bold warning must wrap, not be cut off.
    label->setWordWrap(true);
    return label;
}

} // namespace

TFormFlash::TFormFlash(FtdiInterface& driver, Clock& clock, Prompts& prompts, QWidget* parent)
    : QDialog(parent), driver_(driver), clock_(clock), prompts_(prompts)
{
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(290, 160);

    lbImportant = warningLabel(QStringLiteral("Important:"), this);
    lbUnplug = warningLabel(QStringLiteral("Do not unplug the detector during update!"), this);
    lbProgress = new QLabel(QStringLiteral("Operation progress:"), this);
    pb_progress = new QProgressBar(this);
    pb_progress->setRange(0, FlashProgressSteps);
    pb_progress->setValue(0);
    b_program = new QPushButton(QStringLiteral("Update Firmware"), this);
    b_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Update Firmware is the default button, so Enter starts the update.
    b_program->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbImportant);
    layout->addWidget(lbUnplug);
    layout->addStretch(1);
    layout->addWidget(lbProgress);
    layout->addWidget(pb_progress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(b_program);
    buttons->addWidget(b_cancel);
    layout->addLayout(buttons);

    connect(b_program, &QPushButton::clicked, this, &TFormFlash::b_programClick);
    connect(b_cancel, &QPushButton::clicked, this, &TFormFlash::b_cancelClick);
}

// The dialog is reused: each call clears the last report and flags and re-enables the buttons
// before execHook_ runs it.
FirmwareUpdateOutcome TFormFlash::showModal(FtHandle handle, const FirmwareImage& image)
{
    handle_ = handle;
    image_ = &image;
    report_ = {};
    ran_ = false;
    pb_progress->setValue(0);
    b_program->setEnabled(true);
    b_cancel->setEnabled(true);
    setResult(QDialog::Rejected);
    execHook_(*this);
    // image_ is cleared so a click arriving after the dialog ended cannot start a flash from an
    // image that is no longer there.
    image_ = nullptr;
    // No run means Cancelled; a lost device outranks an incomplete report; a complete report is
    // Written, anything else Failed.
    if (!ran_)
        return FirmwareUpdateOutcome::Cancelled;
    if (report_.deviceLost)
        return FirmwareUpdateOutcome::Lost;
    return report_.complete() ? FirmwareUpdateOutcome::Written : FirmwareUpdateOutcome::Failed;
}

void TFormFlash::b_programClick()
{
    // updating_ blocks re-entry during a run, and image_ is null outside showModal.
    if (updating_ || !image_)
        return;
    updating_ = true;
    // ran_ is set before flashing, so a failed or lost run is reported as such rather than as
    // Cancelled.
    ran_ = true;
    b_cancel->setEnabled(false);
    b_program->setEnabled(false);
    {
        const PaintWhileWaiting painting(clock_);
        report_ = Program_Flash(driver_, handle_, clock_, prompts_, *image_,
                                [this](int value) { showProgress(value); });
    }
    updating_ = false;
    done(QDialog::Accepted);
    b_cancel->setEnabled(true);
    b_program->setEnabled(true);
}

void TFormFlash::b_cancelClick()
{
    if (!updating_)
        done(QDialog::Rejected);
}

void TFormFlash::reject()
{
    // The window's close button and Escape must not end the dialog while the
    // detector's memory is half written.
    if (!updating_)
        QDialog::reject();
}

void TFormFlash::closeEvent(QCloseEvent* event)
{
    // Ignoring the close event while updating keeps the dialog on screen, as reject() does for
    // Escape.
    if (updating_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFormFlash::showProgress(int value)
{
    // repaint() draws the bar at once, since the callback comes from inside Program_Flash rather
    // than from the event loop.
    pb_progress->setValue(value);
    if (pb_progress->isVisible())
        pb_progress->repaint();
}

} // namespace quarvel
