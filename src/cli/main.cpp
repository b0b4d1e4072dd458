#include "app/options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs(quarvel::versionText(QStringLiteral("quarvel-cli")).toUtf8().constData(), stdout);
    return 0;
}
