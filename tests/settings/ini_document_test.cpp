// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_document.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace quarvel {
namespace {

// Returns the marker "<missing>" when the file cannot be opened, so comparing against expected
// bytes fails visibly instead of matching an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a function that returns void; a failed open ends only this helper, and the
// calling test then goes on to its own checks.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One lookup case. name becomes the test's suffix through the naming lambda below. An expected
// std::nullopt means the key must be absent, while QString() means it is present with an empty
// value.
struct LookupCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    std::optional<QString> expected;
};

class IniLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsWhatTheProfileFunctionsWouldFind)
{
    // Each case parses its bytes fresh and compares the optional result, so "absent" and "present
    // but empty" stay distinct.
    const LookupCase& c = GetParam();
    const IniDocument ini = IniDocument::parse(c.file);
    EXPECT_EQ(ini.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.expected);
}

// The binary case gives QByteArray an explicit length so the embedded zero bytes stay in the
// input; without it the literal would end at the first zero. In the repeated-section case the
// later "[a]" matches "[A]" case-insensitively, yet its k=2 is not what value returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookup,
    testing::Values(
        LookupCase{"CaseInsensitiveNames", "[graph]\nREDRAWINTERVAL=3\n", "Graph", "RedrawInterval",
                   QStringLiteral("3")},
        LookupCase{"TrimmedAroundNameAndValue", "  [ Graph ]  \r\n  Grid  =  1  \r\n", "Graph",
                   "Grid", QStringLiteral("1")},
        LookupCase{"QuotesRemoved", "[A]\nk=\"0,25\"\n", "A", "k", QStringLiteral("0,25")},
        LookupCase{"FirstOfRepeatedKeys", "[A]\nk=1\nk=2\n", "A", "k", QStringLiteral("1")},
        LookupCase{"FirstOfRepeatedSections", "[A]\nk=1\n[B]\nk=9\n[a]\nk=2\nj=5\n", "A", "k",
                   QStringLiteral("1")},
        LookupCase{"KeyBeforeAnySectionIgnored", "k=1\n[A]\nj=2\n", "A", "k", std::nullopt},
        LookupCase{"KeyOfOtherSectionNotFound", "[A]\nk=1\n[B]\n", "B", "k", std::nullopt},
        LookupCase{"CommentIsNoKey", "[A]\n;k=1\n", "A", "k", std::nullopt},
        LookupCase{"OldMacLineEnds", "[A]\rk=1\rj=2", "A", "j", QStringLiteral("2")},
        LookupCase{"EmptyValue", "[A]\nk=\n", "A", "k", QString()},
        LookupCase{"BinaryJunkAround",
                   QByteArray("\xff\xfe\x00[\x01\n[A]\nk=7\n\x00\x00=\xc3\n", 20), "A", "k",
                   QStringLiteral("7")},
        LookupCase{"UnclosedSectionHeader", "[A\nk=4\n", "A", "k", QStringLiteral("4")}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(IniDocument, SetValueKeepsEveryOtherLine)
{
    // The leading comment, the unknown Colour key and the blank line must all come back byte for
    // byte after the edits below.
    IniDocument ini =
        IniDocument::parse("; my notes\n[Graph]\ngrid=0\nColour=red\n\n[Other]\nx=1\n");
    // The section is named in another case but matches "[Graph]", whose header keeps its spelling.
    // The existing "grid=0" line is rewritten in place with the caller's spelling, "Grid=1".
    ini.setValue(QStringLiteral("GRAPH"), QStringLiteral("Grid"), QStringLiteral("1"));
    // A new key lands after the last key of its section, before the blank line, not at the end of
    // the file.
    ini.setValue(QStringLiteral("Graph"), QStringLiteral("Stairs"), QStringLiteral("1"));
    // A section that does not exist yet is added at the end of the file.
    ini.setValue(QStringLiteral("Noise"), QStringLiteral("Sigma"), QStringLiteral("0.5"));
    EXPECT_EQ(ini.serialize(), QByteArray("; my notes\n[Graph]\nGrid=1\nColour=red\nStairs=1\n\n"
                                          "[Other]\nx=1\n[Noise]\nSigma=0.5\n"));
}

TEST(IniDocument, ValueWithLineBreakCannotAddKeys)
{
    IniDocument ini;
    // The value carries both "\n" and "\r\n" so that neither line-end form can start a new section
    // or key once the text is parsed again.
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1\n[B]\r\nj=2"));
    const IniDocument back = IniDocument::parse(ini.serialize());
    // Only presence is checked; the test pins no spelling for the stored value.
    EXPECT_FALSE(back.value(u"B", u"j"));
    EXPECT_TRUE(back.value(u"A", u"k"));
}

TEST(IniDocument, MissingFileIsEmpty)
{
    QTemporaryDir dir;
    // Reading a path that does not exist gives an empty document rather than an error.
    const IniDocument ini = IniDocument::readFile(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_TRUE(ini.serialize().isEmpty());
}

TEST(IniDocument, WriteReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    // 5000 bytes of old content are much longer than the 8 new bytes, so a write that only
    // overwrote the start would leave a tail behind.
    writeBytes(path, QByteArray(5000, 'x'));
    IniDocument ini;
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    ASSERT_TRUE(ini.writeFile(path));
    EXPECT_EQ(readAll(path), QByteArray("[A]\nk=1\n"));
    // Exactly one file may remain, so no temporary or backup file is left next to it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.ini")});
}

// A write that runs out of space part way must leave the previous file whole:
// a file-size limit makes the system refuse the rest of the bytes just as a
// full disk does.
TEST(IniDocument, WriteThatRunsOutOfSpaceLeavesPreviousFile)
{
    // The whole write path needs more than the 512-byte limit: "[A]\n" is 4 bytes, key0–key9 take
    // 11 bytes each, key10–key99 take 12 and key100–key199 take 13, which is 2494 bytes in all.
    // The old 10-byte file is written before the limit is set.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    const QByteArray previous("[A]\nk=old\n");
    writeBytes(path, previous);
    IniDocument ini;
    for (int i = 0; i < 200; ++i)
        ini.setValue(QStringLiteral("A"), QStringLiteral("key%1").arg(i), QStringLiteral("value"));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
    // turns the refusal into a failed write that writeFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = ini.writeFile(path);
    // The limit and the handler are restored right after the write, before any check, so that
    // reading back and the test framework's own output are not capped.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(path), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.ini")});
}

// The folders in the path do not exist, and writeFile is expected to return false rather than
// create them.
TEST(IniDocument, WriteIntoMissingFolderFails)
{
    QTemporaryDir dir;
    IniDocument ini;
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    EXPECT_FALSE(ini.writeFile(dir.filePath(QStringLiteral("no/such/a.ini"))));
}

} // namespace
} // namespace quarvel
