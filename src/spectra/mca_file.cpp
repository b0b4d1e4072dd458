// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/mca_file.h"

#include "settings/settings.h"
#include "spectra/mca_text.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace quarvel {

namespace {

using mcatext::MaxNumberChars;

class LineWriter {
public:
    explicit LineWriter(QByteArray& out) : out_(out) {}

    LineWriter& text(const QByteArray& bytes)
    {
        out_.append(bytes);
        return *this;
    }
    LineWriter& raw(const char* s)
    {
        out_.append(s);
        return *this;
    }
    LineWriter& tab() { return raw("\t"); }
    LineWriter& integer(long long v)
    {
        char buf[MaxNumberChars];
        out_.append(buf, mcatext::writeInt(buf, v) - buf);
        return *this;
    }
    LineWriter& flag(bool on) { return raw(on ? "1" : "0"); }
    LineWriter& real23(double v)
    {
        char buf[MaxNumberChars];
        out_.append(buf, mcatext::writeReal23(buf, v) - buf);
        return *this;
    }
    LineWriter& end() { return raw("\r\n"); }

private:
    QByteArray& out_;
};

// A field must not end its line early, nor add fields to a tab-separated line.
QByteArray oneLine(const QString& text, bool tabsToo)
{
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
    if (titledByStore)
        return QLatin1Char('N');
    if (title.isEmpty() || title.contains(QLatin1Char(':')))
        return QLatin1Char('x');
    const QChar first = title.front();
    if (first == QLatin1Char('G') || first == QLatin1Char('E'))
        return !measuredSpectrum && isFitComponentTitle(title) ? QLatin1Char('G')
                                                               : QLatin1Char('x');
    return first;
}

QString SpectrumCurveRecord::storedTime(int n) const
{
    if (!title.startsWith(QLatin1Char('N')) && !titledByStore && !keepsTimes)
        return QStringLiteral("0");
    return slot(n);
}

std::optional<int> SpectrumCurveRecord::displayIndex(int n) const
{
    if (!hasDisplaySlots)
        return std::nullopt;
    bool ok = false;
    const int v = slot(n).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

FileSettings fileSettingsOf(const Settings& s)
{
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

QByteArray writeMc2(const SpectrumDocument& d)
{
    const CalibrationPoints cal = d.calibration.value_or(CalibrationPoints{});
    const FileSettings s = d.settings.value_or(FileSettings{});
    const FileAxes axes = d.axes.value_or(FileAxes{});
    const int channels = std::max(d.channels, 0);

    QByteArray out;
    LineWriter w(out);
    w.raw("mc2").end();
    w.integer(channels).tab().integer(qsizetype(d.curves.size())).end();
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
            w.text(oneLine(curve.slotTexts[i], true));
        }
        w.end();
    }

    // Data lines, written in place: the channel number, then a tab and a count
    // per curve.
    const std::size_t perLine = MaxNumberChars + (1 + mcatext::MaxCountChars) * d.curves.size();
    const qsizetype header = out.size();
    out.resize(header + qsizetype(perLine * std::size_t(channels)));
    char* p = out.data() + header;
    for (int k = 0; k < channels; ++k) {
        p = mcatext::writeInt(p, k + 1);
        for (const SpectrumCurveRecord& curve : d.curves) {
            *p++ = '\t';
            const auto at = static_cast<std::size_t>(k);
            p = mcatext::writeCount(p, at < curve.counts.size() ? curve.counts[at] : 0.0);
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    out.truncate(p - out.data());
    return out;
}

SpectrumReadResult loadSpectrumFile(const QString& path, const ReadOptions& options)
{
    SpectrumReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = {ReadError::Kind::CannotOpen, file.errorString()};
        return result;
    }
    if (file.size() > MaxFileBytes) {
        result.error = {ReadError::Kind::Corrupted,
                        QStringLiteral("The file is larger than %1 MB.").arg(MaxFileBytes >> 20)};
        return result;
    }
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = {ReadError::Kind::Corrupted, file.errorString()};
        return result;
    }
    return readSpectrum(bytes, options);
}

QString saveSpectrumFile(const QString& path, const SpectrumDocument& document)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = writeMc2(document);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace quarvel
