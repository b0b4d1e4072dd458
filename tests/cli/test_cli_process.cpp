// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli as a process of its own, its address space limited as `ulimit -v`
// limits it: a read that reserves more than the file needs, or keeps many
// times the file's size, ends the process instead of reading the file.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

struct CliRun {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QString err;
};

CliRun infoUnderLimit(const QString& file, int limitKiB)
{
    QProcess p;
    // The listing of a long comment goes nowhere: only the exit matters.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ulimit -v \"$1\" && exec \"$2\" info \"$3\" >/dev/null"),
             QStringLiteral("sh"), QString::number(limitKiB), QStringLiteral(QUARVEL_CLI), file});
    CliRun run;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.status = p.exitCode();
    run.exit = p.exitStatus();
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

TEST(CliProcess, OpensFilesUnderAVirtualMemoryLimit)
{
    if (AddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit";
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        int limitKiB;
    };
    // 8 MiB of one-letter remark lines: four million lines that a list of
    // texts would keep at some 70 bytes each.
    const QByteArray remarks = "$SPEC_ID:\nx\n$SPEC_REM:\n" + QByteArray(8 << 20, 'a').replace("aa", "a\n") +
                               "\n$DATA:\n0 1\n1 2\n";
    const Case cases[] = {
        {"a small SPE file", "$SPEC_ID:\nGold foil 3\n$MEAS_TIM:\n10 10\n$DATA:\n0 3\n1 2 3 4\n$ROI:\n0\n", 300000},
        {"an 8 MiB SPE file of remarks", remarks, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("in.spe"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        f.close();
        const CliRun run = infoUnderLimit(path, c.limitKiB);
        EXPECT_EQ(run.exit, QProcess::NormalExit);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
    }
}

} // namespace
