// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/program_flash.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quarvel {

class Clock;
class Prompts;

// The firmware update dialog: the connection shows it when the user agrees to
// an update; "Update Firmware" runs the sequence and shows its progress.
class TFormFlash : public QDialog {
    Q_OBJECT

public:
    static inline const QString Caption = QStringLiteral("Detector Firmware Update");

    TFormFlash(FtdiInterface& driver, Clock& clock, Prompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally for the open device; the exec hook runs the
    // modal loop, and tests replace it to press the buttons without a loop.
    FirmwareUpdateOutcome showModal(FtHandle handle, const FirmwareImage& image);
    void setExecHook(std::function<int(TFormFlash&)> hook) { execHook_ = std::move(hook); }

    void b_programClick();
    void b_cancelClick();

    // The sequence's account of the last "Update Firmware".
    const FlashReport& lastReport() const { return report_; }
    bool updating() const { return updating_; }

    QLabel* lbImportant = nullptr;
    QLabel* lbUnplug = nullptr;
    QLabel* lbProgress = nullptr;
    QProgressBar* pb_progress = nullptr;
    QPushButton* b_program = nullptr;
    QPushButton* b_cancel = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showProgress(int value);

    FtdiInterface& driver_;
    Clock& clock_;
    Prompts& prompts_;
    FtHandle handle_ = 0;
    const FirmwareImage* image_ = nullptr;
    FlashReport report_;
    bool ran_ = false;
    bool updating_ = false;
    std::function<int(TFormFlash&)> execHook_ = [](TFormFlash& form) { return form.exec(); };
};

} // namespace quarvel
