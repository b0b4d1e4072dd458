// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quarvel {

enum class Answer { Ok, Yes, No, Cancel };

// Titles of the program's questions: possible loss of data, and detector matters.
inline const QString WarningTitle = QStringLiteral("Quarvel Warning");
inline const QString InfoTitle = QStringLiteral("Quarvel Info");
enum class QuestionButtons { YesNo, YesNoCancel };

// Every message box, question and file dialog the program shows goes through
// this interface. Texts may contain "\r" for a line break, as the detector
// messages are written; implementations show it as a new line.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A plain OK box. An empty title means the application's name.
    virtual void message(const QString& text, const QString& title = {}) = 0;
    // The standard error box of a failed conversion or operation.
    virtual void error(const QString& text, const QString& title = {}) = 0;
    // `defaultButton` is what Enter answers; a question whose Yes deletes data
    // makes No the default, so that a hasty Enter keeps the data.
    virtual Answer question(const QString& text, const QString& title,
                            QuestionButtons buttons = QuestionButtons::YesNo,
                            Answer defaultButton = Answer::Yes) = 0;
    // Empty result: the user cancelled.
    virtual QString openFileName(const QString& title, const QString& directory,
                                 const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& directory,
                                 const QString& filter) = 0;
    // One entry of a list, with OK and Cancel; `current` is selected at first.
    // Returns the index chosen, or -1 when the user cancelled. Where nobody can
    // be asked, nothing is chosen.
    virtual int choice(const QString& /*text*/, const QString& /*title*/,
                       const QStringList& /*items*/, int /*current*/ = 0)
    {
        return -1;
    }
};

} // namespace quarvel
