// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/recent_places.h"

namespace quarvel {

namespace {

// A value the session file can hold and give back unchanged: one line, and
// quoted so that blanks at its ends survive the trimming of the reader.
bool storable(const QString& text)
{
    // For example, an empty text, a text with a line break, or one longer than 4096 characters is
    // refused.
    return !text.isEmpty() && text.size() <= RecentPlaces::MaxPathLength &&
           !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
           !text.contains(QChar(0));
}

QString quoted(const QString& text)
{
    // An unstorable value becomes an empty string, so writing it clears the key.
    return storable(text) ? QLatin1Char('"') + text + QLatin1Char('"') : QString();
}

QString readText(const IniDocument& ini, const QString& key)
{
    const QString value = ini.value(RecentPlaces::Section, key).value_or(QString());
    return storable(value) ? value : QString();
}

QString fileKey(int i)
{
    // The keys count from 1: index 0 is "File1".
    return QStringLiteral("File%1").arg(i + 1);
}

} // namespace

void RecentPlaces::addFile(const QString& path)
{
    // A path the session file could not give back is never listed.
    if (!storable(path))
        return;
    // Removing first and then prepending keeps the list free of repeats. With eight entries, a new
    // name pushes out the oldest one.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > MaxFiles)
        files.removeLast();
}

void RecentPlaces::removeFile(const QString& path)
{
    files.removeAll(path);
}

RecentPlaces RecentPlaces::read(const IniDocument& ini)
{
    RecentPlaces places;
    // Empty and repeated entries are skipped, so a hand-edited file still yields a list that keeps
    // the rules of `files`.
    for (int i = 0; i < MaxFiles; ++i) {
        const QString path = readText(ini, fileKey(i));
        if (!path.isEmpty() && !places.files.contains(path))
            places.files << path;
    }
    places.spectraFolder = readText(ini, QStringLiteral("SpectraFolder"));
    places.picturesFolder = readText(ini, QStringLiteral("PicturesFolder"));
    places.pictureFilter = readText(ini, QStringLiteral("PictureFormat"));
    return places;
}

void RecentPlaces::write(IniDocument& ini) const
{
    // All MaxFiles keys are written, with empty values past the end of the list, so entries left
    // over from a longer earlier list are cleared.
    for (int i = 0; i < MaxFiles; ++i)
        ini.setValue(Section, fileKey(i), quoted(files.value(i)));
    ini.setValue(Section, QStringLiteral("SpectraFolder"), quoted(spectraFolder));
    ini.setValue(Section, QStringLiteral("PicturesFolder"), quoted(picturesFolder));
    ini.setValue(Section, QStringLiteral("PictureFormat"), quoted(pictureFilter));
}

} // namespace quarvel
