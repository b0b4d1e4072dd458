#include "app/mca_main.h"
#include "app/qt_prompts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    quarvel::QtPrompts prompts;
    quarvel::TForm1 form(prompts);
    prompts.setParent(&form);
    form.show();
    return QApplication::exec();
}
