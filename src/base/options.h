// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>

namespace quarvel {

// Result of reading a command line: either go on, or print a text and leave
// with the given exit status.
struct CommandLineOutcome {
    bool exit = false;
    int exitCode = 0;
    QString out; // for stdout
    QString err; // for stderr
};

QString versionText(const QString& program);

// Reads `arguments` (program name first) with the options the caller added to
// `parser` plus --help and --version. Prints nothing itself.
CommandLineOutcome readCommandLine(QCommandLineParser& parser, const QString& program,
                                   const QString& description, const QStringList& arguments);

} // namespace quarvel
