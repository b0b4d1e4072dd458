/*
 * Records every prompt in `shown_` with its kind, title and text, then answers from the queues
 * that answer() and fileName() fill, oldest first. A question asked after the scripted answers run
 * out is counted as unscripted and gets No for Yes/No buttons and Cancel otherwise.
 */
#include "app/prompts.h"

namespace quarvel {

void ScriptedPrompts::message(const QString& text, const QString& title)
{
    shown_.push_back({QStringLiteral("message"), title, text});
}

void ScriptedPrompts::error(const QString& text, const QString& title)
{
    shown_.push_back({QStringLiteral("error"), title, text});
}

Answer ScriptedPrompts::question(const QString& text, const QString& title, QuestionButtons buttons)
{
    shown_.push_back({QStringLiteral("question"), title, text});
    if (answers_.empty()) {
        ++unscripted_;
        return buttons == QuestionButtons::YesNo ? Answer::No : Answer::Cancel;
    }
    const Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

QString ScriptedPrompts::openFileName(const QString& title, const QString&, const QString&)
{
    shown_.push_back({QStringLiteral("open"), title, {}});
    // An empty queue gives an empty name, which means a cancelled dialog.
    if (fileNames_.empty())
        return {};
    QString name = fileNames_.front();
    fileNames_.pop_front();
    return name;
}

QString ScriptedPrompts::saveFileName(const QString& title, const QString&, const QString&)
{
    shown_.push_back({QStringLiteral("save"), title, {}});
    if (fileNames_.empty())
        return {};
    // This takes names from the same queue as openFileName, so scripted names are used in call
    // order whichever dialog asks.
    QString name = fileNames_.front();
    fileNames_.pop_front();
    return name;
}

QStringList ScriptedPrompts::texts() const
{
    QStringList list;
    for (const Shown& s : shown_)
        list << s.text;
    return list;
}

} // namespace quarvel
