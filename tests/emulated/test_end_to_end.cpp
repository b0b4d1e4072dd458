// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's detector side end to end against an emulated FT232R: the
// connection, the acquisition and the firmware update over the real backends
// with libusb, libftdi1, libudev and Qt SerialPort below them, and the
// simulated detector behind the chip, all on a manual clock. Each case runs on
// both ways to the chip.
#include "detector/acquisition.h"
#include "detector/connection.h"
#include "detector/detector_drivers.h"
#include "detector/program_flash.h"
#include "emulated/emulated_detector.h"
#include "spectra/curve_store.h"
#include "support/firmware_hex.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QFile>
#include <QSerialPortInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

#include <termios.h>

namespace quarvel {
namespace {

// Compared in full against the texts ScriptedPrompts records, so any change to the program's
// wording must be made here too.
const QString kLost = QStringLiteral("Connection to the detector is lost! Measurement stopped.");
const QString kOlder = QStringLiteral("Detector firmware version is older than Quarvel version!\r"
                                      "Should Quarvel update detector firmware?");

// The histogram a stream should give, sorted here from its bytes alone: the
// records between "UU" separators, those of 11 bytes, their five slots, an
// event where the high byte is not 0xAA, amplitude over 32768 / channels.
std::vector<double> histogramOf(const QByteArray& stream, int channels)
{
    std::vector<double> counts(static_cast<std::size_t>(channels), 0.0);
    // The amplitude span of one channel: with 1024 channels each spans 32, so an amplitude of 1600
    // lands in channel 50.
    const int divisor = 32768 / channels;
    qsizetype from = 0;
    // from marks the start of the current record. Text before the first separator is tried as a
    // record too, but bytes after the last separator never are, so a record cut off at the end of
    // the stream is left out.
    for (qsizetype sep; (sep = stream.indexOf("UU", from)) >= 0; from = sep + 2) {
        if (sep - from != 11)
            continue;
        for (int slot = 0; slot < 5; ++slot) {
            // Byte 0 of a record is skipped; slot s takes its low byte at offset 1 + 2s and its
            // high byte at 2 + 2s, which fills the 11 bytes.
            const auto lo = static_cast<unsigned char>(stream[from + 1 + 2 * slot]);
            const auto hi = static_cast<unsigned char>(stream[from + 2 + 2 * slot]);
            if (hi == 0xAA)
                continue;
            // Read as signed 16 bits; the clamp puts negative amplitudes into channel 0.
            const auto amplitude = static_cast<std::int16_t>(lo | hi << 8);
            const int channel = std::clamp(amplitude / divisor, 0, channels - 1);
            counts[static_cast<std::size_t>(channel)] += 1.0;
        }
    }
    return counts;
}

using testhex::hexFile;

// The 20 flash pages of the image, each holding 64 words at even addresses. expectWritten walks
// them in this order, so its first n entries are the pages expected after n have been written.
constexpr std::uint32_t kPages[] = {0x000, 0x080, 0x100, 0x180, 0x200, 0x280, 0x300,
                                    0x380, 0x800, 0x880, 0x900, 0x980, 0xA00, 0xA80,
                                    0xB00, 0xB80, 0xC00, 0xC80, 0xD00, 0xD80};
constexpr std::uint32_t kConfig[] = {0xF80000, 0xF80004, 0xF80006, 0xF80008, 0xF8000A, 0xF8000C};

std::uint32_t wordAt(std::uint32_t address)
{
    // A fixed, scrambled 24-bit word for each address, so a word that is dropped or written to the
    // wrong address shows up as a mismatch; the file and every check both derive from it.
    return (address * 2654435761u >> 8) & 0xFFFFFF;
}

QByteArray firmwareFile()
{
    std::map<std::uint32_t, std::uint32_t> words;
    for (const std::uint32_t page : kPages)
        for (std::uint32_t k = 0; k < 64; ++k)
            words[page + 2 * k] = wordAt(page + 2 * k);
    for (const std::uint32_t address : kConfig)
        words[address] = wordAt(address) & 0xFFFF;
    return hexFile(words);
}

// The program's detector side as the window wires it: the connection with
// its update offer running the update sequence, and the acquisition polling
// into the curve store; every backend of the program below them.
struct Bench {
    // Members are built in declaration order: manual before device and clock, drivers before
    // connection, and store before acquisition. The lambdas set here run only later, once the
    // whole Bench exists.
    Bench(Path path, SimulatorConfig config) : device(path, manual, config)
    {
        // With the device attached, every wait on clock pumps the line, including the waits the
        // program makes inside its backends.
        clock.attach(device);
        // Tells pump() where the program holds the chip open. With no device open it returns
        // nothing, and pump() then skips waiting for the bytes to arrive.
        device.setHost([this]() -> std::optional<EmulatedDetector::Host> {
            if (!connection.hasDevice())
                return std::nullopt;
            return EmulatedDetector::Host{&drivers.driver(), connection.deviceHandle()};
        });
        connection.setConnectionChangedHandler([this](bool on) { sbStart = on; });
        QFile hex(firmwareDir.filePath(QStringLiteral("detector-firmware-v3.hex")));
        if (hex.open(QIODevice::WriteOnly))
            hex.write(firmwareFile());
        hex.close();
        connection.setFirmwareFolders({firmwareDir.path()});
        // The offer's dialog runs the flash on the pumping clock, so each of its waits moves the
        // line. onProgress is read through this when the dialog runs, so a case may set it after
        // make().
        connection.setFirmwareUpdateDialog([this](FtHandle handle, const FirmwareImage& image) {
            const FlashReport report =
                Program_Flash(connection.driver(), handle, clock, prompts, image, onProgress);
            return report.complete() ? FirmwareUpdateOutcome::Written
                                     : FirmwareUpdateOutcome::Failed;
        });
        // The preset that poll() checks: the sixty-second case ends on its sixtieth poll.
        settings.TFull_Default = 60;
    }

