// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <vector>

namespace quarvel::cli {

// Exit statuses: 0 success, 1 the work failed, 2 the command line was wrong.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

struct Streams {
    QTextStream& out;
    QTextStream& err;
};

// One command of quarvel-cli. A command is one file under commands/ with a
// function returning this, listed once in command_table.cpp.
struct Command {
    QString name;
    QString summary;
    // The arguments after the command name. Writes its own usage for --help.
    std::function<int(const QStringList& arguments, Streams& streams)> run;
};

std::vector<Command> commands();

// The whole program; `arguments` starts with the program name.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

// Shared parsing helpers for commands.
bool parseSeconds(const QString& text, std::uint64_t& milliseconds);

} // namespace quarvel::cli
