// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/mca_file.h"

#include "spectra/mca_text.h"
#include "values/settings.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace quarvel {

namespace {

using mcatext::MaxNumberChars;

// Writes through a small buffer into a sink, so that a whole table never
// needs a second copy of itself in memory on its way to the disk.
class LineWriter {
public:
    using Sink = std::function<bool(const char*, qsizetype)>;

    // The buffer is sized once to BufferBytes; used_ counts the bytes filled so far.
    explicit LineWriter(Sink sink) : sink_(std::move(sink)) { buffer_.resize(BufferBytes); }

    // Room for `n` more bytes at the returned place; hand the end of what was
    // written to advance().
    char* room(qsizetype n)
    {
        // Flushing first when fewer than n bytes are free keeps every write inside the buffer for
        // n up to BufferBytes; callers ask for at most a number's width.
        if (BufferBytes - used_ < n)
            flush();
        return buffer_.data() + used_;
    }
    // The writer must have stayed within the room it was given; used_ becomes the distance from
    // the buffer's start.
    void advance(const char* end) { used_ = end - buffer_.data(); }

    LineWriter& text(const QByteArray& bytes)
    {
        // A block larger than half the buffer, for example 40 KiB, goes straight to the sink after
        // what is pending, so the order of bytes is kept without copying the block.
        if (bytes.size() > BufferBytes / 2) {
            flush();
            put(bytes.constData(), bytes.size());
        } else {
            char* p = room(bytes.size());
            std::memcpy(p, bytes.constData(), std::size_t(bytes.size()));
            advance(p + bytes.size());
        }
        return *this;
    }
    LineWriter& raw(const char* s)
    {
        const auto n = qsizetype(std::strlen(s));
        char* p = room(n);
        std::memcpy(p, s, std::size_t(n));
        advance(p + n);
        return *this;
    }
    LineWriter& tab() { return raw("\t"); }
    LineWriter& integer(long long v)
    {
        advance(mcatext::writeInt(room(MaxNumberChars), v));
        return *this;
    }
    LineWriter& flag(bool on) { return raw(on ? "1" : "0"); }
    LineWriter& real23(double v)
    {
        advance(mcatext::writeReal23(room(MaxNumberChars), v));
        return *this;
    }
    LineWriter& end() { return raw("\r\n"); }

    // False once the sink refused bytes; nothing more reaches it then.
    bool finish()
    {
        // Pending bytes are sent before the result is given, so a refusal on the last block is
        // reported too.
        flush();
        return ok_;
    }

private:
    // 64 KiB, that is 65536 bytes.
    static constexpr qsizetype BufferBytes = qsizetype(64) << 10;

    void flush()
    {
        put(buffer_.data(), used_);
        used_ = 0;
    }
    void put(const char* data, qsizetype n)
    {
        // After the first refusal the sink is never called again, and an empty flush never calls
        // it.
        if (ok_ && n > 0)
            ok_ = sink_(data, n);
    }

