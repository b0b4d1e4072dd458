// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The three readers of Open. Each one reads like the Pascal text-file reads the
// layouts were made for: a number is the next run of characters with codes of
// 33 and above, wherever the line ends fall; the end of the file reads as 0;
// a text field is the rest of the current line.
#include "spectra/mca_file.h"
#include "spectra/mca_text.h"
#include "spectra/spe_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarvel {

namespace {

using mcatext::parseInt;
using mcatext::parseReal;

// Both Reader and layoutOf skip the byte-order mark, so a file saved with it is detected and read
// the same as one without.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Only '0' to '9' pass: the unsigned wrap turns any character below '0' into a large value.
bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}
// How many characters of a bad token an error message quotes before it appends "...".
constexpr qsizetype ShownTokenChars = 40;

// A cursor over the file's bytes that reads numbers and line fields in file order, each read
// moving p_ forward. The first failure is kept in error_ while later reads go on, so a caller may
// check failed() once after a group of reads.
class Reader {
public:
    // begin_ stays on the very first byte even when the mark is skipped, so the size bound and
    // line numbers count the whole file.
    explicit Reader(QByteArrayView bytes)
        : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size())
    {
        if (std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)).starts_with(Utf8Bom))
            p_ += Utf8Bom.size();
    }

    // Bounds and encoding, checked over the whole file before anything is read.
    // No line has a limit of its own: a title or comment of any length that
    // the writer wrote reads back, and the file's bound holds them all.
    bool checkFile()
    {
        // The byte bound is shifted right by 20 to state it in megabytes.
        if (end_ - begin_ > MaxFileBytes)
            return fail(QStringLiteral("The file is larger than %1 MB.").arg(MaxFileBytes >> 20));
        // One invalid sequence anywhere makes utf8_ false, and then every text field of the file
        // decodes as Windows-1253.
        utf8_ = mcatext::isValidUtf8(QByteArrayView(begin_, end_ - begin_));
        return true;
    }

    bool failed() const { return failed_; }
    const QString& error() const { return error_; }

    // Only the first failure is kept, so the message names where reading first went wrong. It
    // returns false so a check can end with return r.fail(...).
    bool fail(const QString& detail)
    {
        if (!failed_) {
            failed_ = true;
            error_ = detail;
        }
        return false;
    }

    bool atEnd() const { return p_ == end_; }

    // Skips every code below 33, line ends included, then takes the run of codes 33 and above. At
    // the end of the file it returns an empty view, which the number readers turn into 0.
    std::string_view token()
    {
        while (p_ < end_ && static_cast<unsigned char>(*p_) < 33)
            ++p_;
        const char* start = p_;
        while (p_ < end_ && static_cast<unsigned char>(*p_) >= 33)
            ++p_;
        return {start, static_cast<std::size_t>(p_ - start)};
    }

    // Moves just past the next '\n', or to the end when none is left. Called after a line's
    // values, so anything further on that line is ignored.
    void skipLine()
    {
        const auto* nl =
            static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
        p_ = nl ? nl + 1 : end_;
    }

    // Gives the bytes up to the line end without the '\n' and a '\r' before it, so both line
    // endings give the same field: "Title\r\n" gives "Title". The cursor ends at the start of the
    // next line.
    std::string_view restOfLine()
    {
        const char* start = p_;
        skipLine();
        const char* stop = p_;
        if (stop > start && stop[-1] == '\n')
            --stop;
        if (stop > start && stop[-1] == '\r')
            --stop;
        return {start, static_cast<std::size_t>(stop - start)};
    }

    double readReal()
    {
        // Whole counts of up to 15 digits, the bulk of every file, are read in
        // the pass that finds them; anything else goes the general way.
        const char* p = p_;
        while (p < end_ && static_cast<unsigned char>(*p) < 33)
            ++p;
        const char* const start = p;
        // At most 15 digits are summed, so whole stays exact in a double. The shortcut is taken
        // only when the digits end at a blank or the file's end: "1234\n" gives 1234 with p_ after
        // the 4. "12.5", "-3" or a 16-digit run stop on a non-blank and are re-read through
        // token().
        const char* const digitsEnd = start + std::min<std::ptrdiff_t>(end_ - start, 15);
        std::uint64_t whole = 0;
        for (; p < digitsEnd && isDigit(*p); ++p)
            whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
        // p > start needs at least one digit. With no digits the code falls through to token(),
        // which at the end of the file is empty and reads as 0.
        if (p > start && (p == end_ || static_cast<unsigned char>(*p) < 33)) {
            p_ = p;
            return static_cast<double>(whole);
        }
        const std::string_view t = token();
        if (t.empty())
            return 0.0;
        if (const auto v = parseReal(t.data(), t.data() + t.size()))
            return *v;
        notANumber(t, "a number");
        return 0.0;
    }

    int readInt()
    {
        // A missing number at the end of the file reads as 0. Text that is not an int records a
        // failure naming its line and also reads as 0.
        const std::string_view t = token();
        if (t.empty())
            return 0;
        if (const auto v = parseInt(t.data(), t.data() + t.size()))
            return *v;
        notANumber(t, "a whole number");
        return 0;
    }

    // A whole number kept as the text the file has; the end of the file gives "0".
    QString readIntText()
    {
        const std::string_view t = token();
        if (t.empty())
            return QStringLiteral("0");
        // A bad token still comes back as text after the failure is recorded; callers check
        // failed() and drop the result.
        if (!parseInt(t.data(), t.data() + t.size()))
            notANumber(t, "a whole number");
        return QString::fromLatin1(t.data(), qsizetype(t.size()));
    }

    // The representation flag is written as one character joined to the first
    // Real23 of its line, so a negative n1 follows it without a blank.
    void readFlagAndCalibration(int& flag, CalibrationPoints& cal)
    {
        // There are three cases. A plain int token is the flag. A token like "1-2.5" splits into
        // flag 1 and n1 = -2.5. Anything else fails. Only the joined case has already read n1, so
        // it reads the other three and returns early; the other cases read all four.
        const std::string_view t = token();
        if (t.empty()) {
            flag = 0;
        } else if (const auto v = parseInt(t.data(), t.data() + t.size())) {
            flag = *v;
        } else if (t.size() > 2 && (t[0] == '0' || t[0] == '1') && t[1] == '-') {
            flag = t[0] - '0';
            if (const auto n1 = parseReal(t.data() + 1, t.data() + t.size()))
                cal.n1 = *n1;
            else
                notANumber(t, "a flag and a number");
            cal.n2 = readReal();
            cal.E1 = readReal();
            cal.E2 = readReal();
            return;
        } else {
            notANumber(t, "a whole number");
        }
        cal.n1 = readReal();
        cal.n2 = readReal();
        cal.E1 = readReal();
        cal.E2 = readReal();
    }

    // Uses the one encoding that checkFile chose for the whole file.
    QString text(std::string_view bytes) const
    {
        const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
        return utf8_ ? mcatext::decodeUtf8Field(view) : mcatext::decodeCp1253(view);
    }

    // Counts each '\n' from the first byte up to at, so a line's number is one more than the line
    // ends before it. It rescans from the start on each call and is called only while building an
    // error message.
    int lineAt(const char* at) const
    {
        int line = 1;
        for (const char* p = begin_; p < at; ++p)
            line += *p == '\n';
        return line;
    }

    // With setPosition, a caller can look ahead and rewind to a pointer taken from position() or
    // token().
    const char* position() const { return p_; }
    void setPosition(const char* p) { p_ = p; }

