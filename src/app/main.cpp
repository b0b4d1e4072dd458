#include "app/clock.h"
#include "app/mca_main.h"
#include "app/options.h"
#include "app/qt_prompts.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUARVEL_VERSION));

    QCommandLineParser parser;
    const quarvel::CommandLineOutcome outcome = quarvel::readCommandLine(
        parser, QStringLiteral("quarvel"),
        QStringLiteral("Quarvel: multichannel analyser for a USB X-ray detector."),
        QApplication::arguments());
    if (outcome.exit) {
        std::fputs(outcome.out.toLocal8Bit().constData(), stdout);
        std::fputs(outcome.err.toLocal8Bit().constData(), stderr);
        return outcome.exitCode;
    }

    quarvel::QtPrompts prompts;
    quarvel::SystemClock clock;
    quarvel::TForm1 form({prompts, clock});
    prompts.setParent(&form);
    form.show();
    return QApplication::exec();
}
