// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace quarvel {

namespace {

// Maps an Answer to the text on its button. It is used both to record the default button and to
// check a scripted answer against the buttons shown; an Answer outside the four cases gives an
// empty string.
QString label(Answer a)
{
    switch (a) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Yes:
        return QStringLiteral("Yes");
    case Answer::No:
        return QStringLiteral("No");
    case Answer::Cancel:
        return QStringLiteral("Cancel");
    }
    return {};
}

} // namespace

QStringList ScriptedPrompts::buttonLabels(QuestionButtons buttons)
{
    // Every question shows Yes and No first, and Cancel is appended only for YesNoCancel, so YesNo
    // gives {"Yes", "No"}.
    QStringList list{QStringLiteral("Yes"), QStringLiteral("No")};
    if (buttons == QuestionButtons::YesNoCancel)
        list << QStringLiteral("Cancel");
    return list;
}

void ScriptedPrompts::message(const QString& text, const QString& title)
{
    shown_.push_back({QStringLiteral("message"), title, text, {QStringLiteral("OK")}});
}

void ScriptedPrompts::error(const QString& text, const QString& title)
{
    shown_.push_back({QStringLiteral("error"), title, text, {QStringLiteral("OK")}});
}

Answer ScriptedPrompts::question(const QString& text, const QString& title, QuestionButtons buttons,
                                 Answer defaultButton)
{
    const QStringList labels = buttonLabels(buttons);
    // The default button's label is stored as the preset even when the box lacks that button, e.g.
    // Cancel on a Yes/No box.
    shown_.push_back({QStringLiteral("question"), title, text, labels, {}, label(defaultButton)});
    // With nothing scripted, the question counts as unscripted and gets the close-button answer:
    // No for YesNo, Cancel otherwise.
    if (answers_.empty()) {
        ++unscripted_;
        return buttons == QuestionButtons::YesNo ? Answer::No : Answer::Cancel;
    }
    // Answers are taken first in, first out, one per question, and are used up even when a check
    // below fails.
    const Scripted s = answers_.front();
    answers_.pop_front();
    // ADD_FAILURE is non-fatal, so the scripted answer is still returned and the test runs on.
    if (s.expected && *s.expected != buttons)
        ADD_FAILURE() << "question \"" << text.toStdString() << "\" shows "
                      << labels.join(QLatin1Char('/')).toStdString() << ", expected "
                      << buttonLabels(*s.expected).join(QLatin1Char('/')).toStdString();
    if (!labels.contains(label(s.answer)))
        ADD_FAILURE() << "question \"" << text.toStdString() << "\" has no button "
                      << label(s.answer).toStdString() << " (it shows "
                      << labels.join(QLatin1Char('/')).toStdString() << ")";
    return s.answer;
}

QString ScriptedPrompts::openFileName(const QString& title, const QString& directory,
                                     const QString&)
{
    // The starting folder goes into preset, and the filter is not recorded.
    shown_.push_back({QStringLiteral("open"),
                      title,
                      {},
                      {QStringLiteral("Open"), QStringLiteral("Cancel")},
                      {},
                      directory});
    // Open and save draw from one queue of names, in the order the dialogs appear. An empty queue
    // returns an empty name, as Cancel would, and does not count as unscripted.
    if (fileNames_.empty())
        return {};
    QString name = fileNames_.front();
    fileNames_.pop_front();
    return name;
}

QString ScriptedPrompts::saveFileName(const QString& title, const QString& directory,
                                     const QString&)
{
    shown_.push_back({QStringLiteral("save"),
                      title,
                      {},
                      {QStringLiteral("Save"), QStringLiteral("Cancel")},
                      {},
                      directory});
    if (fileNames_.empty())
        return {};
    QString name = fileNames_.front();
    fileNames_.pop_front();
    return name;
}

int ScriptedPrompts::choice(const QString& text, const QString& title, const QStringList& items,
                            int)
{
    shown_.push_back({QStringLiteral("choice"),
                      title,
                      text,
                      {QStringLiteral("OK"), QStringLiteral("Cancel")},
                      items});
    if (choices_.empty()) {
        ++unscripted_;
        return -1;
    }
    const int index = choices_.front();
    choices_.pop_front();
    // Only the upper bound is checked, so a scripted -1 comes back as a cancel. An index at or
    // past items.size() fails the test but is still returned.
    if (index >= items.size())
        ADD_FAILURE() << "choice \"" << text.toStdString() << "\" has no entry " << index;
    return index;
}

QStringList ScriptedPrompts::texts() const
{
    QStringList list;
    // There is one entry per prompt in the order shown, including the empty text of file dialogs.
    for (const Shown& s : shown_)
        list << s.text;
    return list;
}

} // namespace quarvel
