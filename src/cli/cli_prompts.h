// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/prompts.h"

#include <QTextStream>

namespace quarvel::cli {

// Messages go to stderr with their line breaks; questions are answered No
// (nobody is there to answer), and no file is chosen.
class StreamPrompts final : public Prompts {
public:
    explicit StreamPrompts(QTextStream& err) : err_(err) {}

    void message(const QString& text, const QString& title = {}) override { show(title, text); }
    void error(const QString& text, const QString& title = {}) override { show(title, text); }
    Answer question(const QString& text, const QString& title, QuestionButtons, Answer) override
    {
        show(title, text);
        err_ << "(answered No)\n";
        err_.flush();
        return Answer::No;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }

private:
    void show(const QString& title, QString text)
    {
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        err_ << "quarvel-cli: ";
        if (!title.isEmpty())
            err_ << title << ": ";
        err_ << text << '\n';
        err_.flush();
    }

    QTextStream& err_;
};

} // namespace quarvel::cli
