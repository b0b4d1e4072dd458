// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "detector/acquisition.h"
#include "detector/record_sorter.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quarvel::cli {

namespace {

// The only channel counts --channels accepts; any other value is a usage error.
constexpr std::array<int, 5> AllowedChannels = {256, 512, 1024, 2048, 4096};

// Printed to stdout only for --help.
QString histogramUsage()
{
    return QStringLiteral(
        "Usage: quarvel-cli histogram FILE --channels N [--json]\n\n"
        "Sorts a byte stream as 'simulate' and 'capture' write it into a spectrum of\n"
        "N channels (256, 512, 1024, 2048 or 4096), exactly as a measurement does,\n"
        "without the detector response correction. Prints one line per channel,\n"
        "\"channel<TAB>count\", channels numbered from 1.\n\n"
        "  --json  one JSON object instead: channels, records (11-byte records used),\n"
        "          emptyRecords, droppedRecords (records of any other length),\n"
        "          events (record slots, dead-time reports included), deadTimeUs,\n"
        "          lowVoltage (status of the last record) and counts.\n\n"
        "Exit status: 0 done, 1 the file cannot be read, 2 the command line is wrong.\n");
}

// Totals for the whole file, summed from the per-chunk tallies in 64-bit fields; counts must be
// sized to the channel count before sorting.
struct StreamSummary {
    std::vector<double> counts;
    std::int64_t records = 0;
    std::int64_t emptyRecords = 0;
    std::int64_t droppedRecords = 0;
    std::int64_t events = 0;
    std::int64_t deadTimeUs = 0;
    bool lowVoltage = false;
};

// Feeds the file in the chunks a poll reads, one tally per chunk as a poll
// keeps it, so that a long capture cannot overflow the per-poll counters.
bool sortFile(QFile& file, StreamSummary& summary, QString& error)
{
    // rx is created once and passed to every SortStream call, so whatever it holds after one chunk
    // is still there for the next.
    RecordBuffer rx;
    // The buffer needs no zeroing, because only the first n bytes of each read are handed on.
    QByteArray chunk(static_cast<qsizetype>(Acquisition::ChunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A read error stops the sort; the counts gathered so far are discarded by the caller,
        // which reports the error.
        if (n < 0) {
            error = file.errorString();
            return false;
        }
        // End of file returns success, so an empty file yields all-zero counts and zero totals.
        if (n == 0)
            return true;
        SortTally tally;
        SortStream(rx, QByteArrayView(chunk.constData(), n), summary.counts, {}, tally);
        summary.records += tally.usedRecords;
        summary.emptyRecords += tally.emptyRecords;
        summary.droppedRecords += tally.droppedRecords;
        summary.events += tally.events;
        summary.deadTimeUs += tally.tickDeadTime;
        // lowVoltage is updated only from chunks that used records, so it keeps the status of the
        // last such chunk and stays false for a file with none.
        if (tally.usedRecords > 0)
            summary.lowVoltage = tally.lowVoltage;
    }
}

// llround rounds halves away from zero, so 2.5 prints as 3 and 2.4 as 2.
QString countText(double count)
{
    return QString::number(static_cast<qint64>(std::llround(count)));
}

// Checks the options, reads the file in poll-sized chunks through the record sorter, and prints
// either one channel per line or one compact JSON object.
int histogram(const QStringList& arguments, Streams& io)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption channels(QStringLiteral("channels"), {}, QStringLiteral("n"));
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({help, channels, json});
    auto fail = [&io](const QString& why) {
        io.err << QStringLiteral("quarvel-cli histogram: ") << why << '\n'
               << QStringLiteral("Try 'quarvel-cli histogram --help'.\n");
        return ExitUsage;
    };
    if (!parser.parse(QStringList{QStringLiteral("histogram")} + arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        io.out << histogramUsage();
        return ExitOk;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return fail(QStringLiteral("FILE is required"));
    if (files.size() > 1)
        return fail(QStringLiteral("unexpected argument '%1'").arg(files.at(1)));
    if (!parser.isSet(channels))
        return fail(QStringLiteral("--channels N is required"));
    bool ok = false;
    // toInt parses base 10, so "1000" and "0x100" both fail the check and name the text as given.
    const int chanNum = parser.value(channels).toInt(&ok);
    if (!ok ||
        std::find(AllowedChannels.begin(), AllowedChannels.end(), chanNum) == AllowedChannels.end())
        return fail(QStringLiteral("--channels is 256, 512, 1024, 2048 or 4096, not '%1'")
                        .arg(parser.value(channels)));

    const QString path = files.first();
    QFile file(path);
    // A directory is reported in its own words before any open is tried.
    if (QFileInfo(path).isDir()) {
        io.err << QStringLiteral("quarvel-cli histogram: cannot read %1: it is a directory\n")
                      .arg(path);
        return ExitFailed;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        io.err << QStringLiteral("quarvel-cli histogram: cannot read %1: %2\n")
                      .arg(path, file.errorString());
        return ExitFailed;
    }
    StreamSummary summary;
    // The counts vector must have its length before sorting, since SortStream fills it in place.
    summary.counts.assign(static_cast<std::size_t>(chanNum), 0.0);
    QString error;
    if (!sortFile(file, summary, error)) {
        io.err << QStringLiteral("quarvel-cli histogram: reading %1 failed: %2\n").arg(path, error);
        return ExitFailed;
    }

    if (parser.isSet(json)) {
        QJsonArray counts;
        for (double c : summary.counts)
            counts.append(static_cast<qint64>(std::llround(c)));
        const QJsonObject object{
            {QStringLiteral("channels"), chanNum},
            {QStringLiteral("records"), static_cast<qint64>(summary.records)},
            {QStringLiteral("emptyRecords"), static_cast<qint64>(summary.emptyRecords)},
            {QStringLiteral("droppedRecords"), static_cast<qint64>(summary.droppedRecords)},
            {QStringLiteral("events"), static_cast<qint64>(summary.events)},
            {QStringLiteral("deadTimeUs"), static_cast<qint64>(summary.deadTimeUs)},
            {QStringLiteral("lowVoltage"), summary.lowVoltage},
            {QStringLiteral("counts"), counts},
        };
        io.out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
        return ExitOk;
    }
    // Channels are printed numbered from 1, the point at index 0 being channel 1.
    for (int i = 0; i < chanNum; ++i)
        io.out << (i + 1) << '\t' << countText(summary.counts[static_cast<std::size_t>(i)]) << '\n';
    return ExitOk;
}

} // namespace

Command histogramCommand()
{
    return {QStringLiteral("histogram"),
            QStringLiteral("sort a recorded byte stream into a spectrum and print it"), histogram};
}

} // namespace quarvel::cli