private:
    // Quotes at most ShownTokenChars characters of the token, decoded like a text field, with the
    // line the token starts on. Once a failure is recorded it does nothing, so the first message
    // stays.
    void notANumber(std::string_view t, const char* what)
    {
        if (failed_)
            return;
        QString shown = text(t.substr(0, ShownTokenChars));
        if (qsizetype(t.size()) > ShownTokenChars)
            shown += QStringLiteral("...");
        fail(QStringLiteral("Line %1: \"%2\" is not %3.")
                 .arg(lineAt(t.data()))
                 .arg(shown, QString::fromLatin1(what)));
    }

    // begin_ is the first byte of the file, p_ the read cursor and end_ one past the last byte.
    // Every read keeps p_ between begin_ and end_.
    const char* begin_;
    const char* p_;
    const char* end_;
    // Set by checkFile; true until then.
    bool utf8_ = true;
    bool failed_ = false;
    QString error_;
};

// Every read error is reported as Corrupted with the reader's first message.
SpectrumReadResult failure(const Reader& r)
{
    SpectrumReadResult result;
    result.error = {ReadError::Kind::Corrupted, r.error()};
    return result;
}

SpectrumReadResult success(SpectrumDocument&& document)
{
    SpectrumReadResult result;
    result.document = std::move(document);
    return result;
}

