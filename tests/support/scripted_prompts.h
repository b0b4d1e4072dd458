// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/prompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace quarvel {

// Preset answers for tests; records every prompt exactly as the user would see
// it: the kind of box, its title, its text and its buttons.
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        QString kind; // "message", "error", "question", "open", "save", "choice"
        QString title;
        QString text;
        QStringList buttons;    // as labelled on screen, e.g. {"Yes", "No", "Cancel"}
        QStringList items = {}; // the entries of a choice
        // The button Enter presses; for a file dialog the folder it opens in.
        QString preset = {};
    };

    void message(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    Answer question(const QString& text, const QString& title,
                    QuestionButtons buttons = QuestionButtons::YesNo,
                    Answer defaultButton = Answer::Yes) override;
    QString openFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    int choice(const QString& text, const QString& title, const QStringList& items,
               int current = 0) override;

    // The next choice takes entry `index`; -1 cancels it.
    void choose(int index) { choices_.push_back(index); }

    // The next question is answered `a`. A scripted answer that is not a button
    // of the box shown fails the running test: a Yes/No/Cancel question shown
    // as Yes/No cannot be answered Cancel.
    void answer(Answer a) { answers_.push_back({a, std::nullopt}); }
    // As above, and the test fails unless the question shows exactly `buttons`.
    void answer(Answer a, QuestionButtons buttons) { answers_.push_back({a, buttons}); }
    void fileName(const QString& name) { fileNames_.push_back(name); }

    const std::vector<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    QString lastText() const { return shown_.empty() ? QString() : shown_.back().text; }
    QStringList lastButtons() const
    {
        return shown_.empty() ? QStringList() : shown_.back().buttons;
    }
    // Questions asked when no answer was scripted; they were answered as the
    // box's close button answers: Cancel, or No for a Yes/No question.
    int unscripted() const { return unscripted_; }
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    void clear() { shown_.clear(); }

    static QStringList buttonLabels(QuestionButtons buttons);

private:
    struct Scripted {
        Answer answer;
        std::optional<QuestionButtons> expected;
    };
    std::vector<Shown> shown_;
    std::deque<Scripted> answers_;
    std::deque<QString> fileNames_;
    std::deque<int> choices_;
    int unscripted_ = 0;
};

} // namespace quarvel
