// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Spectrum calculator dialog (TFormMath): combines two curves into a new one.
#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarvel {

class CurveStore;
class Prompts;

// The spectrum calculator: reads left to right as the formula it computes,
// C1 * A (op) C2 * B + C3, and adds the result as a new curve. A constant that
// is not a number keeps the dialog open for correction.
class TFormMath : public QDialog {
    Q_OBJECT

public:
    TFormMath(CurveStore& store, Prompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally; returns the index of the curve it created, or
    // -1. The exec hook runs the modal loop; tests replace it to work the
    // controls without a loop.
    int showModal();
    void setExecHook(std::function<int(TFormMath&)> hook) { execHook_ = std::move(hook); }
    bool closed() const { return closed_; }

    void FormShow();
    void btOKClick();
    void btCancelClick();
    // Enter computes, Escape cancels; returns true when the key was taken.
    bool FormKeyDown(int key);

    QLabel* lbMathN = nullptr;
    QLineEdit* eC1 = nullptr;
    QComboBox* cbSpectrumA = nullptr;
    QComboBox* cbSign = nullptr;
    QLineEdit* eC2 = nullptr;
    QComboBox* cbSpectrumB = nullptr;
    QLineEdit* eC3 = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish(int code);

    CurveStore& store_;
    Prompts& prompts_;
    std::function<int(TFormMath&)> execHook_;
    bool closed_ = true;
    int result_ = -1;
};

} // namespace quarvel
