// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_window.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quarvel {

// Qt::Window gives it the ordinary window type instead of the dialog type.
HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quarvel Help"));
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(true);
    browser_->setAccessibleName(QStringLiteral("Help"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close only hides the window, so the browser and its page stay for the next showPage.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(buttons);
    resize(820, 640);
}

bool HelpWindow::showPage(const QString& path)
{
    const QFileInfo info(path);
    // An unreadable path leaves the page shown before untouched.
    if (!info.isFile() || !info.isReadable())
        return false;
    // The page's folder becomes the search path, so relative links and images beside it resolve.
    browser_->setSearchPaths({info.absolutePath()});
    browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // A file that loads but yields no text counts as a failure.
    return !browser_->toPlainText().isEmpty();
}

} // namespace quarvel
