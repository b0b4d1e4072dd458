// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Axis dialog (TFormAxis): typed limits of one chart axis, linear or logarithmic.
#pragma once

#include "display/chart_rules.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quarvel {

class ChartView;
class Prompts;

// The axis dialog: typed limits for one axis of the chart and the switch of
// the left axis between linear and logarithmic. The limits are applied
// whenever the dialog closes; limits that cannot be applied keep it open.
class TFormAxis : public QDialog {
    Q_OBJECT

public:
    TFormAxis(ChartView& chart, Prompts& prompts, QWidget* parent = nullptr);

    // Prepares the dialog for the left axis or (any other axis) the bottom one.
    void openFor(ChartAxis axis, const QString& caption);
    ChartAxis editedAxis() const { return axis_; }

    // Shows the dialog modally at the mouse cursor. The exec hook runs the
    // modal loop; tests replace it to work the controls without a loop.
    int showModal();
    void setExecHook(std::function<int(TFormAxis&)> hook) { execHook_ = std::move(hook); }
    bool closed() const { return closed_; }

    void btMinMaxClick();
    // "Close", Enter, Escape and the close box all end here.
    void Button1Click();

    QLineEdit* eMin = nullptr;
    QLineEdit* eMax = nullptr;
    QPushButton* btMinMax = nullptr;
    QCheckBox* chbLog = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool applyLimits();
    void placeAtCursor();
    int significantDigits() const;

    ChartView& chart_;
    Prompts& prompts_;
    ChartAxis axis_ = ChartAxis::Bottom;
    std::function<int(TFormAxis&)> execHook_;
    bool closed_ = true;
};

} // namespace quarvel
