// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace quarvel {

// A settings file of the classic INI form: "[Section]" lines and "key=value"
// lines. Section and key names compare case-insensitively; when a section or a
// key appears more than once, the first one counts. Lines that are neither
// (comments, junk, keys before the first section) are kept as they are so that
// writing a value leaves the rest of a hand-edited file alone.
class IniDocument {
public:
    // Files larger than this are read only up to it: a settings file is a few
    // hundred bytes, and a runaway file must not eat the memory.
    static constexpr qsizetype MaxFileSize = qsizetype(4) * 1024 * 1024;

    static IniDocument parse(QByteArrayView bytes);
    // A missing or unreadable file gives an empty document.
    static IniDocument readFile(const QString& path);

    // The trimmed value, with one pair of enclosing quotes removed; nothing
    // when the section or the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Replaces the first occurrence of the key, or appends it to the first
    // section of that name, or appends a new section.
    void setValue(const QString& section, const QString& key, const QString& value);

    QByteArray serialize() const;
    // Writes the whole document or nothing: the previous file stays as it was
    // on any failure, a full disk included. Returns false on failure.
    bool writeFile(const QString& path) const;

private:
    struct Line {
        QString text;  // the line as read, or as written for a set value
        QString key;   // empty for lines that carry no key
        QString value; // trimmed, unquoted
    };
    struct Section {
        QString name; // empty for the lines before the first section
        bool hasHeader = false;
        std::vector<Line> lines;
    };

    const Section* findSection(QStringView name) const;
    Section* findSection(QStringView name);

    std::vector<Section> sections_;
};

} // namespace quarvel
