// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/spe_file.h"

#include "base/number_format.h"
#include "spectra/curve_store.h"
#include "spectra/mca_text.h"
#include "spectra/measurement_notes.h"
#include "values/calibration.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace quarvel {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Eol = "\r\n";
// Times beyond this are no measurement; it keeps them whole numbers of a slot.
constexpr double MaxSeconds = 2147483647.0;
constexpr qsizetype ShownChars = 40;

// std::to_chars writes the shortest text that reads back to the same double. A non-finite value is
// written as 0, so the file never holds "inf" or "nan", which real() would refuse when reading.
void appendReal(QByteArray& out, double value)
{
    char buf[mcatext::MaxNumberChars];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(value) ? value : 0.0);
    out.append(buf, r.ptr - buf);
}

// Other programs expect whole counts; only counts weighted by the response
// correction carry a fraction, and those keep it in plain C notation.
void appendCount(QByteArray& out, double value)
{
    // A whole value below 1e15 fits a long long and goes out as an integer, so 1e10 is written as
    // "10000000000" and not "1e+10". A fraction, or anything larger or non-finite, falls back to
    // appendReal.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        out.append(buf, r.ptr - buf);
    } else {
        appendReal(out, value);
    }
}

// Every line ends in CR LF; the reader accepts this as well as bare LF.
void appendLine(QByteArray& out, std::string_view text)
{
    out.append(text.data(), qsizetype(text.size()));
    out.append(Eol.data(), qsizetype(Eol.size()));
}

// A text on one line that cannot be taken for a section heading.
QByteArray oneLine(const QString& text)
{
    // Line breaks become blanks so the text stays on its one line. A leading '$' gets a blank
    // before it, because headingName only takes a line as a heading when its very first byte is
    // '$'.
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (t.startsWith(QLatin1Char('$')))
        t.prepend(QLatin1Char(' '));
    return t.toUtf8();
}

// Splits on every byte below 33, so blanks, tabs and control bytes all separate, and runs of them
// yield no empty tokens: "  0 1023\t" gives "0" and "1023". The views point into `line`, which
// must outlive them.
std::vector<std::string_view> tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && static_cast<unsigned char>(line[i]) < 33)
            ++i;
        const std::size_t start = i;
        while (i < line.size() && static_cast<unsigned char>(line[i]) >= 33)
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Non-finite results are refused, so a token that parses to infinity or NaN counts as "not a
// number", just like text.
std::optional<double> real(std::string_view token)
{
    const std::optional<double> v = mcatext::parseReal(token.data(), token.data() + token.size());
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// An empty line counts as blank.
bool blank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 33; });
}

// The sections of the format. Only their headings start a section inside the
// remarks, where another program's line may well begin with "$".
constexpr std::string_view KnownSections[] = {
    "SPEC_ID", "SPEC_REM", "DATE_MEA", "MEAS_TIM", "DATA",      "ROI",
    "PRESETS", "ENER_FIT", "MCA_CAL",  "SHAPE_CAL", "SPEC_INTEG", "ENER_DATA",
};

bool nameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The name of a heading line "$NAME:" in capitals, or empty for any other line.
std::string headingName(std::string_view line)
{
    // For example "$data:" gives "DATA". "$DATA: 5" gives empty because text follows the colon.
    // "$:" gives empty because `colon < 2` means an empty name. Only the first colon counts.
    if (!line.starts_with('$'))
        return {};
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon < 2 || !blank(line.substr(colon + 1)))
        return {};
    const std::string_view name = line.substr(1, colon - 1);
    if (!std::all_of(name.begin(), name.end(), nameChar))
        return {};
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

bool knownSection(std::string_view name)
{
    return std::find(std::begin(KnownSections), std::end(KnownSections), name) !=
           std::end(KnownSections);
}

// Energy of channel j from the coefficients of $MCA_CAL: (constant first).
double polynomialAt(const std::vector<double>& coefficients, double j)
{
    // Horner's scheme from the highest coefficient down. For {1, 2, 3} at j = 2 it runs 3, then
    // 3·2+2 = 8, then 8·2+1 = 17, which is 1 + 2·2 + 3·4.
    double e = 0.0;
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c)
        e = e * j + *c;
    return e;
}

