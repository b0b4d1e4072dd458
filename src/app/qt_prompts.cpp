// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace quarvel {

namespace {

// Messages are written with "\r" where a line ends.
QString shown(const QString& text)
{
    // "\r\n" is replaced first so the pair becomes one newline. With the steps reversed, "a\r\nb"
    // would become "a\n\nb".
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

} // namespace

void QtPrompts::message(const QString& text, const QString& title)
{
    QMessageBox::information(parent_, titleOr(title), shown(text));
}

void QtPrompts::error(const QString& text, const QString& title)
{
    QMessageBox::critical(parent_, titleOr(title), shown(text));
}

Answer QtPrompts::question(const QString& text, const QString& title, QuestionButtons buttons,
                           Answer defaultButton)
{
    // Yes and No are always offered; Cancel is added only for YesNoCancel.
    QMessageBox::StandardButtons set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == QuestionButtons::YesNoCancel)
        set |= QMessageBox::Cancel;
    const QMessageBox::StandardButton preset = defaultButton == Answer::No       ? QMessageBox::No
                                               : defaultButton == Answer::Cancel ? QMessageBox::Cancel
                                                                                 : QMessageBox::Yes;
    // A preset button that is not offered, such as Cancel on a Yes/No box, falls back to Yes.
    const auto r = QMessageBox::question(parent_, titleOr(title), shown(text), set,
                                         set.testFlag(preset) ? preset : QMessageBox::Yes);
    switch (r) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any other result, such as a box closed without a button, reads as the most cautious answer
    // the box allows.
    default:
        return buttons == QuestionButtons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString QtPrompts::openFileName(const QString& title, const QString& directory,
                                const QString& filter)
{
    // QFileDialog returns an empty string on cancel, which the interface defines as cancelled.
    return QFileDialog::getOpenFileName(parent_, title, directory, filter);
}

QString QtPrompts::saveFileName(const QString& title, const QString& directory,
                                const QString& filter)
{
    return QFileDialog::getSaveFileName(parent_, title, directory, filter);
}

int QtPrompts::choice(const QString& text, const QString& title, const QStringList& items,
                      int current)
{
    bool ok = false;
    // The list is not editable, so a chosen text is always one of the items. Its index is found by
    // text, so duplicate items give the first match; a cancel gives -1.
    const QString chosen =
        QInputDialog::getItem(parent_, titleOr(title), shown(text), items, current, false, &ok);
    return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

} // namespace quarvel
