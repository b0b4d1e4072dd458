// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// report: a PDF report of one curve of a spectrum file. The pages are drawn by
// quarvel-report, a program of its own next to this one: drawing needs QtGui,
// and loading it would slow down every other command.
#include "cli/cli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace quarvel::cli {

namespace {

// Runs the report command by handing the work to the separate writer program. report checks the
// command line and finds that program with reportWriter. It then starts the program with FILE,
// OUT.pdf and any --curve, waits for it and returns its exit code. Command-line errors return
// ExitUsage before any program is looked up. A writer that is missing, cannot start or crashes
// gives ExitFailed. reportUsage is printed only for --help.
QString reportUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli report FILE OUT.pdf [--curve TITLE]\n\n"
        "Writes a PDF report of one curve of a spectrum file: its title and comment,\n"
        "start, real and live time and input rate, the calibration and the detector\n"
        "model, the chart, the peaks found and the elements that explain them.\n\n"
        "  --curve TITLE  the curve to report on (default: the first measured curve)\n\n"
        "Exit status: 0 done, 1 the file cannot be read, there is no such curve or\n"
        "the report cannot be written, 2 the command line is wrong.\n");
}

// quarvel-report beside quarvel-cli (the build tree), else where the
// installation puts the programs it starts for its own use.
QString reportWriter()
{
    const QDir here(QCoreApplication::applicationDirPath());
    // The copy in the program's own folder is tried first, so a build tree uses its freshly built
    // writer. The macro's text is joined to "/quarvel-report" at compile time, and QDir::filePath
    // resolves the result against that same folder.
    for (const QString& candidate :
         {here.filePath(QStringLiteral("quarvel-report")),
          here.filePath(QStringLiteral(QUARVEL_LIBEXEC_FROM_BINDIR "/quarvel-report"))}) {
        const QFileInfo info(candidate);
        // A file without execute permission is skipped, so the search falls through to the next
        // candidate instead of failing later when the program is started.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    // An empty string means neither candidate qualified; report turns this into ExitFailed with
    // its own message.
    return {};
}

int report(const QStringList& arguments, Streams& io)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption curve(QStringLiteral("curve"), {}, QStringLiteral("title"));
    parser.addOptions({help, curve});
    const auto fail = [&](const QString& why) {
        io.err << QStringLiteral("quarvel-cli report: ") << why << '\n'
               << QStringLiteral("Try 'quarvel-cli report --help'.\n");
        return ExitUsage;
    };
    // QCommandLineParser takes the first element as the program name, so "report" is put in front
    // to have every user argument parsed as an option or file.
    if (!parser.parse(QStringList{QStringLiteral("report")} + arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        io.out << reportUsage();
        return ExitOk;
    }
    const QStringList files = parser.positionalArguments();
    // For example, "report a.mca" gives one positional argument, so the message asks only for
    // OUT.pdf.
    if (files.size() < 2)
        return fail(files.isEmpty() ? QStringLiteral("FILE and OUT.pdf are required")
                                    : QStringLiteral("OUT.pdf is required"));
    if (files.size() > 2)
        return fail(QStringLiteral("unexpected argument '%1'").arg(files.at(2)));
    const QString writer = reportWriter();
    if (writer.isEmpty()) {
        io.err << QStringLiteral("quarvel-cli report: the report writer quarvel-report is not "
                                 "installed next to quarvel-cli\n");
        return ExitFailed;
    }
    // Only the two files and --curve are passed on. Whether FILE exists and whether the curve
    // title matches is checked by the writer, and its exit status 1 comes back unchanged.
    QStringList forwarded = files;
    if (parser.isSet(curve))
        forwarded << QStringLiteral("--curve") << parser.value(curve);
    // Both streams are flushed before the child starts, because ForwardedChannels lets it write to
    // the same standard output and error. Text still buffered here could otherwise appear after
    // the child's output.
    io.out.flush();
    io.err.flush();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(writer, forwarded);
    // A timeout of -1 waits without limit. A crash counts as failure here because the exit code of
    // a crashed process carries no status.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit) {
        io.err << QStringLiteral("quarvel-cli report: the report writer failed: %1\n")
                      .arg(process.errorString());
        return ExitFailed;
    }
    // The writer's own exit code is returned, so its 0, 1 and 2 mean what the usage text lists.
    return process.exitCode();
}

} // namespace

Command reportCommand()
{
    return {QStringLiteral("report"), QStringLiteral("write a PDF report of a curve"), report};
}

} // namespace quarvel::cli
