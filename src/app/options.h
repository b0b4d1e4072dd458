#pragma once

#include <QString>
#include <QStringList>

namespace quarvel {

// Result of reading a command line: either run, or print a text and leave
// with the given exit status.
struct CommandLineOutcome {
    bool exit = false;
    int exitCode = 0;
    QString out; // for stdout
    QString err; // for stderr
};

QString versionText(const QString& program);

} // namespace quarvel
