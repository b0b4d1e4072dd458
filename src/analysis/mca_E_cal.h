// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace quarvel {

class Prompts;
struct EnergyCalibration;

// The energy calibration dialog: two points (channel = energy). OK takes them
// and turns the energy representation on; Cancel turns it off.
class TFormE_Cal : public QDialog {
    Q_OBJECT

public:
    TFormE_Cal(EnergyCalibration& calibration, Prompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally at the mouse cursor. The exec hook runs the
    // modal loop; tests replace it to work the controls without a loop.
    int showModal();
    void setExecHook(std::function<int(TFormE_Cal&)> hook) { execHook_ = std::move(hook); }
    // Runs when the dialog has closed; the window repaints its chart.
    void setClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }
    // Where the dialog opens, given its size; without it, at the mouse cursor.
    std::function<QPoint(QSize)> placement;
    bool closed() const { return closed_; }

    void FormShow();
    void btOKClick();
    void btCancelClick();

    QLineEdit* eN1 = nullptr;
    QLineEdit* eE1 = nullptr;
    QLineEdit* eN2 = nullptr;
    QLineEdit* eE2 = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void reject() override;

private:
    void finish(int result);

    EnergyCalibration& cal_;
    Prompts& prompts_;
    std::function<int(TFormE_Cal&)> execHook_;
    std::function<void()> closedHandler_;
    bool closed_ = true;
};

} // namespace quarvel
