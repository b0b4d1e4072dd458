// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Spectrum Settings (TFormProp): the dialog that sets how one curve is drawn, its
// duration and its comment.
#pragma once

#include "spectra/curve_props.h"
#include "spectra/curve_store.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quarvel {

class Prompts;

// What the dialog needs to know about the rest of the program.
struct PropEnvironment {
    std::function<bool()> measuring; // a measurement is running
    std::function<bool()> toolsIdle; // no chart tool waits for clicks
};

// The curve properties dialog, `TFormProp` ("Spectrum Settings"). It always
// works on the store's `propCurve`; what a choice does to the curve is the
// store's business, the dialog shows and passes on.
class TFormProp : public QDialog {
    Q_OBJECT

public:
    static inline const QString Caption = QStringLiteral("Spectrum Settings");
    static inline const QString DeleteHint =
        QStringLiteral("Click \"Delete\" while holding Ctrl-Key to delete a spectrum.");

    TFormProp(CurveStore& store, Prompts& prompts, PropEnvironment env, QWidget* parent = nullptr);

    // Shows the dialog modally for `propCurve`. The exec hook runs the modal
    // loop; tests replace it to work the controls without a loop.
    int showModal();
    void setExecHook(std::function<int(TFormProp&)> hook) { execHook_ = std::move(hook); }

    // The start of a measurement shows the dialog with the button "Start".
    void setStartMode(bool start);

    // Legend clicks on the chart, with the legend geometry the chart captured.
    void Chart1ClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos,
                           bool doubleClick, int legendTop, int legendItemHeight);

    // Handlers, public so that the file reader and the window can run them.
    void FormShow();
    void FormClose();
    void ce_colorChange();
    void ce_LineChange();
    void ce_WidthChange();
    void ce_SymbolChange();
    void ce_SizeChange();
    // Selects `index` in a list and runs its change operation, as a choice
    // of the user does.
    void applyListIndex(PropList list, int index);
    void eTFullExit();
    void chbShowOnGraphClick();
    void b_SetActiveClick();
    void btDeleteMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void btOKClick();

    // The acquisition keeps the measured field current while the dialog is open.
    void setLiveTimeText(const QString& text);
    void setElapsedText(const QString& text);
    QString durationText() const;
    bool deletedMark() const { return deleted_; }
    // True while the dialog is shown for `curve`. `propCurve` alone does not
    // say so: the file reader leaves it at the last curve it read.
    bool isOpenOn(int curve) const { return !closed_ && curve >= 0 && store_.propCurve == curve; }

    // Controls, named as the form names them.
    QLineEdit* eSpectrum = nullptr;
    QCheckBox* chbShowOnGraph = nullptr;
    QPushButton* b_SetActive = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btOK = nullptr;
    QLabel* lbMessD = nullptr;
    QLabel* lbMessZ = nullptr;
    QLabel* lbS1 = nullptr;
    QLabel* lbS2 = nullptr;
    QLineEdit* eTFull = nullptr;
    QLineEdit* eTElapsed = nullptr;
    QLineEdit* eLiveTime = nullptr; // real time, live time and input rate, read-only
    QGroupBox* gbLine = nullptr;
    QComboBox* ce_color = nullptr;
    QComboBox* ce_Line = nullptr;
    QComboBox* ce_Width = nullptr;
    QComboBox* ce_Symbol = nullptr;
    QComboBox* ce_Size = nullptr;
    QGroupBox* gbComments = nullptr;
    QPlainTextEdit* mComment = nullptr;

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillPictureLists();
    void placeAtScreenEdge();
    bool validPropCurve() const;
    QComboBox* listBox(PropList list) const;
    void listChange(PropList list);

    CurveStore& store_;
    Prompts& prompts_;
    PropEnvironment env_;
    std::function<int(TFormProp&)> execHook_;
    bool deleted_ = false;
    bool closed_ = true;
};

} // namespace quarvel
