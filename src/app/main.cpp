// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line_run.h"
#include "app/export_controller.h"
#include "app/file_commands.h"
#include "app/mca_main.h"
#include "app/qt_prompts.h"
#include "base/clock.h"
#include "base/options.h"
#include "cli/cli_prompts.h"
#include "detector/detector_drivers.h"
#include "detector/sim_options.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    // The command line is read before the window system is reached, so that
    // --help works without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    quarvel::addSimulatorOptions(parser);
    const QCommandLineOption exportOption(
        QStringLiteral("export"),
        QStringLiteral("Open FILE, write the chart into OUT (bmp, wmf, emf, png, svg or pdf, by "
                       "its extension) without showing a window, and exit."),
        QStringLiteral("OUT"));
    parser.addOption(exportOption);
    const QCommandLineOption measureOption(
        QStringLiteral("measure"),
        QStringLiteral("Start a measurement as soon as a detector is connected."));
    parser.addOption(measureOption);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A spectrum file to open at start."),
                                 QStringLiteral("[FILE]"));
    const quarvel::CommandLineOutcome outcome = quarvel::readCommandLine(
        parser, QStringLiteral("quarvel"),
        QStringLiteral("Quarvel: multichannel analyser for a USB X-ray detector.\n"
                       "With --simulate a built-in simulated detector is attached."),
        quarvel::normalizeSimulatorArguments(arguments));
    if (outcome.exit) {
        std::fputs(quarvel::helpWithOptionalSource(outcome.out).toLocal8Bit().constData(), stdout);
        std::fputs(outcome.err.toLocal8Bit().constData(), stderr);
        return outcome.exitCode;
    }
    const quarvel::SimulatorChoice simulator = quarvel::simulatorConfigFromParser(parser);
    if (!simulator.error.isEmpty()) {
        std::fprintf(stderr, "quarvel: %s\n", simulator.error.toLocal8Bit().constData());
        return 2;
    }

    if (parser.positionalArguments().size() > 1) {
        std::fputs("quarvel: only one FILE can be opened at start\nTry 'quarvel --help'.\n",
                   stderr);
        return 2;
    }

    const bool exporting = parser.isSet(exportOption);
    if (exporting && parser.positionalArguments().size() != 1) {
        std::fputs("quarvel: --export needs the FILE to open\nTry 'quarvel --help'.\n", stderr);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    // Lets the desktop tie the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quarvel.Quarvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUARVEL_VERSION));
    if (exporting) {
        // Nobody watches the window: messages go to stderr, and the
        // detector and the session files are left alone.
        QTextStream err(stderr);
        quarvel::cli::StreamPrompts prompts(err);
        quarvel::SystemClock clock;
        quarvel::DetectorDrivers drivers(clock, {false, std::nullopt});
        quarvel::TForm1 form({prompts, clock, drivers.driver()});
        QString errors;
        const int status = quarvel::exportFromCommandLine(
            form, parser.value(exportOption), parser.positionalArguments().front(), errors);
        err << errors;
        return status;
    }
    // The font database is read at the first measurement of a text, which
    // the window's construction reaches early and would wait for; read on a
    // thread of its own, it is ready sooner and the window is built meanwhile.
    const std::unique_ptr<QThread> fontDatabase(QThread::create([] { QFontDatabase::families(); }));
    fontDatabase->start();
    quarvel::QtPrompts prompts;
    quarvel::SystemClock clock(simulator.speed);
    // A faster clock would make a real detector's data look too slow.
    quarvel::DetectorDrivers drivers(
        clock,
        {simulator.speed == 1, simulator.enabled ? std::optional(simulator.config) : std::nullopt});
    quarvel::TForm1 form({prompts, clock, drivers.driver()});
    prompts.setParent(&form);
    form.show();
    // Restored curves are unsaved: a file named on the command line would
    // replace them without a question, so it is not opened then.
    const bool restored = form.FormShow();
    if (!restored && !parser.positionalArguments().isEmpty())
        form.fileCommands().openPath(parser.positionalArguments().front());
    fontDatabase->wait();
    quarvel::pollFaster(form, simulator.speed);
    if (parser.isSet(measureOption))
        quarvel::startWhenConnected(form);
    return QApplication::exec();
}
