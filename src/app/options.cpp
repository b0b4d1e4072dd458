/*
 * Builds the version line: program name, a space, the version constant, and a newline.
 */
#include "app/options.h"

namespace quarvel {

QString versionText(const QString& program)
{
    return program + QStringLiteral(" ") + QStringLiteral(QUARVEL_VERSION) + QStringLiteral("\n");
}

} // namespace quarvel