// Takes a long long, so a value wider than int can still be range-checked.
bool checkChannels(Reader& r, long long channels)
{
    if (channels >= MinFileChannels && channels <= MaxFileChannels)
        return true;
    return r.fail(QStringLiteral("The channel count %1 lies outside %2 to %3.")
                      .arg(channels)
                      .arg(MinFileChannels)
                      .arg(MaxFileChannels));
}

// A negative count fails before the free-places check. tooManyCurvesText shows a negative free
// count as 0.
bool checkCurves(Reader& r, int curves, const ReadOptions& options)
{
    if (curves < 0)
        return r.fail(QStringLiteral("The number of curves %1 is negative.").arg(curves));
    if (curves > options.freePlaces)
        return r.fail(tooManyCurvesText(curves, options.freePlaces));
    return true;
}

// Any non-zero stored value reads as true, so 2 or -1 also turn a setting on.
bool toFlag(int value)
{
    return value != 0;
}

// Slots 2 to 8 of a curve block. A line of exactly seven tab-separated fields
// keeps every field as its text (the duration is whatever was typed); any other
// line is read as seven whole numbers, as the layout was first read.
void readSlotLine(Reader& r, SpectrumCurveRecord& curve)
{
    // start is kept so the fallback can rewind to the line start and an error can name the line.
    const char* start = r.position();
    const std::string_view line = r.restOfLine();
    std::array<std::string_view, 7> fields;
    std::size_t n = 0;
    std::size_t from = 0;
    // Splits on tabs and stops once an eighth field is seen, so n is 7 only for exactly six tabs.
    // Example: "a\tb\tc\td\te\tf\tg" gives n = 7, while a line with no tab gives n = 1 and takes
    // the fallback.
    for (std::size_t i = 0; i <= line.size() && n < fields.size() + 1; ++i) {
        if (i == line.size() || line[i] == '\t') {
            if (n < fields.size())
                fields[n] = line.substr(from, i - from);
            ++n;
            from = i + 1;
        }
    }
    if (n == fields.size()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view f = fields[i];
            // The first two fields are kept unchecked; fields three to seven must each parse as an
            // int.
            if (i >= 2 && !parseInt(f.data(), f.data() + f.size())) {
                r.fail(QStringLiteral("Line %1: \"%2\" is not a whole number.")
                           .arg(r.lineAt(start))
                           .arg(r.text(f.substr(0, ShownTokenChars))));
                return;
            }
            curve.slotTexts[i] = r.text(f);
        }
        return;
    }
    // In the fallback, seven tokens are read as whole numbers wherever they lie. Then the rest of
    // the line the last one ended on is skipped.
    r.setPosition(start);
    for (QString& slot : curve.slotTexts)
        slot = r.readIntText();
    r.skipLine();
}

} // namespace

QString tooManyCurvesText(int curves, int freePlaces)
{
    return QStringLiteral("The file holds %1 curves, but only %2 places are free.")
        .arg(curves)
        .arg(std::max(freePlaces, 0));
}

