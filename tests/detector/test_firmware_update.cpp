// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"
#include "detector/connection.h"
#include "detector/firmware_image.h"
#include "detector/intel_hex.h"
#include "detector/link_messages.h"
#include "detector/program_flash.h"
#include "detector/simulator_driver.h"
#include "faulty_driver.h"
#include "support/firmware_hex.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <numeric>

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// The question shown first in every update attempt when the detector reports an older firmware
// version.
const QString kOlder = QStringLiteral("Detector firmware version is older than Quarvel version!\r"
                                      "Should Quarvel update detector firmware?");

using testhex::hexFile;
using testhex::hexRecord;

// A firmware of 24-bit instruction words as a file would carry it.
std::map<std::uint32_t, std::uint32_t> firmwareWords()
{
    // 20 pages of 64 words each, at even program addresses 2·k past each page start, with page
    // starts 0x80 apart. 0x400–0x7FF is left empty, so the image holds 0x000–0x380 and
    // 0x800–0xD80. For example, page 0x080 with k = 1 gives 0x080·131 + 7919 + 0x40000 = 0x4606F,
    // and the mask keeps every value within 24 bits.
    std::map<std::uint32_t, std::uint32_t> words;
    for (const std::uint32_t page :
         {0x000, 0x080, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380, 0x800, 0x880,
          0x900, 0x980, 0xA00, 0xA80, 0xB00, 0xB80, 0xC00, 0xC80, 0xD00, 0xD80})
        for (std::uint32_t k = 0; k < 64; ++k)
            words[page + 2 * k] = (page * 131 + k * 7919 + 0x040000) & 0xFFFFFF;
    // 0xF80002 is skipped on purpose: the "config gap" case below shows that data there is
    // refused.
    const std::uint32_t config[] = {0xF80000, 0xF80004, 0xF80006, 0xF80008, 0xF8000A, 0xF8000C};
    for (int c = 0; c < 6; ++c)
        words[config[c]] = 0xC000 + static_cast<std::uint32_t>(c);
    return words;
}