    bool measuring() const { return acquisition.running(); }
    void start()
    {
        // The ASSERT leaves only start() itself, so callers check measuring() afterwards.
        store.NewMeasuredSpectrum();
        ASSERT_TRUE(acquisition.Begin(connection.driver(), connection.deviceHandle()));
    }
    // One second of the update timer, as the window's poll runs it.
    void poll(int times = 1)
    {
        // Stops early once the measurement ends, so asking for more polls than remain does nothing
        // extra.
        for (int i = 0; i < times && measuring(); ++i) {
            // Ten 100 ms steps, each pumping both ways, so a second of stream has reached the
            // driver before the read.
            clock.wait(1000);
            const Acquisition::Poll p =
                acquisition.readAndSort(connection.driver(), connection.deviceHandle(), false);
            // A lost link ends the measurement and shows kLost, which the unplug case compares.
            if (p.linkLost) {
                acquisition.End();
                prompts.message(kLost);
                return;
            }
            acquisition.advanceTime();
            if (acquisition.presetReached(settings.TFull_Default))
                acquisition.End();
        }
    }

    const std::vector<double>& counts() { return store.curve(store.activeCurve).y; }
    QString slot(int n) { return store.slot(store.activeCurve, n); }

    ScriptedPrompts prompts;
    ManualClock manual{0, QDateTime(QDate(2013, 2, 3), QTime(9, 5, 7))};
    PumpClock clock{manual};
    EmulatedDetector device;
    QTemporaryDir firmwareDir;
    DetectorDrivers drivers{clock, DetectorDrivers::Options{true, std::nullopt}};
    DetectorConnection connection{drivers.driver(), clock, prompts};
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    Acquisition acquisition{store, clock, settings, calibration};
    std::function<void(int)> onProgress;
    bool sbStart = false;
};

class EndToEnd : public ::testing::TestWithParam<Path> {
protected:
    // Every case needs the umockdev preload, and without it this assertion fails the case at once.
    void SetUp() override { ASSERT_TRUE(UsbTestbed::preloaded()) << "run under umockdev-wrapper"; }
    // Firmware version 3 unless a case wants the update offered.
    Bench& make(std::int32_t firmwareVersion = 3)
    {
        // A new Bench for each case, so each one starts unplugged with nothing open; the update
        // cases pass version 2 to get the offer.
        bench = std::make_unique<Bench>(
            GetParam(), SimulatorConfig{SimSource::Fe55, 1500.0, firmwareVersion, 7});
        return *bench;
    }
    std::unique_ptr<Bench> bench;
};

TEST_P(EndToEnd, DiscoveryFindsTheChipByItsProductAndSetsUpTheLink)
{
    Bench& b = make();
    std::uint32_t count = 0;
    b.drivers.driver().listDeviceCount(count);
    EXPECT_EQ(count, 0u) << "nothing is plugged in yet";
    b.connection.tmConnectTimer();
    EXPECT_FALSE(b.connection.detectorConnected());

    b.device.plugIn();
    // On the serial path, the port's description must be the product string the chip serves as
    // string descriptor 2.
    if (GetParam() == Path::Serial) {
        QStringList described;
        for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
            if (port.systemLocation() == QStringLiteral("/dev/ttyUSB0"))
                described << port.description();
        EXPECT_EQ(described, QStringList{QString::fromLatin1(EmulatedDetector::Product)});
    }
    b.drivers.driver().listDeviceCount(count);
    QByteArrayList names;
    for (std::uint32_t i = 0; i < count; ++i) {
        QByteArray name;
        b.drivers.driver().listDeviceDescription(i, name);
        names << name;
    }
    EXPECT_EQ(names, QByteArrayList{EmulatedDetector::Product}) << "listed once, by one backend";

    b.connection.tmConnectTimer();
    EXPECT_TRUE(b.prompts.shown().empty()) << b.prompts.texts().join('|').toStdString();
    ASSERT_TRUE(b.connection.detectorConnected());
    EXPECT_TRUE(b.sbStart);
    EXPECT_EQ(b.connection.firmwareVersion(), 3);
    b.clock.wait(100); // the start command on its way
    EXPECT_EQ(b.device.detector().mode(), SimulatedDetector::Mode::Spectrum);

    if (GetParam() == Path::Libftdi) {
        // What the control transfers set in the chip: 115200 baud within the
        // chip's divider steps, 8 data bits, no parity, one stop bit.
        EXPECT_NEAR(b.device.chip().baudRate(), 115200.0, 115200.0 * 0.01);
        EXPECT_EQ(b.device.chip().dataCharacteristics(), 0x0008);
        EXPECT_GE(b.device.chip().receivePurges(), 1);
    } else {
        // The serial path has no chip registers to read back; the tty's termios, read through the
        // watch descriptor, show what Qt SerialPort set.
        const std::optional<termios> tio = b.device.lineSettings();
        ASSERT_TRUE(tio);
        EXPECT_EQ(cfgetispeed(&*tio), static_cast<speed_t>(B115200));
        EXPECT_EQ(tio->c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    }
}

TEST_P(EndToEnd, VersionOfADetectorLeftStreamingIsRead)
{
    Bench& b = make();
    b.device.plugIn();
    // Written straight into the simulated detector rather than over the line, to leave it
    // streaming before the program connects. The three seconds of waits pump that stream out while
    // nothing reads it, and the connection must then read the version through the backlog.
    b.device.detector().write("Xk");
    b.clock.wait(3000);
    ASSERT_GT(b.device.sent().size(), 5000) << "the detector streams before the program looks";

    b.connection.tmConnectTimer();
    EXPECT_TRUE(b.prompts.shown().empty()) << b.prompts.texts().join('|').toStdString();
    ASSERT_TRUE(b.connection.detectorConnected());
    EXPECT_EQ(b.connection.firmwareVersion(), 3);
    EXPECT_EQ(b.connection.aboutVersionText(), QStringLiteral("V3.0"));
}

TEST_P(EndToEnd, SixtySecondMeasurementCountsTheStreamByteForByte)
{
    Bench& b = make();
    b.device.plugIn();
    b.connection.tmConnectTimer();
    ASSERT_TRUE(b.connection.detectorConnected());
    b.clock.wait(2000); // streamed meanwhile, purged at the start

    b.start();
    ASSERT_TRUE(b.measuring());
    // Only bytes sent after Begin count, and start marks where they begin in sent().
    const qsizetype start = b.device.sent().size();
    b.poll(59);
    EXPECT_TRUE(b.measuring());
    b.poll();
    EXPECT_FALSE(b.measuring());
    EXPECT_TRUE(b.prompts.shown().empty()) << b.prompts.texts().join('|').toStdString();
    EXPECT_EQ(b.slot(TElapsed), QStringLiteral("60"));

    const QByteArray stream = b.device.sent().mid(start);
    // 60 s at the line's 11,520 bytes a second, less what the detector had
    // no events for.
    EXPECT_GT(stream.size(), 60 * 1000);
    // The bounds on size and count are loose, but the curve must equal the histogram exactly,
    // which holds only if pump() let the driver take every byte before each read.
    const std::vector<double> expected = histogramOf(stream, static_cast<int>(b.counts().size()));
    EXPECT_GT(std::accumulate(expected.begin(), expected.end(), 0.0), 30 * 1000.0);
    EXPECT_TRUE(b.counts() == expected) << "the curve differs from the stream's histogram";
}

TEST_P(EndToEnd, UnplugMidMeasurementAndReplug)
{
    Bench& b = make();
    b.device.plugIn();
    b.connection.tmConnectTimer();
    ASSERT_TRUE(b.connection.detectorConnected());
    b.start();
    const qsizetype start = b.device.sent().size();
    // Ten seconds of measuring; before holds every byte the detector sent in them.
    b.poll(10);
    const QByteArray before = b.device.sent().mid(start);

    // From here the chip refuses every request and pump() sends nothing, so the stream stops.
    b.device.unplug();
    // Waits until the driver's queue query fails, so the next poll sees the lost link instead of
    // racing the backend's reader thread.
    ASSERT_TRUE(b.device.awaitHostNoticedUnplug());
    b.poll();
    EXPECT_FALSE(b.measuring());
    EXPECT_EQ(b.prompts.texts(), QStringList{kLost});
    EXPECT_TRUE(b.counts() == histogramOf(before, static_cast<int>(b.counts().size())))
        << "the counts are those of the stream before the unplug";

    // The first connect tick drops the lost device and reports the connection off; the second
    // finds nothing to open.
    b.connection.tmConnectTimer();
    EXPECT_FALSE(b.connection.detectorConnected());
    EXPECT_FALSE(b.sbStart);
    b.connection.tmConnectTimer();
    EXPECT_FALSE(b.connection.detectorConnected()) << "nothing to find while unplugged";

    // The replug comes back with a new USB address, and on the serial path with a new port and tty
    // number.
    b.device.plugIn();
    b.connection.tmConnectTimer();
    ASSERT_TRUE(b.connection.detectorConnected()) << b.prompts.texts().join('|').toStdString();
    EXPECT_TRUE(b.sbStart);
    // Reconnecting adds no prompt, so the only text is still the one from the lost link.
    EXPECT_EQ(b.prompts.texts(), QStringList{kLost});

    b.prompts.answer(Answer::No); // a new curve, not the unfinished one
    b.start();
    ASSERT_TRUE(b.measuring());
    const qsizetype again = b.device.sent().size();
    b.poll(3);
    const std::vector<double> expected =
        histogramOf(b.device.sent().mid(again), static_cast<int>(b.counts().size()));
    EXPECT_GT(std::accumulate(expected.begin(), expected.end(), 0.0), 1000.0);
    EXPECT_TRUE(b.counts() == expected);
}

// The pages and configuration words the detector received, against the file.
void expectWritten(SimulatedDetector& detector, int pages)
{
    // The detector must hold exactly that many pages, and they must be the first entries of
    // kPages, with every word as wordAt gives it.
    ASSERT_EQ(detector.flashPages().size(), static_cast<std::size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        const auto it = detector.flashPages().find(kPages[p]);
        ASSERT_NE(it, detector.flashPages().end()) << "page " << p;
        for (std::uint32_t k = 0; k < 64; ++k)
            ASSERT_EQ(it->second[k], wordAt(kPages[p] + 2 * k)) << "page " << p << " word " << k;
    }
}

TEST_P(EndToEnd, FirmwareUpdateWritesTheImageOfTheFile)
{
    Bench& b = make(2);
    b.device.plugIn();
    int progress = 0;
    b.onProgress = [&progress](int value) { progress = value; };
    b.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    b.connection.tmConnectTimer();

    EXPECT_EQ(b.prompts.texts(), QStringList{kOlder});
    EXPECT_EQ(progress, 27);
    expectWritten(b.device.detector(), 20);
    std::map<std::uint32_t, std::uint32_t> config;
    for (const std::uint32_t address : kConfig)
        config[address] = wordAt(address) & 0xFFFF;
    // The configuration words arrive holding the 16 bits the file gave them.
    EXPECT_EQ(b.device.detector().flashConfig(), config);
    ASSERT_TRUE(b.connection.detectorConnected());
    EXPECT_EQ(b.connection.firmwareVersion(), 3);
    b.clock.wait(100); // the start command on its way
    EXPECT_EQ(b.device.detector().mode(), SimulatedDetector::Mode::Spectrum);
}

// Pulling the plug mid-update ends the update at once with one message; the
// detector is left unstarted, and after the replug the update is offered and
// runs again.
TEST_P(EndToEnd, UnplugMidUpdateEndsItAndTheReplugOffersItAgain)
{
    Bench& b = make(2);
    b.device.plugIn();
    std::uint32_t unpluggedAt = 0;
    bool unplugOnce = true;
    // Runs inside the flash, which itself runs inside tmConnectTimer, so the unplug lands
    // mid-update; std::exchange makes it fire only once, since the replugged run passes 10 again.
    b.onProgress = [&](int value) {
        if (value == 10 && std::exchange(unplugOnce, false)) { // the erase and 9 pages
            b.device.unplug();
            unpluggedAt = b.clock.tickCount();
        }
    };
    b.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    b.connection.tmConnectTimer();

    ASSERT_FALSE(unplugOnce);
    // The two prompts are the update offer and one message for the ended update; the message text
    // is not checked.
    EXPECT_EQ(b.prompts.shown().size(), 2u) << b.prompts.texts().join('|').toStdString();
    EXPECT_LT(b.clock.tickCount() - unpluggedAt, 1000u) << "no reply is awaited from a gone device";
    EXPECT_FALSE(b.connection.detectorConnected());
    EXPECT_FALSE(b.sbStart);
    // The nine pages the detector took before the unplug stay written.
    expectWritten(b.device.detector(), 9);

    b.device.plugIn();
    b.prompts.clear();
    b.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    b.connection.tmConnectTimer();
    EXPECT_EQ(b.prompts.texts(), QStringList{kOlder});
    expectWritten(b.device.detector(), 20);
    ASSERT_TRUE(b.connection.detectorConnected());
    EXPECT_EQ(b.connection.firmwareVersion(), 3);
}

// Names the instances Libftdi and Serial, so each case appears as BothPaths/EndToEnd.Case/Libftdi
// and BothPaths/EndToEnd.Case/Serial.
INSTANTIATE_TEST_SUITE_P(BothPaths, EndToEnd, ::testing::Values(Path::Libftdi, Path::Serial),
                         [](const auto& info) {
                             return info.param == Path::Libftdi ? "Libftdi" : "Serial";
                         });

} // namespace
} // namespace quarvel
