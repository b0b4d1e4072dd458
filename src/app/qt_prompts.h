// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/prompts.h"

class QWidget;

namespace quarvel {

// Real dialogs for the prompts, parented to the main window.
class QtPrompts final : public Prompts {
public:
    // The parent may be null; dialogs then open without a parent window.
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    // Lets the main window be attached after this object is built.
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    // `defaultButton` picks the preselected button; one not among the buttons shown falls back to
    // Yes.
    Answer question(const QString& text, const QString& title,
                    QuestionButtons buttons = QuestionButtons::YesNo,
                    Answer defaultButton = Answer::Yes) override;
    QString openFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    // Returns the index of the chosen item, or -1 when the dialog is cancelled.
    int choice(const QString& text, const QString& title, const QStringList& items,
               int current = 0) override;

private:
    QWidget* parent_;
};

} // namespace quarvel
