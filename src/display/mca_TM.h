// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/element_lines.h"

#include <QWidget>

#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quarvel {

// The periodic table: choosing an element shows its line and edge energies,
// switches the chart's markers and offers its K-line spectrum. It stays open
// beside the main window.
class TFormTM : public QWidget {
public:
    static constexpr int CreatedHeight = 290;
    static constexpr int FormWidth = 370;
    static constexpr int FieldWidth = 300;
    static constexpr int FullHeight = 400;

    explicit TFormTM(QWidget* parent = nullptr);

    ElementTable table;
    // The chart must repaint its markers.
    std::function<void()> onMarkersChanged;
    // "Spectrum" was pressed.
    std::function<void()> onSpectrum;

    void FormCreate();
    // Runs before each opening; restoring the minimised form is no opening.
    void FormShow();
    // A click on the panel of Z (1 to 103).
    void zClick(int Z);
    void cbKClick();
    void cbLClick();
    bool FormKeyDown(int key);
    void FormClose();
    void btReadyClick();
    void btAddClick();
    void btDeleteClick();
    void btElSpectrumClick();

    QPushButton* panel(int Z) const;
    QString listText() const;

    QLabel* lbElement = nullptr;
    QLabel* lbK = nullptr;
    QLabel* lbL = nullptr;
    QLabel* lbDisplay = nullptr;
    QLineEdit* eK = nullptr;
    QLineEdit* eL = nullptr;
    QCheckBox* cbK = nullptr;
    QCheckBox* cbL = nullptr;
    QPushButton* btElSpectrum = nullptr;
    QPlainTextEdit* mList = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btReady = nullptr;
    QLabel* imLines = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createComponents();
    void showTexts();
    void fitFieldsToTexts();
    void paintPanels();
    void markersChanged();

    std::map<int, QPushButton*> panels_;
};

} // namespace quarvel
