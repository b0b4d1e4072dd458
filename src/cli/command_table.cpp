#include "cli/cli.h"

namespace quarvel::cli {

Command simulateCommand();
Command captureCommand();
Command histogramCommand();
Command infoCommand();
Command convertCommand();
Command fitCommand();

std::vector<Command> commands()
{
    return {simulateCommand(), captureCommand(), histogramCommand(),
            infoCommand(),     convertCommand(), fitCommand()};
}

} // namespace quarvel::cli
