#include "cli/cli.h"

namespace quarvel::cli {

Command simulateCommand();
Command captureCommand();
Command histogramCommand();

std::vector<Command> commands()
{
    return {simulateCommand(), captureCommand(), histogramCommand()};
}

} // namespace quarvel::cli
