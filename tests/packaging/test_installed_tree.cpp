// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tree `cmake --install` wrote for this build (see CMakeLists.txt); the
// MIME database is pointed at it through XDG_DATA_DIRS.
QString prefix()
{
    return QString::fromLocal8Bit(qgetenv("QUARVEL_INSTALL_PREFIX"));
}

QString readText(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

TEST(InstalledTree, ProgramFindsItsHelpPageFromAnyWorkingDirectory)
{
    // Empty when QUARVEL_INSTALL_PREFIX is not set, in which case there is no installed tree to
    // test.
    ASSERT_FALSE(prefix().isEmpty());
    QTemporaryDir elsewhere;
    // The temporary directory stands in for a working directory that holds no help page.
    const QStringList candidates =
        quarvel::DataFileCandidates(QStringLiteral("Help/MCA_help_en.html"),
                                    prefix() + QStringLiteral("/bin"), elsewhere.path());
    QString found;
    // The first candidate that exists is used, so the list order is the lookup order.
    for (const QString& c : candidates) {
        if (QFileInfo(c).isFile()) {
            found = c;
            break;
        }
    }
    // Canonical paths are compared so that different spellings of the same installed file still
    // match.
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(),
              QFileInfo(prefix() + QStringLiteral("/share/quarvel/Help/MCA_help_en.html"))
                  .canonicalFilePath());
    // A help page in the working directory still wins.
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(QStringLiteral("Help")));
    // The list was built before this file existed, so its first entry being the working-directory
    // path shows that path is looked up first.
    QFile local(elsewhere.filePath(QStringLiteral("Help/MCA_help_en.html")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    EXPECT_EQ(candidates.front(), local.fileName());
}

// The installed quarvel-cli starts its report writer from where the
// installation put it, not from the build tree.
TEST(InstalledTree, CliFindsItsReportWriter)
{
    ASSERT_FALSE(prefix().isEmpty());
    QTemporaryDir dir;
    QProcess p;
    // none.mca is never created in the new temporary directory, so the report writer has nothing
    // to read.
    p.start(prefix() + QStringLiteral("/bin/quarvel-cli"),
            {QStringLiteral("report"), dir.filePath(QStringLiteral("none.mca")),
             dir.filePath(QStringLiteral("r.pdf"))});
    // The test waits up to 60 seconds for the program to finish.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The writer ran: it is the one that looks for the file.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("quarvel-cli report: cannot read "))) << err.toStdString();
}

TEST(InstalledTree, SpectrumFilesAreRecognisedByFirstLineAndByName)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool spectrum;
    };
    QFile sample(QStringLiteral(QUARVEL_TEST_DATA "/files/one_curve_256.mca"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const std::vector<Case> cases = {
        {"saved-spectrum", sample.readAll(), true},
        // Without an extension only the first line can tell.
        {"older-layout", "mca\r\n2\r\n1 1.0 1024.0 0.0 64.0\r\n", true},
        {"unix-line-ends", "mc2\n2\t1\n", true},
        {"with-byte-order-mark", "\xEF\xBB\xBFmc2\r\n2\t1\r\n", true},
        {"columns.mca", "1\t5\n2\t7\n", true},
        {"notes", "mcb\r\nsome text\r\n", false},
        {"mca-notes", "mcafee scan log\n", false},
    };
    QMimeDatabase db;
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Each file is named after its case, so an extension in the name takes part in the lookup.
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // The type comes from both the file name and its first bytes, using the installed MIME
        // package.
        const QString type = db.mimeTypeForFile(f.fileName()).name();
        EXPECT_EQ(type == QStringLiteral("application/x-quarvel-spectrum"), c.spectrum)
            << c.name << " is " << type.toStdString();
    }
}

TEST(InstalledTree, DesktopEntryMetainfoAndMimeTypeAgree)
{
    const QString share = prefix() + QStringLiteral("/share");
    const QString id = QStringLiteral("io.github.quarvel.Quarvel");
    const QString desktop =
        readText(share + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
    const QString metainfo =
        readText(share + QStringLiteral("/metainfo/") + id + QStringLiteral(".metainfo.xml"));
    const QString mime =
        readText(share + QStringLiteral("/mime/packages/") + id + QStringLiteral(".xml"));

    // The first type attribute in the MIME package, which the desktop entry and metainfo must name
    // too.
    const QString type =
        QRegularExpression(QStringLiteral("<mime-type type=\"([^\"]+)\"")).match(mime).captured(1);
    ASSERT_FALSE(type.isEmpty());
    // Each MimeType entry ends with a semicolon, so the type must be followed by one.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nMimeType=") + type + QLatin1Char(';')));
    // %f: a double-clicked file reaches the program as its one FILE argument.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=quarvel %f\n")));
    // The icon must be named by the same id as the desktop entry.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nIcon=") + id + QLatin1Char('\n')));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<mediatype>") + type + QStringLiteral("</")));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<launchable type=\"desktop-id\">") + id +
                                  QStringLiteral(".desktop</launchable>")));
}

} // namespace
