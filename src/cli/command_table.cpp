#include "cli/cli.h"

namespace quarvel::cli {

Command simulateCommand();
Command captureCommand();

std::vector<Command> commands()
{
    return {simulateCommand(), captureCommand()};
}

} // namespace quarvel::cli
