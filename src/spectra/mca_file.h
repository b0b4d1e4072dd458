// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <vector>

// Spectrum files: the current "mc2" layout (read and written), the older "mca"
// layout and two-column text (read only). Readers are pure: they take the whole
// file and give either a complete document or an error, so nothing of a broken
// file reaches the curve store. Applying a document to the store (merging,
// unique titles, counters, representation switches) is the caller's work.
namespace quarvel {

struct Settings;

enum class SpectrumLayout { Mc2, Mca, Ascii, Spe };

// Bounds that keep a hostile file from making the reader allocate or loop at
// will. The channel bounds apply to every layout; the older layout's count is
// capped at OlderLayoutMaxChannels before it is checked. A file is read whole
// up to MaxFileBytes, with no limit on a single line, and nothing larger is
// written, so that every file the program writes opens again.
inline constexpr int MinFileChannels = 2;
inline constexpr int MaxFileChannels = 65536;
inline constexpr int OlderLayoutMaxChannels = 4096;
inline constexpr qint64 MaxFileBytes = qint64(256) << 20;

struct CalibrationPoints {
    double n1 = 1.0;
    double n2 = 1024.0;
    double E1 = 0.0;
    double E2 = 64.0;
};

// Lines 4 to 6 and 8 of the current layout, named after the settings keys.
struct FileSettings {
    bool DirectStart = true;
    bool EfficiencyCorr = false;
    int TFull_Default = 300;
    bool Auto = false;
    int Period_Auto = 600;
    int N_auto = 1;

    bool Grid = false;
    bool Stairs = false;
    int RedrawInterval = 1;

    int MaxFitT = 5;
    bool ShowPreview = false;
    int PreviewInterval = 10;
    bool ShowGauss = true;
    bool SaveGauss = false;

    bool NoiseCalibrated = false;
    double Sigma = 0.25;
    double Fano = 0.113;

    bool operator==(const FileSettings&) const = default;
};

FileSettings fileSettingsOf(const Settings& settings);
void applyFileSettings(const FileSettings& file, Settings& settings);

// Axis ranges in the units of the file's representation.
struct FileAxes {
    double xmin = 0.0;
    double xmax = 64.0;
    double ymin = 0.0;
    double ymax = 1000.0;
    bool log = false;
};

// What only the older layout carries, as the file has it.
struct OlderLayoutFields {
    int representationFlag = 0; // energy representation exactly when 1
    int responseFlag = 0;       // "Correct spectra for detector response curve" exactly when 1
    int channelFactor = 0;      // F of the channel count trunc(F * x)
};

struct SpectrumCurveRecord {
    QString title;
    QString comment;
    // Slots 2 to 8 (TElapsed, TFull, ColorIdx, LineIdx, WidthIdx, SymbolIdx,
    // SizeIdx) as the file has them; slot n is slotTexts[n - 2]. Slots 4 to 8 are
    // whole numbers whenever hasDisplaySlots is true.
    std::array<QString, 7> slotTexts;
    bool hasDisplaySlots = false;
    // Two-column text names no curve: the store titles it as a new measured
    // curve ("N" and the next free number).
    bool titledByStore = false;
    // The times stay whatever the title: the current layout keeps every
    // curve's times as written, and an SPE file holds a measured spectrum.
    bool keepsTimes = false;
    // The file holds one measured spectrum (SPE): an ordinary curve whatever
    // its title, never a fit component.
    bool measuredSpectrum = false;
    std::vector<double> counts; // one per channel, point index = channel number - 1
    // Counts that the store lends for one save instead of a copy in `counts`;
    // they stay valid only while the store does not change.
    std::span<const double> lentCounts;

    // What a writer writes: the lent counts when there are any, else `counts`.
    std::span<const double> countsToWrite() const
    {
        return lentCounts.data() ? lentCounts : std::span<const double>(counts);
    }
    QString slot(int n) const { return slotTexts.at(static_cast<std::size_t>(n - 2)); }
    // The letter the curve is created with: the title's first character; "x"
    // for a title with a colon (element curves), for an empty title and for a
    // title beginning with "G" or "E" that is not a fit component's ("Gauss"
    // and a number), so that a title from elsewhere never makes a curve
    // temporary; "N" for a curve the store titles.
    QChar kind() const;
    // The text the store keeps in slot 2 or 3: measured curves (title
    // beginning with "N") and curves of a layout that keeps times keep them;
    // every other curve reads back "0".
    QString storedTime(int n) const;
    // Slots 4 to 8 as the index the properties dialog applies; nullopt when
    // the layout carries none.
    std::optional<int> displayIndex(int n) const;
};

struct SpectrumDocument {
    SpectrumLayout layout = SpectrumLayout::Mc2;
    int channels = 0;
    // The representation the finishing steps switch to.
    bool calAsE = false;
    std::optional<CalibrationPoints> calibration; // mc2 and mca
    std::optional<FileSettings> settings;         // mc2 only
    std::optional<FileAxes> axes;                 // mc2 (line 7) and ASCII; mca keeps the current
    std::optional<OlderLayoutFields> older;       // mca only
    std::vector<SpectrumCurveRecord> curves;
    // What the reader changed to take the file (a curved calibration made
    // straight), to be shown after the file is open.
    QStringList warnings;
};

struct ReadError {
    enum class Kind {
        CannotOpen, // the platform's input/output error text is the detail
        Corrupted,  // shown as "Corrupted File!" with the detail
    };
    Kind kind = Kind::Corrupted;
    QString detail;
};

struct ReadOptions {
    // Places left in the curve table; a file announcing more curves is refused.
    int freePlaces = 101;
    // Two-column text announces no channel count: it fills this many channels.
    int asciiChannels = 1024;
};

struct SpectrumReadResult {
    std::optional<SpectrumDocument> document;
    ReadError error;
    bool ok() const { return document.has_value(); }
};

// The layout Open dispatches on: the first three characters of the file, or
// a first line beginning with "$" for IAEA SPE (spectra/spe_file.h).
SpectrumLayout layoutOf(QByteArrayView bytes);

SpectrumReadResult readSpectrum(QByteArrayView bytes, const ReadOptions& options = {});
SpectrumReadResult readMc2(QByteArrayView bytes, const ReadOptions& options = {});
SpectrumReadResult readOlderMca(QByteArrayView bytes, const ReadOptions& options = {});
SpectrumReadResult readAsciiColumns(QByteArrayView bytes, const ReadOptions& options = {});

// The current layout, UTF-8, lines ending CR LF. Missing sections are written
// with their defaults; counts beyond a curve's data are written as 0.
QByteArray writeMc2(const SpectrumDocument& document);

// Reads a file whole, refusing one above MaxFileBytes before reading it.
// The read error of a file with more curves than the table has free places.
QString tooManyCurvesText(int curves, int freePlaces);

SpectrumReadResult loadSpectrumFile(const QString& path, const ReadOptions& options = {});
// Writes the file whole or not at all; returns the platform's error text, or
// an empty text on success. A file above MaxFileBytes is refused unwritten.
QString saveSpectrumFile(const QString& path, const SpectrumDocument& document);
QString tooLargeToWriteMessage();

} // namespace quarvel