// The largest absolute gap between polynomial and line over every channel from first to last.
// nullopt as soon as one gap is not finite, for example when a high-degree polynomial overflows;
// parseSpe then keeps the $ENER_FIT: line.
std::optional<double> largestDifference(const std::vector<double>& coefficients, int first,
                                        int last, SpeCalibration line)
{
    double largest = 0.0;
    for (int j = first; j <= last; ++j) {
        const double d = std::fabs(polynomialAt(coefficients, j) - (line.offset + line.slope * j));
        if (!std::isfinite(d))
            return std::nullopt;
        largest = std::max(largest, d);
    }
    return largest;
}

// The straight line whose largest difference from the polynomial over the
// channels first to last is smallest. That difference, as a function of the
// slope, is convex, so a ternary search over the slopes of the polynomial's
// chords finds it; the line then runs midway between the extremes.
SpeCalibration closestLine(const std::vector<double>& coefficients, int first, int last)
{
    // Two coefficients already are a line, and a single channel fits any line. `coefficients`
    // holds at least two values here, since the parser clears mcaCal below that.
    if (coefficients.size() == 2 || first >= last)
        return {coefficients[0], coefficients[1]};
    // The energy of each channel is computed once, because spread evaluates all of them on each of
    // up to 200 calls.
    std::vector<double> e(std::size_t(last - first + 1));
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = polynomialAt(coefficients, first + double(i));
    // Subtracting slope·x leaves residuals whose range, hi − lo, is twice the largest gap of the
    // best line with that slope. Putting the offset at their middle halves the gap to (hi − lo)/2.
    auto spread = [&](double slope, double* middle) {
        double lo = e[0] - slope * first;
        double hi = lo;
        for (std::size_t i = 1; i < e.size(); ++i) {
            const double r = e[i] - slope * (first + double(i));
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        if (middle)
            *middle = (lo + hi) / 2.0;
        return hi - lo;
    };
    // The best slope lies between the smallest and largest slope of adjacent chords. For energies
    // {0, 1, 4} these are 1 and 3, so the search runs over [1, 3].
    double lo = e[1] - e[0];
    double hi = lo;
    for (std::size_t i = 2; i < e.size(); ++i) {
        lo = std::min(lo, e[i] - e[i - 1]);
        hi = std::max(hi, e[i] - e[i - 1]);
    }
    // Each step keeps two thirds of the interval: after 100 steps it is
    // below the resolution of a double.
    constexpr int Steps = 100;
    // The loop also stops as soon as the interval has collapsed to one value.
    for (int step = 0; step < Steps && lo < hi; ++step) {
        const double a = lo + (hi - lo) / 3.0;
        const double b = hi - (hi - lo) / 3.0;
        // The third with the larger spread cannot hold the minimum of a convex function; on a tie
        // the upper third is dropped.
        if (spread(a, nullptr) <= spread(b, nullptr))
            hi = b;
        else
            lo = a;
    }
    // Worked case with first = 0 and energies {0, 1, 4}: slope 2 leaves residuals 0, −1, 0, so the
    // middle is −0.5. The line −0.5 + 2x gives −0.5, 1.5, 3.5, missing each energy by 0.5.
    SpeCalibration line{0.0, (lo + hi) / 2.0};
    spread(line.slope, &line.offset);
    return line;
}

// Called only with a difference above zero, so log10 is defined.
QString curvedCalibrationWarning(int first, int last, double difference)
{
    // Three significant digits, however small the difference.
    const int magnitude = static_cast<int>(std::floor(std::log10(difference)));
    // For 0.0123 the magnitude is −2, giving 4 decimals, "0.0123". For 250 it is 2, giving 0
    // decimals. The clamp keeps the count between 0 and 12.
    const int decimals = std::clamp(2 - magnitude, 0, 12);
    return QStringLiteral("The energy calibration of $MCA_CAL: is not a straight line. Quarvel "
                          "uses the straight line closest to it over channels %1 to %2, which "
                          "differs from it by up to %3 keV.")
        .arg(first)
        .arg(last)
        .arg(formatFixed(difference, decimals, 3));
}

std::optional<QDateTime> parseDate(const QString& text)
{
    // Month first, then day, then a four-digit year, then hours and minutes with optional seconds.
    // A missing seconds group captures nothing, and toInt of that is 0.
    static const QRegularExpression form(QStringLiteral(
        "^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Out-of-range parts, such as month 13 or minute 75, make QDate or QTime invalid, and the date
    // is dropped rather than the file refused.
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

// Keeps the state between lines. `section` is the current heading, and sectionLine counts only the
// non-blank lines below it, so the first content line of every section has index 0.
struct Parser {
    SpeSpectrum spe;
    QString error;
    bool utf8 = true;
    bool hasData = false;
    std::optional<long long> declaredLast;
    QString section;
    int sectionLine = 0; // lines of the current section seen so far
    int calCoefficients = 0;
    std::optional<SpeCalibration> enerFit;
    std::vector<double> mcaCal; // constant term first
    // The remark lines joined by blanks as the file has them, decoded once at
    // the end: a list of short texts would cost many times the file's size.
    QByteArray remarks;

    // One choice for the whole file: UTF-8 when every byte of it is valid UTF-8, code page 1253
    // otherwise.
    QString text(std::string_view line) const
    {
        const QByteArrayView v(line.data(), qsizetype(line.size()));
        return utf8 ? mcatext::decodeUtf8Field(v) : mcatext::decodeCp1253(v);
    }

    // At most ShownChars characters of the token go into the message, so a huge garbage token
    // cannot swell it.
    bool fail(int lineNo, std::string_view what)
    {
        error = QStringLiteral("Line %1 holds '%2', not a number.")
                    .arg(lineNo)
                    .arg(text(what.substr(0, ShownChars)));
        return false;
    }

    // Offset first, then slope; tokens after the second are ignored.
    static std::optional<SpeCalibration> calibrationFrom(const std::vector<std::string_view>& t)
    {
        if (t.size() < 2)
            return std::nullopt;
        const auto a = real(t[0]);
        const auto b = real(t[1]);
        if (!a || !b)
            return std::nullopt;
        return SpeCalibration{*a, *b};
    }

    bool dataLine(int lineNo, int n, std::string_view line)
    {
        const std::vector<std::string_view> t = tokens(line);
        if (n == 0) {
            // The declared range is only a hint: the counts that follow decide.
            const auto first = t.empty() ? std::nullopt : real(t[0]);
            const auto last = t.size() < 2 ? std::nullopt : real(t[1]);
            // The cast drops any fraction. A first channel outside [0, MaxFileChannels) is
            // ignored, and firstChannel keeps its default.
            if (first && *first >= 0 && *first < MaxFileChannels)
                spe.firstChannel = static_cast<int>(*first);
            if (last && *last >= spe.firstChannel && *last < MaxFileChannels)
                declaredLast = static_cast<long long>(*last);
            return true;
        }
        for (std::string_view token : t) {
            const auto v = real(token);
            if (!v)
                return fail(lineNo, token);
            // Checked before each push, so firstChannel plus the count never exceeds
            // MaxFileChannels.
            if (spe.firstChannel + qsizetype(spe.counts.size()) >= MaxFileChannels) {
                error = QStringLiteral("The data hold more than %1 channels.").arg(MaxFileChannels);
                return false;
            }
            spe.counts.push_back(*v);
        }
        return true;
    }

    bool line(int lineNo, std::string_view line)
    {
        // Inside $SPEC_REM: only a known heading ends the remarks, and any other "$NAME:" line
        // stays remark text. Elsewhere an unknown heading still opens a section, whose lines then
        // fall through all branches unread.
        if (const std::string name = headingName(line);
            !name.empty() && (knownSection(name) || section != QLatin1String("SPEC_REM"))) {
            section = QString::fromLatin1(name.data(), qsizetype(name.size()));
            sectionLine = 0;
            // A file holds one spectrum: a second data section is not read.
            if (section == QLatin1String("DATA")) {
                // A repeated $DATA: leaves no current section, so its lines are skipped, while
                // hasData stays true.
                if (hasData)
                    section.clear();
                hasData = true;
            }
            return true;
        }
        // Blank lines are skipped before counting, so they never shift the index n.
        if (blank(line))
            return true;
        const int n = sectionLine++;
        if (section == QLatin1String("DATA"))
            return dataLine(lineNo, n, line);
        if (section == QLatin1String("SPEC_ID")) {
            if (n == 0)
                spe.title = text(line).trimmed();
        } else if (section == QLatin1String("SPEC_REM")) {
            // The raw bytes are kept; decoding waits until the whole file has decided between
            // UTF-8 and code page 1253.
            if (!remarks.isEmpty())
                remarks += ' ';
            remarks.append(line.data(), qsizetype(line.size()));
        } else if (section == QLatin1String("DATE_MEA")) {
            if (n == 0)
                spe.start = parseDate(text(line));
        } else if (section == QLatin1String("MEAS_TIM")) {
            const std::vector<std::string_view> t = tokens(line);
            const auto live = t.empty() ? std::nullopt : real(t[0]);
            // "live real", for example "100 120". With a single number it serves as both. Only the
            // first line counts.
            const auto realTime = t.size() < 2 ? live : real(t[1]);
            if (n == 0 && live && realTime) {
                // Real time is clamped to [0, MaxSeconds] and live time to [0, real], so "150 120"
                // yields live 120 and real 120.
                spe.realTime = std::clamp(*realTime, 0.0, MaxSeconds);
                spe.liveTime = std::clamp(*live, 0.0, spe.realTime);
            }
        } else if (section == QLatin1String("ENER_FIT")) {
            if (n == 0)
                enerFit = calibrationFrom(tokens(line));
        } else if (section == QLatin1String("MCA_CAL")) {
            // A count of coefficients, then the coefficients, constant first.
            if (n == 0) {
                const auto t = tokens(line);
                const double count = t.empty() ? 0.0 : real(t[0]).value_or(0.0);
                // A count outside 2 to 16, or a missing one, becomes 0, and then the coefficient
                // line is ignored; a fractional count is truncated.
                calCoefficients = count >= 2.0 && count <= 16.0 ? static_cast<int>(count) : 0;
            } else if (n == 1 && calCoefficients >= 2) {
                const auto t = tokens(line);
                // Reads at most `count` numbers and stops at the first token that is none, so a
                // trailing unit such as "keV" is never read.
                for (std::size_t i = 0; i < t.size() && i < std::size_t(calCoefficients); ++i) {
                    const auto c = real(t[i]);
                    if (!c)
                        break;
                    mcaCal.push_back(*c);
                }
                // Zero high-order terms are dropped: count 3 with "0.5 0.25 0" keeps {0.5, 0.25},
                // a plain line. Fewer than two values clear the list, and $ENER_FIT: then decides.
                while (mcaCal.size() > 2 && mcaCal.back() == 0.0)
                    mcaCal.pop_back();
                if (mcaCal.size() < 2)
                    mcaCal.clear();
            }
        }
        return true;
    }
};

} // namespace

SpeCalibration speCalibrationOf(const EnergyCalibration& calibration)
{
    // Taken from a calibration point rather than from offset(), which loses
    // digits to cancellation.
    const double slope = calibration.slope();
    return {calibration.E1 + (1.0 - calibration.n1) * slope, slope};
}

// Two points at channels 1 and n2, where n2 is at least 2 so that they differ. With offset 15,
// slope 0.5 and 1024 channels: e2 = 15 + 0.5·1023 = 526.5, giving the points (1, 15) and (1024,
// 526.5).
std::optional<CalibrationPoints> calibrationPointsOf(const SpeCalibration& spe, int channels)
{
    if (spe.slope == 0.0 || !std::isfinite(spe.slope) || !std::isfinite(spe.offset))
        return std::nullopt;
    const int n2 = std::max(channels, 2);
    const double e2 = spe.offset + spe.slope * (n2 - 1);
    // A slope lost against a huge offset leaves two equal energies, which no
    // calibration can divide by.
    if (!std::isfinite(e2) || e2 == spe.offset)
        return std::nullopt;
    return CalibrationPoints{1.0, double(n2), spe.offset, e2};
}

SpeSpectrum speSpectrumOf(const CurveStore& store, const EnergyCalibration& calibration, int curve)
{
    SpeSpectrum spe;
    spe.title = store.title(curve);
    spe.comment = store.slot(curve, Comment);
    spe.start = startIn(spe.comment);
    const CurveTimes times = curveTimes(store, curve);
    spe.realTime = times.realTime;
    spe.liveTime = times.liveTime;
    // A curve shown against channels is written without a calibration, so
    // that it opens again against channels; an energy view writes its scale.
    const SpeCalibration cal = speCalibrationOf(calibration);
    // Non-finite values are also left out, so the writer never reaches appendReal's fallback to 0
    // for a calibration.
    if (calibration.calAsE && std::isfinite(cal.offset) && std::isfinite(cal.slope))
        spe.calibration = cal;
    spe.counts = store.curve(curve).y;
    return spe;
}

QByteArray writeSpe(const SpeSpectrum& spe)
{
    QByteArray out;
    appendLine(out, "$SPEC_ID:");
    appendLine(out, oneLine(spe.title).toStdString());
    appendLine(out, "$SPEC_REM:");
    appendLine(out, oneLine(spe.comment).toStdString());
    if (spe.start) {
        appendLine(out, "$DATE_MEA:");
        appendLine(out, spe.start->toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")).toStdString());
    }
    appendLine(out, "$MEAS_TIM:");
    appendReal(out, spe.liveTime);
    out += ' ';
    appendReal(out, spe.realTime);
    out += Eol.data();
    // The same line is written twice: as $ENER_FIT: and as a two-term $MCA_CAL:. The reader
    // prefers $MCA_CAL:, and its count of 2 makes it stop before the " keV" token.
    if (spe.calibration) {
        QByteArray pair;
        appendReal(pair, spe.calibration->offset);
        pair += ' ';
        appendReal(pair, spe.calibration->slope);
        appendLine(out, "$ENER_FIT:");
        appendLine(out, pair.toStdString());
        appendLine(out, "$MCA_CAL:");
        appendLine(out, "2");
        appendLine(out, (pair + " keV").toStdString());
    }
    appendLine(out, "$DATA:");
    const qsizetype last = spe.firstChannel + qsizetype(spe.counts.size()) - 1;
    appendLine(
        out, (QByteArray::number(spe.firstChannel) + ' ' + QByteArray::number(last)).toStdString());
    for (double y : spe.counts) {
        appendCount(out, y);
        out.append(Eol.data(), qsizetype(Eol.size()));
    }
    return out;
}

SpeReadResult parseSpe(QByteArrayView bytes)
{
    SpeReadResult result;
    // Checked before any scanning; the shift by 20 turns the byte limit into megabytes for the
    // message.
    if (bytes.size() > MaxFileBytes) {
        result.error = QStringLiteral("The file is larger than %1 MB.").arg(MaxFileBytes >> 20);
        return result;
    }
    std::string_view rest(bytes.data(), std::size_t(bytes.size()));
    if (rest.starts_with(Utf8Bom))
        rest.remove_prefix(Utf8Bom.size());
    Parser p;
    p.utf8 = mcatext::isValidUtf8(QByteArrayView(rest.data(), qsizetype(rest.size())));
    // Lines end at LF and a trailing CR is removed, so LF and CR LF files read alike. Line numbers
    // start at 1 after any byte order mark.
    for (int lineNo = 1; !rest.empty(); ++lineNo) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!p.line(lineNo, line)) {
            result.error = p.error;
            return result;
        }
    }
    if (!p.hasData || p.spe.counts.empty()) {
        result.error = QStringLiteral("The file holds no counts after $DATA:.");
        return result;
    }
    // The declared range can only add channels: "0 1023" followed by 1000 counts gives 1024
    // counts, the last 24 being zero. A shorter range never cuts counts off.
    if (p.declaredLast && *p.declaredLast >= p.spe.firstChannel) {
        const auto declared = std::size_t(*p.declaredLast - p.spe.firstChannel + 1);
        if (declared > p.spe.counts.size())
            p.spe.counts.resize(declared, 0.0);
    }
    // The channels below firstChannel count too, since readSpe fills them with zeros.
    if (p.spe.firstChannel + qsizetype(p.spe.counts.size()) < MinFileChannels) {
        result.error =
            QStringLiteral("The file holds fewer than %1 channels.").arg(MinFileChannels);
        return result;
    }
    const int first = p.spe.firstChannel;
    const int last = first + int(p.spe.counts.size()) - 1;
    // $MCA_CAL: overrides $ENER_FIT: whenever its closest line stays finite; a warning follows
    // only when the polynomial is not exactly that line.
    p.spe.calibration = p.enerFit;
    if (!p.mcaCal.empty()) {
        const SpeCalibration line = closestLine(p.mcaCal, first, last);
        if (const auto difference = largestDifference(p.mcaCal, first, last, line)) {
            p.spe.calibration = line;
            if (*difference > 0.0)
                p.spe.warnings << curvedCalibrationWarning(first, last, *difference);
        }
    }
    p.spe.comment = p.text(std::string_view(p.remarks.constData(), std::size_t(p.remarks.size())));
    result.spectrum = std::move(p.spe);
    return result;
}

SpectrumReadResult readSpe(QByteArrayView bytes, const ReadOptions& options)
{
    SpectrumReadResult result;
    SpeReadResult parsed = parseSpe(bytes);
    if (!parsed.spectrum) {
        // Every parse failure is reported as a corrupted file, with the parser's text.
        result.error = {ReadError::Kind::Corrupted, parsed.error};
        return result;
    }
    if (options.freePlaces < 1) {
        result.error = {ReadError::Kind::Corrupted,
                        QStringLiteral("The curve table has no room for the file's curve.")};
        return result;
    }
    const SpeSpectrum& spe = *parsed.spectrum;
    SpectrumDocument doc;
    doc.layout = SpectrumLayout::Spe;
    // The curve starts at channel 0, so channels below firstChannel exist as zeros, as the copy
    // below shows.
    doc.channels = spe.firstChannel + int(spe.counts.size());
    if (spe.calibration)
        doc.calibration = calibrationPointsOf(*spe.calibration, doc.channels);
    doc.calAsE = doc.calibration.has_value();
    doc.warnings = spe.warnings;

    SpectrumCurveRecord record;
    record.title = spe.title;
    // An empty title lets the store name the curve.
    record.titledByStore = spe.title.isEmpty();
    record.keepsTimes = true;
    record.measuredSpectrum = true;
    QString comment = spe.comment;
    // The start and dead-time notes are added only when the comment does not carry them already,
    // so a file written by this program does not gain them twice.
    if (spe.start && !startIn(comment))
        comment.prepend(startNote(*spe.start));
    // The real time rounded to whole seconds is what deadTimeNote and the slot texts receive.
    const auto seconds = static_cast<int>(std::lround(spe.realTime));
    if (spe.liveTime < spe.realTime && deadTimeIn(comment) == 0.0) {
        if (!comment.isEmpty() && !comment.endsWith(QLatin1Char(' ')))
            comment += QLatin1Char(' ');
        comment += deadTimeNote(spe.realTime - spe.liveTime, seconds);
    }
    record.comment = comment;
    // SPE carries no looks: the store gives the curve those of its creation.
    record.slotTexts = {QString::number(seconds), QString::number(seconds), QStringLiteral("0"),
                        QStringLiteral("0"),      QStringLiteral("0"),      QStringLiteral("0"),
                        QStringLiteral("4")};
    record.counts.assign(std::size_t(doc.channels), 0.0);
    std::copy(spe.counts.begin(), spe.counts.end(), record.counts.begin() + spe.firstChannel);

    FileAxes axes;
    // The counts are never empty here, since parseSpe refuses a file with no counts. The top gets
    // 10 % headroom, with 1000 as the floor: a peak of 5000 gives 5500. A product that overflows
    // leaves the default axis.
    const double top = *std::max_element(record.counts.begin(), record.counts.end());
    if (std::isfinite(top * 1.1))
        axes.ymax = std::max(1000.0, std::ceil(top * 1.1));
    if (doc.calibration) {
        EnergyCalibration cal{doc.calibration->n1, doc.calibration->n2, doc.calibration->E1,
                              doc.calibration->E2, true};
        // min and max keep the range in order when the slope is negative and energy falls with the
        // channel.
        axes.xmin = std::min(cal.energyOf(0.0), cal.energyOf(doc.channels));
        axes.xmax = std::max(cal.energyOf(0.0), cal.energyOf(doc.channels));
    } else {
        axes.xmax = doc.channels;
    }
    doc.axes = axes;
    doc.curves.push_back(std::move(record));
    result.document = std::move(doc);
    return result;
}

} // namespace quarvel
