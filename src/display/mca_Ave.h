// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Averaging dialog (TFormAve): asks for the width of the moving average.
#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;

namespace quarvel {

// Asks for the width of the moving average. There is no cancel: however the
// dialog is closed, the averaging follows with the width chosen.
class TFormAve : public QDialog {
    Q_OBJECT

public:
    explicit TFormAve(QWidget* parent = nullptr);

    // Shows the dialog modally at the mouse cursor and returns the number of
    // points chosen. The exec hook runs the modal loop; tests replace it.
    int showModal();
    void setExecHook(std::function<int(TFormAve&)> hook) { execHook_ = std::move(hook); }

    void FormShow();
    void Button1Click();
    int chosenPoints() const;

    QComboBox* cbAvPoints = nullptr;
    QPushButton* Button1 = nullptr;

private:
    std::function<int(TFormAve&)> execHook_;
};

} // namespace quarvel
