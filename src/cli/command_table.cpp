#include "cli/cli.h"

namespace quarvel::cli {

Command simulateCommand();
Command captureCommand();
Command histogramCommand();
Command infoCommand();
Command convertCommand();

std::vector<Command> commands()
{
    return {simulateCommand(), captureCommand(), histogramCommand(), infoCommand(),
            convertCommand()};
}

} // namespace quarvel::cli
