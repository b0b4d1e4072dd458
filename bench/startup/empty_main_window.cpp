// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: the smallest Qt main window with a
// menu bar, at the size the program's own window opens with.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Exit"), &app,
                                                                   &QApplication::quit);
    window.resize(941, 460);
    window.show();
    return QApplication::exec();
}