    Sink sink_;
    std::vector<char> buffer_;
    qsizetype used_ = 0;
    bool ok_ = true;
};

// A field must not end its line early, nor add fields to a tab-separated line.
QByteArray oneLine(const QString& text, bool tabsToo)
{
    // Replacing single bytes is enough because CR, LF and tab never occur inside a multi-byte
    // UTF-8 sequence.
    QByteArray bytes = text.toUtf8();
    for (char& c : bytes)
        if (c == '\r' || c == '\n' || (tabsToo && c == '\t'))
            c = ' ';
    return bytes;
}

// The titles the fit gives its components; the element and detector curves
// (kind E) are ordinary curves once made, so no file holds an E component.
bool isFitComponentTitle(const QString& title)
{
    static const QString prefix = QStringLiteral("Gauss");
    // "Gauss" alone is too short and gives false; "Gauss12" gives true and "Gauss1a" false.
    if (title.size() <= prefix.size() || !title.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < title.size(); ++i)
        if (title[i] < QLatin1Char('0') || title[i] > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QChar SpectrumCurveRecord::kind() const
{
    // The checks run in order, so a store-titled curve is "N" even with an empty title.
    if (titledByStore)
        return QLatin1Char('N');
    // The colon test comes before the first letter, so "G:..." and "E:..." give "x".
    if (title.isEmpty() || title.contains(QLatin1Char(':')))
        return QLatin1Char('x');
    const QChar first = title.front();
    // An "E" title never passes isFitComponentTitle, which needs "Gauss", so it always gives "x";
    // "Gauss3" gives "G" unless the file is a measured spectrum.
    if (first == QLatin1Char('G') || first == QLatin1Char('E'))
        return !measuredSpectrum && isFitComponentTitle(title) ? QLatin1Char('G')
                                                               : QLatin1Char('x');
    return first;
}

QString SpectrumCurveRecord::storedTime(int n) const
{
    // Any one of the three conditions keeps the slot text; otherwise the time reads "0".
    if (!title.startsWith(QLatin1Char('N')) && !titledByStore && !keepsTimes)
        return QStringLiteral("0");
    return slot(n);
}

std::optional<int> SpectrumCurveRecord::displayIndex(int n) const
{
    if (!hasDisplaySlots)
        return std::nullopt;
    bool ok = false;
    // A text that is not a whole number, such as "" or "3.5", gives nullopt.
    const int v = slot(n).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

FileSettings fileSettingsOf(const Settings& s)
{
    // Field by field; this and applyFileSettings must both follow every change to FileSettings.
    return {
        .DirectStart = s.DirectStart,
        .EfficiencyCorr = s.EfficiencyCorr,
        .TFull_Default = s.TFull_Default,
        .Auto = s.Auto,
        .Period_Auto = s.Period_Auto,
        .N_auto = s.N_auto,
        .Grid = s.Grid,
        .Stairs = s.Stairs,
        .RedrawInterval = s.RedrawInterval,
        .MaxFitT = s.MaxFitT,
        .ShowPreview = s.ShowPreview,
        .PreviewInterval = s.PreviewInterval,
        .ShowGauss = s.ShowGauss,
        .SaveGauss = s.SaveGauss,
        .NoiseCalibrated = s.NoiseCalibrated,
        .Sigma = s.Sigma,
        .Fano = s.Fano,
    };
}

void applyFileSettings(const FileSettings& f, Settings& s)
{
    s.DirectStart = f.DirectStart;
    s.EfficiencyCorr = f.EfficiencyCorr;
    s.TFull_Default = f.TFull_Default;
    s.Auto = f.Auto;
    s.Period_Auto = f.Period_Auto;
    s.N_auto = f.N_auto;
    s.Grid = f.Grid;
    s.Stairs = f.Stairs;
    s.RedrawInterval = f.RedrawInterval;
    s.MaxFitT = f.MaxFitT;
    s.ShowPreview = f.ShowPreview;
    s.PreviewInterval = f.PreviewInterval;
    s.ShowGauss = f.ShowGauss;
    s.SaveGauss = f.SaveGauss;
    s.NoiseCalibrated = f.NoiseCalibrated;
    s.Sigma = f.Sigma;
    s.Fano = f.Fano;
}

namespace {

bool writeMc2To(const SpectrumDocument& d, LineWriter::Sink sink)
{
    // A section the document lacks is written with its defaults, as the header promises.
    const CalibrationPoints cal = d.calibration.value_or(CalibrationPoints{});
    const FileSettings s = d.settings.value_or(FileSettings{});
    const FileAxes axes = d.axes.value_or(FileAxes{});
    // A negative channel count is written as 0 and then no data lines follow.
    const int channels = std::max(d.channels, 0);

    LineWriter w(std::move(sink));
    w.raw("mc2").end();
    w.integer(channels).tab().integer(qsizetype(d.curves.size())).end();
    // The calibration flag is followed by n1 with no tab between them.
    w.flag(d.calAsE).real23(cal.n1).tab().real23(cal.n2).tab().real23(cal.E1).tab();
    w.real23(cal.E2).end();
    w.flag(s.DirectStart).tab().flag(s.EfficiencyCorr).tab().integer(s.TFull_Default).tab();
    w.flag(s.Auto).tab().integer(s.Period_Auto).tab().integer(s.N_auto).end();
    w.flag(s.Grid).tab().flag(s.Stairs).tab().integer(s.RedrawInterval).end();
    w.integer(s.MaxFitT).tab().flag(s.ShowPreview).tab().integer(s.PreviewInterval).tab();
    w.flag(s.ShowGauss).tab().flag(s.SaveGauss).end();
    w.real23(axes.xmin).tab().real23(axes.xmax).tab().real23(axes.ymin).tab();
    w.real23(axes.ymax).tab().flag(axes.log).end();
    w.flag(s.NoiseCalibrated).tab().real23(s.Sigma).tab().real23(s.Fano).end();
    // Each curve takes three lines: its title, its comment (an empty comment is written as the
    // title followed by "; ") and its seven slots separated by tabs.
    for (const SpectrumCurveRecord& curve : d.curves) {
        const QByteArray title = oneLine(curve.title, false);
        w.text(title).end();
        if (curve.comment.isEmpty())
            w.text(title).raw("; ").end();
        else
            w.text(oneLine(curve.comment, false)).end();
        for (std::size_t i = 0; i < curve.slotTexts.size(); ++i) {
            if (i > 0)
                w.tab();
            // Tabs inside a slot are replaced, so the line always holds exactly as many fields as
            // there are slots.
            w.text(oneLine(curve.slotTexts[i], true));
        }
        w.end();
    }

    // Data lines: the channel number, then a tab and a count per curve.
    // A line takes one count of every curve, so the counts are read across
    // all the curves' arrays at once: each array's next stretch is fetched
    // ahead while the current line is written.
    constexpr qsizetype CountRoom = 1 + qsizetype(mcatext::MaxCountChars);
    // With doubles, 16 ahead is 128 bytes further into each array.
    constexpr int Ahead = 16;
    struct Column {
        const double* counts;
        int size;
    };
    std::vector<Column> columns;
    columns.reserve(d.curves.size());
    for (const SpectrumCurveRecord& curve : d.curves) {
        const std::span<const double> counts = curve.countsToWrite();
        // Counts past the channel count are not written; a shorter array is padded with 0 on the
        // data lines.
        columns.push_back(
            {counts.data(), int(std::min<std::size_t>(counts.size(), std::size_t(channels)))});
    }
    for (int k = 0; k < channels; ++k) {
        // Channel numbers in the file start at 1; point k is channel k + 1.
        w.advance(mcatext::writeInt(w.room(MaxNumberChars), k + 1));
        for (const Column& column : columns) {
            // The prefetch is only issued for an address inside the array.
            if (k + Ahead < column.size)
                __builtin_prefetch(column.counts + k + Ahead);
            // Room for the tab and the longest count, asked for together so the tab and the count
            // land in one stretch.
            char* p = w.room(CountRoom);
            *p++ = '\t';
            w.advance(mcatext::writeCount(p, k < column.size ? column.counts[k] : 0.0));
        }
        w.end();
    }
    return w.finish();
}

} // namespace

// The sink always accepts, so the writer's result is always true here.
QByteArray writeMc2(const SpectrumDocument& d)
{
    QByteArray out;
    writeMc2To(d, [&out](const char* data, qsizetype n) {
        out.append(data, n);
        return true;
    });
    return out;
}

namespace {

std::optional<QByteArray> readWholeFile(QFile& file, qint64 limit, QString& error)
{
    // Room for what the file says it holds and one byte more, which shows the
    // end or a file that grew; a device that tells no size is read in steps.
    constexpr qint64 Step = qint64(64) << 10;
    // A device that reports no size gives 0 here and is read in steps; a size above the limit is
    // clamped to limit.
    const qint64 announced = std::clamp(file.size(), qint64(0), limit);
    QByteArray bytes;
    bytes.resize(qsizetype(announced + 1));
    qsizetype have = 0;
    for (;;) {
        // When the buffer is full, the size at least doubles (by at least Step) but never beyond
        // limit + 1. For example, an announced size of 0 gives 1 byte, then 1 + 65536 once that
        // byte is read.
        if (have == bytes.size()) {
            if (have > limit)
                break;
            bytes.resize(
                qsizetype(std::min(limit + 1, qint64(have) + std::max(Step, qint64(have)))));
        }
        const qint64 n = file.read(bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            error = file.errorString();
            return std::nullopt;
        }
        // A read of 0 bytes ends the file.
        if (n == 0)
            break;
        have += qsizetype(n);
    }
    // Holding limit + 1 bytes is the sign that the file is over the limit, either announced so or
    // grown while being read.
    if (have > limit) {
        error = QStringLiteral("The file is larger than %1 MB.").arg(limit >> 20);
        return std::nullopt;
    }
    bytes.truncate(have);
    return bytes;
}

} // namespace

SpectrumReadResult loadSpectrumFile(const QString& path, const ReadOptions& options)
{
    SpectrumReadResult result;
    QFile file(path);
    // Unbuffered makes reads go straight into the caller's buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = {ReadError::Kind::CannotOpen, file.errorString()};
        return result;
    }
    // The announced size is checked before any reading; readWholeFile checks again in case the
    // file grows.
    if (file.size() > MaxFileBytes) {
        result.error = {ReadError::Kind::Corrupted,
                        QStringLiteral("The file is larger than %1 MB.").arg(MaxFileBytes >> 20)};
        return result;
    }
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(file, MaxFileBytes, error);
    if (!bytes) {
        result.error = {ReadError::Kind::Corrupted, error};
        return result;
    }
    return readSpectrum(*bytes, options);
}

QString saveSpectrumFile(const QString& path, const SpectrumDocument& document)
{
    // QSaveFile writes to a temporary file and only replaces path on commit, so a failed save
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    qint64 written = 0;
    bool tooLarge = false;
    const bool ok = writeMc2To(document, [&](const char* data, qsizetype n) {
        // written counts every byte offered, including the chunk that crosses the limit.
        written += n;
        // A file the reader would refuse is not written at all.
        if (written > MaxFileBytes) {
            tooLarge = true;
            return false;
        }
        return file.write(data, n) == n;
    });
    if (tooLarge) {
        // Discards the temporary file; commit is never reached.
        file.cancelWriting();
        return tooLargeToWriteMessage();
    }
    // A refused write or a failed commit both report the file's error text; success returns an
    // empty text.
    if (!ok || !file.commit())
        return file.errorString();
    return {};
}

QString tooLargeToWriteMessage()
{
    // MaxFileBytes shifted right by 20 gives the limit in MB, 256.
    return QStringLiteral("The file would be larger than %1 MB, more than Quarvel reads; "
                          "nothing was written.")
        .arg(MaxFileBytes >> 20);
}

} // namespace quarvel
