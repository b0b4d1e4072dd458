// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "base/clock.h"
#include "cli/cli_prompts.h"
#include "detector/detector_drivers.h"
#include "detector/stream_recorder.h"

#include <QCommandLineParser>
#include <QFile>

namespace quarvel::cli {

namespace {

// Printed to stdout by --help; the default of 10 seconds matches the default value given to the
// --seconds option below.
QString captureUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli capture --out FILE [--seconds S]\n\n"
        "Finds the first attached detector (description beginning \"X-Ray Detector\"),\n"
        "starts it, writes what it streams for S seconds (default 10), then resets\n"
        "and closes it.\n");
}

// Checks the options first, then records for the requested milliseconds into a file opened on
// first write, and maps each CaptureResult to a message and an exit status: option errors give
// ExitUsage, capture failures ExitFailed.
int capture(const QStringList& arguments, Streams& io)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), {}, QStringLiteral("s"),
                                     QStringLiteral("10"));
    const QCommandLineOption outFile(QStringLiteral("out"), {}, QStringLiteral("file"));
    parser.addOptions({help, seconds, outFile});
    // Every command-line mistake goes through here, so each one prints the reason and the --help
    // hint and exits with status 2.
    auto fail = [&io](const QString& why) {
        io.err << QStringLiteral("quarvel-cli capture: ") << why << '\n'
               << QStringLiteral("Try 'quarvel-cli capture --help'.\n");
        return ExitUsage;
    };
    // QCommandLineParser takes the first entry as the program name, so the command name is put in
    // front; without it the first real argument would be swallowed.
    if (!parser.parse(QStringList{QStringLiteral("capture")} + arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        io.out << captureUsage();
        return ExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    std::uint64_t ms = 0;
    if (!parseSeconds(parser.value(seconds), ms))
        return fail(QStringLiteral("--seconds needs a duration above 0"));
    // An empty value such as --out= is refused just like a missing option.
    if (!parser.isSet(outFile) || parser.value(outFile).isEmpty())
        return fail(QStringLiteral("--out FILE is required"));

    SystemClock clock;
    DetectorDrivers drivers(clock, {});
    StreamPrompts prompts(io.err);
    QFile file(parser.value(outFile));
    // Opened only once a detector answered, so that a failed search leaves no file.
    class LazyOpen final : public QIODevice {
    public:
        // The wrapper itself is opened write-only at once so captureStream can write to it, while
        // the real file stays closed.
        explicit LazyOpen(QFile& f) : f_(f) { open(QIODevice::WriteOnly); }
        bool failed = false;

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override
        {
            // The first write opens the file; if that open fails, -1 is returned, which the
            // QIODevice write path reports as an error.
            if (!f_.isOpen() && !f_.open(QIODevice::WriteOnly)) {
                failed = true;
                return -1;
            }
            return f_.write(data, size);
        }

    private:
        QFile& f_;
    } sink(file);

    // The prompts send messages to stderr and answer any question No, so the capture never waits
    // for input.
    const CaptureResult result = captureStream(drivers.driver(), clock, prompts, ms, sink);
    switch (result) {
    case CaptureResult::Ok:
        // A successful capture that wrote no bytes never opened the file; opening it here creates
        // an empty file, so Ok always leaves one behind.
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly)) {
            io.err << QStringLiteral("quarvel-cli capture: cannot write %1: %2\n")
                          .arg(file.fileName(), file.errorString());
            return ExitFailed;
        }
        file.close();
        return ExitOk;
    case CaptureResult::NoDetector:
        io.err << QStringLiteral("quarvel-cli capture: no detector attached (no device whose "
                                 "description begins \"X-Ray Detector\" answered)\n");
        return ExitFailed;
    case CaptureResult::LinkLost:
        // The file is not removed here, so whatever bytes were written before the link dropped
        // stay on disk.
        io.err << QStringLiteral("quarvel-cli capture: the connection to the detector was lost; "
                                 "%1 keeps what arrived before\n")
                      .arg(file.fileName());
        return ExitFailed;
    case CaptureResult::WriteFailed:
        io.err << QStringLiteral("quarvel-cli capture: writing %1 failed: %2\n")
                      .arg(file.fileName(), file.errorString());
        return ExitFailed;
    }
    // Reached only if the result holds a value that none of the cases above lists.
    return ExitFailed;
}

} // namespace

Command captureCommand()
{
    return {QStringLiteral("capture"),
            QStringLiteral("write what an attached detector streams to a file"), capture};
}

} // namespace quarvel::cli
