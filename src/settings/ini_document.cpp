// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_document.h"

#include <QFile>
#include <QSaveFile>

#include <unistd.h>

namespace quarvel {

namespace {

// Trims, then removes one matching pair of single or double quotes. "abc' and a lone " are
// returned as they are.
QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// Used for both section and key names.
bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value must stay on its line, or it would smuggle keys into the file.
QString oneLine(QString text)
{
    // Each CR and LF becomes one space, so the value stays one line of the same length.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

// Section 0 always exists and has no header; it collects every line before the first header. Every
// line keeps its text verbatim, and LF, CR or CRLF each end a line. A last line with no line end
// is still read.
IniDocument IniDocument::parse(QByteArrayView bytes)
{
    IniDocument doc;
    doc.sections_.push_back(Section{});
    Section* current = &doc.sections_.back();

    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QString text = QString::fromUtf8(bytes.sliced(start, end - start));
        // CRLF counts as one break. A lone CR or LF also ends a line, so "a\r\rb" gives an empty
        // line between a and b.
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;

        const QString trimmed = text.trimmed();
        // A header with no ']' takes the rest of the line as its name, so "[Fit" names Fit. Text
        // after ']' is dropped from the name but kept in the line.
        if (trimmed.startsWith(u'[')) {
            qsizetype close = trimmed.indexOf(u']');
            if (close < 0)
                close = trimmed.size();
            Section section;
            section.name = trimmed.mid(1, close - 1).trimmed();
            section.hasHeader = true;
            section.lines.push_back(Line{text, {}, {}});
            doc.sections_.push_back(std::move(section));
            current = &doc.sections_.back();
            continue;
        }
        Line line{text, {}, {}};
        const qsizetype eq = trimmed.indexOf(u'=');
        // A key line needs an '=' after its first character, must not start with ';', and must lie
        // in a headed section. Keys before the first header, and lines such as "=x", stay plain
        // text.
        if (eq > 0 && !trimmed.startsWith(u';') && current->hasHeader) {
            line.key = trimmed.left(eq).trimmed();
            line.value = unquoted(trimmed.mid(eq + 1));
        }
        current->lines.push_back(std::move(line));
    }
    return doc;
}

// An unreadable file gives a document with only the empty headerless section. A larger file is cut
// at MaxFileSize, so serialize gives back only the part that was read.
IniDocument IniDocument::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return parse({});
    return parse(file.read(MaxFileSize));
}

// The first headed section with a matching name; the leading headerless section never matches, not
// even an empty name.
const IniDocument::Section* IniDocument::findSection(QStringView name) const
{
    for (const Section& s : sections_)
        if (s.hasHeader && sameName(s.name, name))
            return &s;
    return nullptr;
}

IniDocument::Section* IniDocument::findSection(QStringView name)
{
    for (Section& s : sections_)
        if (s.hasHeader && sameName(s.name, name))
            return &s;
    return nullptr;
}

// Only the first matching section is searched, and within it the first matching key wins.
std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    for (const Line& line : s->lines)
        if (!line.key.isEmpty() && sameName(line.key, key))
            return line.value;
    return std::nullopt;
}

// The value is flattened to one line. The written text keeps the key as given and the value
// untrimmed, while the stored value is trimmed. A missing section is appended at the end with a
// "[name]" header line.
void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString v = oneLine(value);
    const QString text = key + u'=' + v;
    Section* s = findSection(section);
    if (!s) {
        Section fresh;
        fresh.name = section;
        fresh.hasHeader = true;
        fresh.lines.push_back(Line{u'[' + section + u']', {}, {}});
        sections_.push_back(std::move(fresh));
        s = &sections_.back();
    }
    for (Line& line : s->lines) {
        if (!line.key.isEmpty() && sameName(line.key, key)) {
            // The whole line is rewritten, so anything else the old line held after its value is
            // lost.
            line.text = text;
            line.value = v.trimmed();
            return;
        }
    }
    // After the last non-blank line, so that a blank line before the next
    // section stays where it was.
    auto at = s->lines.end();
    // Steps back over trailing blank lines, but never past the header line at index 0. For lines
    // [header, a=1, "", ""] the key goes in at index 2.
    while (at != s->lines.begin() + 1 && std::prev(at)->text.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{text, key, v.trimmed()});
}

// Every line ends with LF, so CRLF files come back with LF line ends and a file with no final line
// end gains one.
QByteArray IniDocument::serialize() const
{
    QString out;
    for (const Section& s : sections_)
        for (const Line& line : s.lines) {
            out += line.text;
            out += u'\n';
        }
    return out.toUtf8();
}

bool IniDocument::writeFile(const QString& path) const
{
    const QByteArray bytes = serialize();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile::commit() has been seen to report success over a truncated
    // file on a full disk, so every step is checked before it may replace the
    // previous file.
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError || ::fsync(file.handle()) != 0) {
        // After cancelWriting, commit discards the temporary file and leaves the target untouched.
        file.cancelWriting();
        file.commit();
        return false;
    }
    // Replaces the target only now, when every write, flush and fsync has succeeded.
    return file.commit();
}

} // namespace quarvel
