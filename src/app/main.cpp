#include "app/clock.h"
#include "app/mca_main.h"
#include "app/qt_prompts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    quarvel::QtPrompts prompts;
    quarvel::SystemClock clock;
    quarvel::TForm1 form({prompts, clock});
    prompts.setParent(&form);
    form.show();
    return QApplication::exec();
}