TEST(FirmwareFile, ReadsEveryWordOfTheLayout)
{
    const auto words = firmwareWords();
    // Written here, and by another program with 16 bytes a record.
    QFile other(QStringLiteral(QUARVEL_TEST_DATA "/firmware/test_layout.hex"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    const FirmwareFileResult fromOther = FirmwareImageFromIntelHex(other.readAll());
    const FirmwareFileResult read = FirmwareImageFromIntelHex(hexFile(words));
    ASSERT_TRUE(read.image) << read.problem.toStdString();
    ASSERT_TRUE(fromOther.image) << fromOther.problem.toStdString();
    EXPECT_EQ(*fromOther.image, *read.image);
    const FirmwareImage& image = *read.image;
    EXPECT_EQ(image.pages[0].address, 0x000u);
    // Pages come out sorted by address: index 8 is 0x800 because eight pages lie below the gap.
    EXPECT_EQ(image.pages[8].address, 0x800u);
    EXPECT_EQ(image.pages[19].address, 0xD80u);
    // Each page word is compared with the map entry at the page address plus 2·k, the same
    // addressing firmwareWords uses.
    for (const FirmwarePage& page : image.pages)
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(page.words[k], words.at(static_cast<std::uint32_t>(page.address) + 2 * k));
    // Index 2 is 0xF80006 because 0xF80002 is not part of the layout.
    EXPECT_EQ(image.configAddresses[2], 0xF80006u);
    EXPECT_EQ(image.configValues[5], 0xC005u);
}

TEST(FirmwareFile, RefusesFilesThatAreNotTheDetectorsFirmware)
{
    const QByteArray good = hexFile(firmwareWords());
    auto without = [](std::uint32_t programAddress) {
        auto w = firmwareWords();
        w.erase(programAddress);
        return hexFile(w);
    };
    auto with = [](std::uint32_t programAddress, std::uint32_t value = 1) {
        auto w = firmwareWords();
        w[programAddress] = value;
        return hexFile(w);
    };
    // Flips the character just before the first "\r\n:", the last checksum digit of the first
    // record, between '0' and '1'. It stays a hex digit, but the sum no longer matches.
    QByteArray badChecksum = good;
    badChecksum[badChecksum.indexOf("\r\n:") - 1] =
        badChecksum[badChecksum.indexOf("\r\n:") - 1] == '0' ? '1' : '0';
    QByteArray badDigit = good;
    // Index 3 lies inside the first record's hex fields, after the colon and the first two digits,
    // and 'G' is not a hex digit.
    badDigit[3] = 'G';
    struct Case {
        const char* name;
        QByteArray text;
        QString problem;
    };
    // Intel HEX byte addresses are twice the program addresses. The word at 0x400 therefore
    // appears at byte 0x800, and 0xF80002 at byte 0x1F00004. A missing word is reported by the
    // start of its page (0x984 is in 0x980). Empty text fails the same way as text cut before its
    // end record.
    const std::vector<Case> cases = {
        {"empty", {}, QStringLiteral("The file has no end-of-file record.")},
        {"no end record", good.left(good.lastIndexOf(':')),
         QStringLiteral("The file has no end-of-file record.")},
        {"checksum", badChecksum, QStringLiteral("Line 1: the checksum is wrong.")},
        {"digit", badDigit, QStringLiteral("Line 1: the record holds a character")},
        {"no colon", "00000001FF\r\n", QStringLiteral("Line 1: a record must begin with")},
        {"short record", ":0000\n", QStringLiteral("Line 1: the record has a wrong length.")},
        {"count", ":0200000001FD\n", QStringLiteral("Line 1: the byte count does not match")},
        {"type", ":00000006FA\n", QStringLiteral("Line 1: unknown record type 6.")},
        {"word missing", without(0x984),
         QStringLiteral("The file leaves out part of the page at program address 0x980.")},
        {"config missing", without(0xF8000A),
         QStringLiteral("The file leaves out the configuration word at 0xF8000A.")},
        {"between pages", with(0x400),
         QStringLiteral("data at byte address 0x800 lie outside the detector's firmware pages.")},
        {"config gap", with(0xF80002),
         QStringLiteral("data at byte address 0x1F00004 lie outside")},
        // The controller's words have 24 bits; a fourth byte means another chip.
        {"fourth byte of a page word", with(0x984, 0x01000000 | 0x123456),
         QStringLiteral("The word at program address 0x984 has a fourth byte other than 0: the "
                        "file is for another kind of chip.")},
        {"fourth byte of a configuration word", with(0xF8000C, 0x80000000 | 0xC005),
         QStringLiteral("The word at program address 0xF8000C has a fourth byte other than 0")},
        {"too large", QByteArray(IntelHexReader::MaxTextBytes + 1, '\n'),
         QStringLiteral("The file is larger than")},
    };
    // Each case must give no image and a problem containing the fragment. contains() lets the real
    // message carry more detail after the fragment.
    for (const Case& c : cases) {
        const FirmwareFileResult read = FirmwareImageFromIntelHex(c.text);
        EXPECT_FALSE(read.image) << c.name;
        EXPECT_TRUE(read.problem.contains(c.problem))
            << c.name << ": " << read.problem.toStdString();
    }
}

TEST(IntelHex, AddressRecordsAndConflictingBytes)
{
    // Segment 0x1000 puts offset 0x0010 at 0x10010; linear 0x0002 at 0x20010.
    const QByteArray text =
        hexRecord(2, 0, QByteArray::fromHex("1000")) + hexRecord(0, 0x10, "\x01") +
        hexRecord(4, 0, QByteArray::fromHex("0002")) + hexRecord(0, 0x10, "\x02") +
        hexRecord(5, 0, QByteArray::fromHex("00000100")) + hexRecord(1, 0, {}) +
        "garbage after the end is not read";
    std::vector<std::pair<std::uint32_t, QByteArray>> seen;
    // The callback receives each data record's absolute byte address and its bytes. Returning an
    // empty string here lets reading go on.
    const QString problem = IntelHexReader::read(text, [&](std::uint32_t a, QByteArrayView d) {
        seen.emplace_back(a, d.toByteArray());
        return QString();
    });
    // The start-address record (type 5) and the end record give no callback, and the text after
    // the end record is never parsed, so only the two data records are seen.
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0x10010u);
    EXPECT_EQ(seen[1].first, 0x20010u);

    // Four 0x7F bytes at byte 0x004 come before a full image. The image's word at program address
    // 2 also starts at byte 4, with a value (0x41EEF) whose first byte differs, so the reader has
    // to refuse the duplicate.
    const QByteArray conflicting =
        hexRecord(0, 0x0004, QByteArray(4, '\x7F')) + hexFile(firmwareWords());
    const FirmwareFileResult read = FirmwareImageFromIntelHex(conflicting);
    EXPECT_FALSE(read.image);
    EXPECT_TRUE(read.problem.contains(
        QStringLiteral("byte address 0x004 is given twice with different values.")))
        << read.problem.toStdString();
}

// --- the update sequence against the simulated detector
// The rig's clock, with a hook into every wait of the update.
class HookClock final : public Clock {
public:
    // Delegates time to the ManualClock. A wait advances it and then runs onWait, so a test can
    // act, for example by unplugging, at each wait of the update.
    explicit HookClock(ManualClock& inner) : inner_(inner) {}
    std::function<void()> onWait;
    std::uint32_t tickCount() const override { return inner_.tickCount(); }
    QDateTime now() const override { return inner_.now(); }
    void wait(std::uint32_t ms) override
    {
        // The clock is advanced before the hook runs, so the hook sees the time after the wait.
        inner_.advance(ms);
        if (onWait)
            onWait();
    }

private:
    ManualClock& inner_;
};

struct FlashRig {
    // The simulator starts at the given firmware version (2 by default) behind a FaultyDriver. It
    // is opened here, so handle is valid before run.
    explicit FlashRig(std::int32_t firmware = 2)
        : sim(clock, SimulatorConfig{SimSource::Fe55, 1500.0, firmware, 3}), driver(sim)
    {
        driver.openByDescription(SimulatorDriver::Description, handle);
    }
    FlashReport run(const FirmwareImage& image, const std::function<void(int)>& extra = {})
    {
        // hookClock is passed in, not clock, so every wait in Program_Flash reaches onWait. Each
        // progress value is recorded before the extra callback sees it.
        return Program_Flash(driver, handle, hookClock, prompts, image, [&](int value) {
            progress.push_back(value);
            if (extra)
                extra(value);
        });
    }

    ManualClock clock;
    HookClock hookClock{clock};
    ScriptedPrompts prompts;
    SimulatorDriver sim;
    FaultyDriver driver;
    FtHandle handle = 0;
    std::vector<int> progress;
    // The tick at which a hook unplugged the simulator. Cases without an unplug set it to the tick
    // before the run, so elapsed times cover the whole update.
    std::uint32_t unpluggedAt = 0;
};

TEST(ProgramFlash, ADetectorThatAcceptsEverythingHoldsTheImageSent)
{
    FlashRig rig;
    const FirmwareImage image = TestFirmwareImage();
    const FlashReport report = rig.run(image);
    EXPECT_TRUE(report.complete());
    EXPECT_TRUE(rig.prompts.shown().empty());
    // 27 steps fit 20 pages, 6 configuration words and one final step; each value must come
    // exactly once and in order.
    std::vector<int> expected(27);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(rig.progress, expected);

    const SimulatedDetector& chip = rig.sim.detector();
    ASSERT_EQ(chip.flashPages().size(), 20u);
    for (const FirmwarePage& page : image.pages) {
        const auto written = chip.flashPages().find(static_cast<std::uint32_t>(page.address));
        ASSERT_NE(written, chip.flashPages().end()) << page.address;
        // Only the low 40 bits of a page word are sent, and only the low 24 bits of a
        // configuration word, so the comparisons apply the same masks.
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(written->second[k], page.words[k] & 0xFFFFFFFFFFull) << page.address << k;
    }
    ASSERT_EQ(chip.flashConfig().size(), 6u);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(chip.flashConfig().at(image.configAddresses[c]),
                  image.configValues[c] & 0xFFFFFF);
    // The rig started the simulator at version 2, so a complete update leaves it at 3.
    EXPECT_EQ(rig.sim.detector().firmwareVersion(), 3);
}

TEST(ProgramFlash, FailuresShowTheirMessageAndLeaveTheUpdateIncomplete)
{
    struct Case {
        const char* name;
        std::function<void(FlashRig&)> arrange;
        QStringList texts;
        int lastProgress;
        std::size_t pagesWritten;
        // The update took this long; with an unplug, counted from the unplug.
        std::uint32_t minMs, maxMs;
    };
    // A detector that is gone cannot answer: the update ends at once, and the
    // caller says so once.
    const auto unplugAtProgress = [](int at) {
        // The hook unplugs at the first wait after progress reaches at. The plugged() check keeps
        // it from acting twice, and the unplug tick is recorded so the duration counts from there.
        // progress.back() needs the 0 the loop pushes first.
        return [at](FlashRig& r) {
            r.hookClock.onWait = [&r, at] {
                if (r.progress.back() == at && r.sim.plugged()) {
                    r.sim.unplug();
                    r.unpluggedAt = r.clock.tickCount();
                }
            };
        };
    };
    const std::vector<Case> cases = {
        {"no answer",
         [](FlashRig& r) {
             // With the first field set, the detector never answers the erase: Error 16 comes
             // after a wait just over one second, and no page is written.
             r.sim.detector().setFlashFaults({true, -1});
         },
         {QStringLiteral("Error 16:\rErase memory failed!")},
         0,
         0,
         1001,
         1100},
        {"page 5 answered F",
         [](FlashRig& r) {
             // The fault index is zero-based, so 4 is the fifth page. 19 pages land and progress
             // stops at 26 rather than 27.
             r.sim.detector().setFlashFaults({false, 4});
         },
         {QStringLiteral("Error 14:\rData error!")},
         26,
         19,
         0,
         5000},
        {"erase not written",
         [](FlashRig& r) { r.driver.failing.insert("write"); },
         {QStringLiteral("Error 17:\rInitiating erase failed!")},
         0,
         0,
         0,
         0},
        {"unplugged during the erase", unplugAtProgress(0), {}, 0, 0, 0, 10},
        {"unplugged while page 3 waits for its reply", unplugAtProgress(3), {}, 3, 3, 0, 10},
        {"unplugged while a configuration word waits", unplugAtProgress(23), {}, 23, 20, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashRig rig;
        // Seeds progress so the hooks' progress.back() is valid before the first callback. A
        // lastProgress of 0 thus means no step was reached.
        rig.progress.push_back(0);
        c.arrange(rig);
        // Set after arrange and before the run, so cases without an unplug measure from the start
        // of the update.
        rig.unpluggedAt = rig.clock.tickCount();
        const FlashReport report = rig.run(TestFirmwareImage());
        EXPECT_FALSE(report.complete());
        EXPECT_EQ(rig.prompts.texts(), c.texts);
        EXPECT_EQ(rig.progress.back(), c.lastProgress);
        EXPECT_EQ(rig.sim.detector().flashPages().size(), c.pagesWritten);
        EXPECT_GE(rig.clock.since(rig.unpluggedAt), c.minMs);
        EXPECT_LE(rig.clock.since(rig.unpluggedAt), c.maxMs);
    }
}

// --- the connection: which image is offered, and what a failed update leaves
// The simulated detector as a real chip on the bus, under the name given.
class RealNamedDriver final : public FtdiInterface {
public:
    // Forwards every call to inner, but reports name as every device's description. It opens the
    // simulator whatever description is asked for, and records each written byte in sent.
    explicit RealNamedDriver(FtdiInterface& inner) : inner_(inner) {}
    QByteArray name = "X-Ray Detector";
    FtStatus listDeviceCount(std::uint32_t& count) override
    {
        return inner_.listDeviceCount(count);
    }
    FtStatus listDeviceDescription(std::uint32_t index, QByteArray& description) override
    {
        const FtStatus s = inner_.listDeviceDescription(index, description);
        // The description is replaced even when the inner call fails; the inner status is still
        // returned.
        description = name;
        return s;
    }
    FtStatus openByDescription(const QByteArray&, FtHandle& handle) override
    {
        return inner_.openByDescription(SimulatorDriver::Description, handle);
    }
    FtStatus setBaudRate(FtHandle h, std::uint32_t baud) override
    {
        return inner_.setBaudRate(h, baud);
    }
    FtStatus setDataCharacteristics(FtHandle h, std::uint8_t w, std::uint8_t s,
                                    std::uint8_t p) override
    {
        return inner_.setDataCharacteristics(h, w, s, p);
    }
    FtStatus purge(FtHandle h, std::uint32_t mask) override { return inner_.purge(h, mask); }
    FtStatus write(FtHandle h, const char* data, std::uint32_t size,
                   std::uint32_t& written) override
    {
        // Recorded before forwarding, so writes that fail are counted too.
        sent.append(data, size);
        return inner_.write(h, data, size, written);
    }
    FtStatus getQueueStatus(FtHandle h, std::uint32_t& queued) override
    {
        return inner_.getQueueStatus(h, queued);
    }
    FtStatus read(FtHandle h, char* buffer, std::uint32_t size, std::uint32_t& got) override
    {
        return inner_.read(h, buffer, size, got);
    }
    FtStatus close(FtHandle h) override { return inner_.close(h); }

    QByteArray sent;

private:
    FtdiInterface& inner_;
};

struct ConnectionRig {
    // Chain: sim, then faulty, then named. The connection uses named when realName is set and
    // faulty otherwise. Firmware version 2 makes the connection offer an update.
    explicit ConnectionRig(bool realName)
        : sim(clock, SimulatorConfig{SimSource::Fe55, 1500.0, 2, 4}), faulty(sim), named(faulty),
          connection(realName ? static_cast<FtdiInterface&>(named) : faulty, clock, prompts)
    {
        // Records each connection change, so tests can check sbStartEnabled after a failed update.
        connection.setConnectionChangedHandler([this](bool on) { sbStartEnabled = on; });
        connection.setFirmwareFolders({folder.path()});
        // Records every image offered, flashes it for real, and maps a complete report to Written
        // and anything else to Failed.
        connection.setFirmwareUpdateDialog([this](FtHandle handle, const FirmwareImage& image) {
            offered.push_back(image);
            const FlashReport report =
                Program_Flash(connection.driver(), handle, clock, prompts, image, {});
            return report.complete() ? FirmwareUpdateOutcome::Written
                                     : FirmwareUpdateOutcome::Failed;
        });
    }
    // One connect attempt, then one second of manual time, so the next attempt starts one second
    // later.
    void tick()
    {
        connection.tmConnectTimer();
        clock.advance(1000);
    }

    ManualClock clock;
    ScriptedPrompts prompts;
    QTemporaryDir folder;
    SimulatorDriver sim;
    FaultyDriver faulty;
    RealNamedDriver named;
    DetectorConnection connection;
    std::vector<FirmwareImage> offered;
    bool sbStartEnabled = false;
};

TEST(FirmwareUpdateConnection, AFailedUpdateIsNotTakenForSuccess)
{
    const QString failed = QStringLiteral(
        "The firmware update failed!\rThe detector needs a new firmware update before it can "
        "measure.\rQuarvel offers the update again when it connects to the detector.");
    struct Case {
        const char* name;
        std::function<void(ConnectionRig&)> arrange;
        QString error;
    };
    const std::vector<Case> cases = {
        {"F",
         [](ConnectionRig& r) {
             // A fault at page index 7 makes the update end with Error 14.
             r.sim.detector().setFlashFaults({false, 7});
         },
         linkMessage(LinkError::E14)},
        {"no answer",
         [](ConnectionRig& r) {
             r.sim.detector().setFlashFaults({true, -1});
         },
         linkMessage(LinkError::E16)},
        {"erase not written",
         [](ConnectionRig& r) {
             // Replaces the rig's dialog: write fails only during the first update. failing is
             // cleared after flashing, so the connection's later writes and the second attempt go
             // through.
             r.connection.setFirmwareUpdateDialog(
                 [&r, first = true](FtHandle handle, const FirmwareImage& image) mutable {
                     if (first)
                         r.faulty.failing.insert("write");
                     first = false;
                     const FlashReport report = Program_Flash(r.connection.driver(), handle,
                                                              r.clock, r.prompts, image, {});
                     r.faulty.failing.clear();
                     return report.complete() ? FirmwareUpdateOutcome::Written
                                              : FirmwareUpdateOutcome::Failed;
                 });
         },
         linkMessage(LinkError::E17)},
    };
    for (const Case& c : cases) {
        ConnectionRig rig(false);
        c.arrange(rig);
        // Answers Yes to the update question.
        rig.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
        rig.tick();
        // Three prompts in this order: the update question, the flash error, and the notice that
        // the update failed.
        EXPECT_EQ(rig.prompts.texts(), QStringList({kOlder, c.error, failed})) << c.name;
        EXPECT_EQ(rig.prompts.shown().back().buttons, QStringList{QStringLiteral("OK")}) << c.name;
        EXPECT_FALSE(rig.connection.detectorConnected()) << c.name;
        EXPECT_FALSE(rig.sbStartEnabled) << c.name;
        // After a failed update the connection reports version 0, not the version 2 read before.
        EXPECT_EQ(rig.connection.firmwareVersion(), 0) << c.name;
        // The detector must not be left in spectrum mode.
        EXPECT_NE(rig.sim.detector().mode(), SimulatedDetector::Mode::Spectrum) << c.name;

        // The next connection asks again; this time the update goes through.
        rig.sim.detector().setFlashFaults({});
        // Cleared so the texts checked next come only from the second attempt.
        rig.prompts.clear();
        rig.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
        rig.tick();
        // Only the question: the second update shows no error.
        EXPECT_EQ(rig.prompts.texts(), QStringList{kOlder}) << c.name;
        EXPECT_TRUE(rig.connection.detectorConnected()) << c.name;
        EXPECT_EQ(rig.connection.firmwareVersion(), 3) << c.name;
        EXPECT_EQ(rig.connection.aboutVersionText(), QStringLiteral("V3.0")) << c.name;
    }
}

TEST(FirmwareUpdateConnection, OnlyTheSimulatedDetectorTakesTheTestImage)
{
    // Through faulty the device carries the simulator's own description, and the folder is empty,
    // yet an image is offered.
    ConnectionRig rig(false);
    rig.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
    rig.tick();
    ASSERT_EQ(rig.offered.size(), 1u);
    EXPECT_EQ(rig.offered[0], TestFirmwareImage());
    EXPECT_EQ(rig.connection.firmwareVersion(), 3);
}

TEST(FirmwareUpdateConnection, ARealDetectorGetsOnlyTheInstalledFirmwareFile)
{
    const QByteArray good = hexFile(firmwareWords());
    QByteArray broken = good;
    broken.replace(":04", ":05"); // every data record now has a wrong count
    struct Case {
        const char* name;
        QByteArray file; // empty: none installed
        QString message;
        bool written;
        QByteArray description = "X-Ray Detector";
    };
    // Any USB device can report any product string: the name is no proof
    // that a device is the simulated one.
    const std::vector<Case> cases = {
        {"none installed",
         {},
         QStringLiteral("No detector firmware is installed with Quarvel"),
         false},
        {"broken file", broken,
         QStringLiteral("The detector firmware file cannot be used, so the detector cannot be "
                        "updated:"),
         false},
        {"installed", good, {}, true},
        {"none installed, the simulator's name",
         {},
         QStringLiteral("No detector firmware is installed with Quarvel"),
         false,
         SimulatorDriver::Description},
        {"installed, the simulator's name", good, {}, true, SimulatorDriver::Description},
    };
    // A fresh rig per case, so its temporary folder holds at most this case's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig rig(true);
        // The last two cases give the simulator's name on a real chip, to show the name alone does
        // not select the test image.
        rig.named.name = c.description;
        const QString path =
            QDir(rig.folder.path()).filePath(QStringLiteral("detector-firmware-v3.hex"));
        // An empty file field means nothing is installed in the folder.
        if (!c.file.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        rig.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
        rig.tick();
        EXPECT_EQ(rig.prompts.shown()[0].text, kOlder) << c.name;
        // A refused update shows a second message: it starts with the reason, names the folder
        // (none installed) or the file (broken), and ends by saying nothing was written.
        if (!c.written) {
            ASSERT_EQ(rig.prompts.shown().size(), 2u) << c.name;
            const ScriptedPrompts::Shown& box = rig.prompts.shown()[1];
            EXPECT_EQ(box.kind, QStringLiteral("message"));
            EXPECT_TRUE(box.text.startsWith(c.message)) << box.text.toStdString();
            EXPECT_TRUE(box.text.contains(
                QDir::toNativeSeparators(c.file.isEmpty() ? rig.folder.path() : path)))
                << box.text.toStdString();
            EXPECT_TRUE(box.text.endsWith(QStringLiteral("Nothing was written to the detector.")));
            EXPECT_TRUE(rig.offered.empty()) << c.name;
            // Only the stop, the version request and the start went out.
            EXPECT_EQ(rig.named.sent, QByteArray("RVXk")) << c.name;
            // The detector keeps version 2, since nothing was flashed.
            EXPECT_EQ(rig.connection.firmwareVersion(), 2) << c.name;
        } else {
            EXPECT_EQ(rig.prompts.shown().size(), 1u) << c.name;
            ASSERT_EQ(rig.offered.size(), 1u) << c.name;
            // The image offered is the installed file's image, not the built-in test image.
            EXPECT_EQ(rig.offered[0], *FirmwareImageFromIntelHex(good).image);
            EXPECT_NE(rig.offered[0], TestFirmwareImage());
            // The last word of the last page reached the simulated flash.
            EXPECT_EQ(rig.sim.detector().flashPages().at(0xD80)[63],
                      firmwareWords().at(0xD80 + 2 * 63));
            EXPECT_EQ(rig.connection.firmwareVersion(), 3) << c.name;
        }
        // In every case the detector ends up connected, whether or not an update was written.
        EXPECT_TRUE(rig.connection.detectorConnected()) << c.name;
    }
}

} // namespace
} // namespace quarvel
