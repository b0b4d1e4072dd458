// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

namespace quarvel::cli {

Command simulateCommand();
Command captureCommand();
Command histogramCommand();
Command infoCommand();
Command convertCommand();
Command elementsCommand();
Command fitCommand();
Command peaksCommand();
Command identifyCommand();
Command reportCommand();

// Builds the table afresh on each call, in the order listed here; each factory lives in its own
// file under commands/ and supplies the command's name, one-line summary and run function.
std::vector<Command> commands()
{
    return {simulateCommand(), captureCommand(),  histogramCommand(), infoCommand(),
            convertCommand(),  elementsCommand(), fitCommand(),       peaksCommand(),
            identifyCommand(), reportCommand()};
}

} // namespace quarvel::cli
