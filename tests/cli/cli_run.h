// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace quarvel {

// One run of quarvel-cli in process, with what it wrote to stdout and stderr.
struct CliResult {
    int status;
    QString out;
    QString err;
};

inline CliResult runCli(const QStringList& args)
{
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    const int status = cli::run(QStringList{QStringLiteral("quarvel-cli")} + args, o, e);
    o.flush();
    e.flush();
    return {status, out, err};
}

} // namespace quarvel
