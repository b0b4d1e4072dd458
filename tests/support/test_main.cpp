#include <QApplication>

#include <gtest/gtest.h>

// Every test program gets a QApplication on the offscreen platform, so that
// GUI tests drive real widgets and core tests may use Qt's event loop.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    return RUN_ALL_TESTS();
}