// Only the bytes after an optional byte-order mark are looked at. Anything not starting with
// "mc2", "mca" or "$" counts as ASCII columns, an empty file included.
SpectrumLayout layoutOf(QByteArrayView bytes)
{
    std::string_view head(bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (head.starts_with(Utf8Bom))
        head.remove_prefix(Utf8Bom.size());
    if (head.starts_with("mc2"))
        return SpectrumLayout::Mc2;
    if (head.starts_with("mca"))
        return SpectrumLayout::Mca;
    if (head.starts_with("$"))
        return SpectrumLayout::Spe;
    return SpectrumLayout::Ascii;
}

SpectrumReadResult readSpectrum(QByteArrayView bytes, const ReadOptions& options)
{
    switch (layoutOf(bytes)) {
    case SpectrumLayout::Mc2:
        return readMc2(bytes, options);
    case SpectrumLayout::Mca:
        return readOlderMca(bytes, options);
    case SpectrumLayout::Spe:
        return readSpe(bytes, options);
    case SpectrumLayout::Ascii:
        break;
    }
    return readAsciiColumns(bytes, options);
}

SpectrumReadResult readMc2(QByteArrayView bytes, const ReadOptions& options)
{
    Reader r(bytes);
    if (!r.checkFile())
        return failure(r);
    SpectrumDocument doc;
    doc.layout = SpectrumLayout::Mc2;

    // The first line is skipped unread.
    r.skipLine();
    // Both header values are range-checked before any array is sized from them.
    doc.channels = r.readInt();
    const int curveCount = r.readInt();
    r.skipLine();
    if (r.failed() || !checkChannels(r, doc.channels) || !checkCurves(r, curveCount, options))
        return failure(r);

    int flag = 0;
    CalibrationPoints cal;
    r.readFlagAndCalibration(flag, cal);
    r.skipLine();
    doc.calAsE = toFlag(flag);
    doc.calibration = cal;

    // Settings are read in fixed line groups, each closed by skipLine, which ignores any extra
    // values. A missing value takes the next line's first token instead, since token() crosses
    // line ends.
    FileSettings s;
    s.DirectStart = toFlag(r.readInt());
    s.EfficiencyCorr = toFlag(r.readInt());
    s.TFull_Default = r.readInt();
    s.Auto = toFlag(r.readInt());
    s.Period_Auto = r.readInt();
    s.N_auto = r.readInt();
    r.skipLine();
    s.Grid = toFlag(r.readInt());
    s.Stairs = toFlag(r.readInt());
    s.RedrawInterval = r.readInt();
    r.skipLine();
    s.MaxFitT = r.readInt();
    s.ShowPreview = toFlag(r.readInt());
    s.PreviewInterval = r.readInt();
    s.ShowGauss = toFlag(r.readInt());
    s.SaveGauss = toFlag(r.readInt());
    r.skipLine();
    FileAxes axes;
    axes.xmin = r.readReal();
    axes.xmax = r.readReal();
    axes.ymin = r.readReal();
    axes.ymax = r.readReal();
    axes.log = toFlag(r.readInt());
    r.skipLine();
    s.NoiseCalibrated = toFlag(r.readInt());
    s.Sigma = r.readReal();
    s.Fano = r.readReal();
    r.skipLine();
    // Checked only here: after a failure the remaining reads just return 0 and keep the first
    // message.
    if (r.failed())
        return failure(r);
    doc.settings = s;
    doc.axes = axes;

    // curveCount lies between 0 and freePlaces here.
    doc.curves.resize(static_cast<std::size_t>(curveCount));
    for (SpectrumCurveRecord& curve : doc.curves) {
        curve.title = r.text(r.restOfLine());
        curve.comment = r.text(r.restOfLine());
        readSlotLine(r, curve);
        curve.hasDisplaySlots = true;
        // What Save wrote comes back: a renamed measured curve or one opened
        // from SPE keeps its measured time and duration.
        curve.keepsTimes = true;
        if (r.failed())
            return failure(r);
    }

    std::vector<double*> columns;
    columns.reserve(doc.curves.size());
    // All count arrays are sized first and their data pointers collected. The vectors are not
    // resized afterwards, so the pointers stay valid through the loop below.
    for (SpectrumCurveRecord& curve : doc.curves) {
        curve.counts.assign(static_cast<std::size_t>(doc.channels), 0.0);
        columns.push_back(curve.counts.data());
    }
    // Each data line holds a channel number, read and discarded, then one count per curve in curve
    // order. Rows are placed by their order, not by that number. If the file ends early, the
    // remaining channels stay 0; lines past the channel count are not read.
    for (int k = 0; k < doc.channels && !r.atEnd(); ++k) {
        r.readReal();
        for (double* column : columns)
            column[k] = r.readReal();
        r.skipLine();
        if (r.failed())
            return failure(r);
    }
    return success(std::move(doc));
}

SpectrumReadResult readOlderMca(QByteArrayView bytes, const ReadOptions& options)
{
    Reader r(bytes);
    if (!r.checkFile())
        return failure(r);
    SpectrumDocument doc;
    doc.layout = SpectrumLayout::Mca;

    r.skipLine();
    const int curveCount = r.readInt();
    r.skipLine();
    if (r.failed() || !checkCurves(r, curveCount, options))
        return failure(r);
    OlderLayoutFields older;
    CalibrationPoints cal;
    r.readFlagAndCalibration(older.representationFlag, cal);
    r.skipLine();
    older.responseFlag = r.readInt();
    older.channelFactor = r.readInt();
    r.skipLine();
    if (r.failed())
        return failure(r);
    // Here only a flag of exactly 1 means energy calibration, whereas readMc2 takes any non-zero
    // flag.
    doc.calAsE = older.representationFlag == 1;
    doc.calibration = cal;
    doc.older = older;

    // The file announces no channel count: the last data line's channel number
    // times the factor gives it.
    const char* blocks = r.position();
    // Skips three lines per curve block, the same three lines the block loop below consumes.
    for (int i = 0; i < 3 * curveCount; ++i)
        r.skipLine();
    double lastX = 0.0;
    // Reads the first number of each data line, keeping the last one. token() skips blank lines,
    // so it is empty only when nothing but blanks remains. Rewinding to t.data() lets readReal
    // parse the token and report bad text with its line.
    while (!r.atEnd()) {
        const std::string_view t = r.token();
        if (t.empty())
            break;
        r.setPosition(t.data());
        lastX = r.readReal();
        r.skipLine();
        if (r.failed())
            return failure(r);
    }
    // Example: a factor of 2 and a last channel of 512 give 1024. The result is capped at
    // OlderLayoutMaxChannels. A factor of 0, or a file with no data lines, gives 0 and fails.
    const double scaled = std::trunc(double(older.channelFactor) * lastX);
    const double capped = std::min(scaled, double(OlderLayoutMaxChannels));
    if (!(capped >= MinFileChannels)) {
        r.fail(QStringLiteral("The channel count %1 (factor %2 times the last channel %3) "
                              "lies outside %4 to %5.")
                   .arg(scaled)
                   .arg(older.channelFactor)
                   .arg(lastX)
                   .arg(MinFileChannels)
                   .arg(OlderLayoutMaxChannels));
        return failure(r);
    }
    doc.channels = static_cast<int>(capped);
    // Back to the first curve block now that the channel count is known.
    r.setPosition(blocks);

    doc.curves.resize(static_cast<std::size_t>(curveCount));
    for (SpectrumCurveRecord& curve : doc.curves) {
        curve.title = r.text(r.restOfLine());
        curve.comment = r.text(r.restOfLine());
        curve.slotTexts[1] = r.readIntText(); // duration comes first here
        curve.slotTexts[0] = r.readIntText();
        r.skipLine();
        if (r.failed())
            return failure(r);
        // Zero-filled, so channels that no data line names stay 0.
        curve.counts.assign(static_cast<std::size_t>(doc.channels), 0.0);
    }

    while (!r.atEnd()) {
        const double x = r.readReal();
        // Channel numbers in the file start at 1, so x = 1 fills index 0. A row outside 1 to
        // channels still has every value read, which keeps the cursor in step, but the row is
        // dropped. When a channel appears twice, the later row wins.
        const double point = std::trunc(x) - 1.0;
        const bool inside = point >= 0.0 && point < doc.channels;
        for (SpectrumCurveRecord& curve : doc.curves) {
            const double v = r.readReal();
            if (inside)
                curve.counts[static_cast<std::size_t>(point)] = v;
        }
        r.skipLine();
        if (r.failed())
            return failure(r);
    }
    return success(std::move(doc));
}

SpectrumReadResult readAsciiColumns(QByteArrayView bytes, const ReadOptions& options)
{
    Reader r(bytes);
    // The file states no channel count, so the caller supplies it in options.
    if (!r.checkFile() || !checkChannels(r, options.asciiChannels))
        return failure(r);
    SpectrumDocument doc;
    doc.layout = SpectrumLayout::Ascii;
    doc.channels = options.asciiChannels;
    doc.calAsE = false;
    doc.axes = FileAxes{0.0, double(doc.channels), 0.0, 1000.0, false};

    SpectrumCurveRecord curve;
    curve.titledByStore = true;
    curve.comment = QStringLiteral("Import from an ASCII file.");
    curve.slotTexts[0] = QStringLiteral("0");
    curve.slotTexts[1] = QStringLiteral("0");
    curve.counts.assign(static_cast<std::size_t>(doc.channels), 0.0);
    std::size_t k = 0;
    // On each line the first number is discarded and the second becomes the count. The do-while
    // stores at least one row, so an empty file gives a single 0. Reading stops at the channel
    // count or the file's end.
    do {
        r.readReal();
        curve.counts[k++] = r.readReal();
        r.skipLine();
        if (r.failed())
            return failure(r);
    } while (!r.atEnd() && k < curve.counts.size());
    doc.curves.push_back(std::move(curve));
    return success(std::move(doc));
}

} // namespace quarvel
