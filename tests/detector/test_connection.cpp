// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/connection.h"

#include "base/clock.h"
#include "detector/link_messages.h"
#include "detector/protocol.h"
#include "detector/simulator_driver.h"
#include "faulty_driver.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <random>

namespace quarvel {
namespace {

const QString kOlder = QStringLiteral("Detector firmware version is older than Quarvel version!\r"
                                      "Should Quarvel update detector firmware?");
const QString kNewer =
    QStringLiteral("The version of Quarvel is older than detector firmware version!\r"
                   "It is recommended to use the latest version of Quarvel. Alternatively you\r"
                   "may want to use detector firmware corresponding to your Quarvel version.\r"
                   "Should Quarvel load the older firmware in the detector?");

// The detector, the driver with its faults, the connection and the state of the
// start button as the window would keep it.
struct Rig {
    explicit Rig(std::int32_t firmware = 3, double rate = 1500.0)
        : sim(clock, SimulatorConfig{SimSource::Fe55, rate, firmware, 5}), driver(sim),
          connection(driver, clock, prompts)
    {
        connection.setConnectionChangedHandler([this](bool on) { sbStartEnabled = on; });
    }
    void tick()
    {
        connection.tmConnectTimer();
        clock.advance(1000);
    }

    ManualClock clock;
    ScriptedPrompts prompts;
    SimulatorDriver sim;
    FaultyDriver driver;
    DetectorConnection connection;
    bool sbStartEnabled = false;
};

TEST(Connection, VersionDecision)
{
    struct Case {
        std::int32_t version;
        Answer answer;
        bool dialogOk;
        QString question;
        std::int32_t after;
    };
    const std::vector<Case> cases = {
        {3, Answer::No, false, {}, 3},      {2, Answer::No, false, kOlder, 2},
        {2, Answer::Yes, false, kOlder, 2}, // dialog cancelled
        {2, Answer::Yes, true, kOlder, 3},  {4, Answer::Yes, true, kNewer, 3},
        {4, Answer::No, true, kNewer, 4},
    };
    for (const Case& c : cases) {
        Rig rig(c.version);
        int dialogs = 0;
        rig.connection.setFirmwareUpdateDialog([&](FtHandle, const FirmwareImage&) {
            ++dialogs;
            return c.dialogOk ? FirmwareUpdateOutcome::Written : FirmwareUpdateOutcome::Cancelled;
        });
        rig.prompts.answer(c.answer);
        rig.tick();
        const auto& shown = rig.prompts.shown();
        if (c.question.isEmpty()) {
            EXPECT_TRUE(shown.empty()) << c.version;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.version;
            EXPECT_EQ(shown[0].text, c.question);
            EXPECT_EQ(shown[0].title, QStringLiteral("Quarvel Info"));
            EXPECT_EQ(dialogs, c.answer == Answer::Yes ? 1 : 0);
        }
        EXPECT_TRUE(rig.connection.detectorConnected());
        EXPECT_TRUE(rig.sbStartEnabled);
        EXPECT_EQ(rig.connection.firmwareVersion(), c.after);
        EXPECT_EQ(rig.connection.aboutVersionText(), VersionText(c.after));
        EXPECT_TRUE(rig.sim.linkConfigured());
        EXPECT_EQ(rig.sim.detector().mode(), SimulatedDetector::Mode::Spectrum);
    }
}

TEST(Connection, YesWithoutTheDialogActsAsCancelled)
{
    Rig rig(2);
    rig.prompts.answer(Answer::Yes);
    rig.tick();
    EXPECT_EQ(rig.connection.firmwareVersion(), 2);
    EXPECT_TRUE(rig.connection.detectorConnected());
}

TEST(Connection, ErrorPaths)
{
    struct Case {
        const char* failing;
        QStringList texts; // in order, questions included
        bool connected;
    };
    const std::vector<Case> cases = {
        // Link settings fail: Error 07, and the sequence goes on.
        {"purge", {linkMessage(LinkError::E07)}, true},
        {"baud", {linkMessage(LinkError::E07)}, true},
        // The device cannot be opened: Error 07 and nothing more to do with it.
        {"open", {linkMessage(LinkError::E07)}, false},
        // The version read fails: Error 09, then version 0 counts as older.
        {"queue", {linkMessage(LinkError::E09), kOlder}, true},
        {"read", {linkMessage(LinkError::E09), kOlder}, true},
        {"start", {linkMessage(LinkError::E11)}, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.driver.failing.insert(c.failing);
        rig.tick();
        EXPECT_EQ(rig.prompts.texts(), c.texts) << c.failing;
        EXPECT_EQ(rig.connection.detectorConnected(), c.connected) << c.failing;
        EXPECT_EQ(rig.sbStartEnabled, c.connected) << c.failing;
    }
}

TEST(Connection, WrongReplyLengthGivesError08AndKeepsTheEarlierVersion)
{
    Rig rig(2);
    rig.tick();
    ASSERT_EQ(rig.connection.firmwareVersion(), 2);
    // The detector is streaming. After a lost link it is asked again, but the
    // request does not get through: records keep arriving, more than four bytes.
    rig.driver.failing.insert("queue");
    rig.tick();
    ASSERT_FALSE(rig.connection.detectorConnected());
    rig.driver.failing.clear();
    rig.prompts.clear();
    // The command byte is swallowed, so the detector keeps streaming.
    rig.driver.failing.insert("write");
    rig.tick();
    rig.driver.failing.clear();
    QStringList texts = rig.prompts.texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], linkMessage(LinkError::E08));
    EXPECT_EQ(texts[1], kOlder);
    EXPECT_EQ(rig.connection.firmwareVersion(), 2);
}

// A detector may still be streaming when the program connects: after a short
// link loss, or when the program ended in the middle of a measurement. What is
// in flight must not be taken for the version reply.
TEST(Connection, ADetectorLeftStreamingGivesItsVersion)
{
    for (const char* history : {"link lost", "program ended"}) {
        Rig rig(3, 100000.0); // the link full, the chip's buffer too
        if (std::string(history) == "link lost") {
            rig.tick();
            ASSERT_TRUE(rig.connection.detectorConnected());
            rig.driver.failing.insert("queue");
            rig.tick();
            ASSERT_FALSE(rig.connection.detectorConnected());
            rig.driver.failing.clear();
        } else {
            FtHandle old = 0;
            rig.sim.openByDescription(QByteArray(SimulatorDriver::Description), old);
            SendCommand(rig.sim, old, cmd::StartDetector);
            rig.clock.advance(5000);
            rig.sim.close(old);
        }
        ASSERT_EQ(rig.sim.detector().mode(), SimulatedDetector::Mode::Spectrum) << history;
        rig.tick();
        EXPECT_TRUE(rig.prompts.shown().empty())
            << history << ": " << rig.prompts.texts().join('|').toStdString();
        EXPECT_EQ(rig.connection.firmwareVersion(), 3) << history;
        EXPECT_TRUE(rig.connection.detectorConnected()) << history;
        EXPECT_EQ(rig.sim.detector().mode(), SimulatedDetector::Mode::Spectrum) << history;
    }
}

TEST(Connection, DescriptionMatchesFirst14CharactersCaseSensitive)
{
    EXPECT_TRUE(DetectorConnection::isDetectorDescription("X-Ray Detector"));
    EXPECT_TRUE(DetectorConnection::isDetectorDescription("X-Ray Detector 2 (B)"));
    EXPECT_FALSE(DetectorConnection::isDetectorDescription("X-ray Detector"));
    EXPECT_FALSE(DetectorConnection::isDetectorDescription("X-Ray Detecto"));
    EXPECT_FALSE(DetectorConnection::isDetectorDescription(""));
}

TEST(Connection, NoDeviceOnlyCounts)
{
    Rig rig;
    rig.sim.unplug();
    for (int i = 0; i < 5; ++i)
        rig.tick();
    EXPECT_EQ(rig.driver.writes, 0);
    EXPECT_TRUE(rig.prompts.shown().empty());
    EXPECT_FALSE(rig.sbStartEnabled);
    EXPECT_EQ(rig.connection.aboutVersionText(), QStringLiteral("---"));
}

TEST(Connection, UnplugAndPlugInWhileIdle)
{
    Rig rig;
    rig.tick();
    ASSERT_TRUE(rig.sbStartEnabled);
    rig.sim.unplug();
    rig.tick();
    EXPECT_FALSE(rig.sbStartEnabled); // within one tick
    EXPECT_EQ(rig.connection.aboutVersionText(), QStringLiteral("---"));
    rig.sim.plugIn();
    rig.tick();
    EXPECT_TRUE(rig.sbStartEnabled); // within one more
    EXPECT_EQ(rig.sim.openHandleCount(), 1);
    EXPECT_TRUE(rig.prompts.shown().empty());
}

TEST(Connection, ATickDuringAQuestionDoesNotStartASecondDiscovery)
{
    Rig rig(2);
    int questions = 0;
    // The window's timer keeps firing while the question is open.
    class NestingPrompts final : public Prompts {
    public:
        NestingPrompts(DetectorConnection*& c, int& n) : c_(c), n_(n) {}
        void message(const QString&, const QString&) override {}
        void error(const QString&, const QString&) override {}
        Answer question(const QString&, const QString&, QuestionButtons, Answer) override
        {
            ++n_;
            c_->tmConnectTimer();
            return Answer::No;
        }
        QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }

    private:
        DetectorConnection*& c_;
        int& n_;
    };
    DetectorConnection* self = nullptr;
    NestingPrompts prompts(self, questions);
    DetectorConnection connection(rig.driver, rig.clock, prompts);
    self = &connection;
    connection.tmConnectTimer();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(connection.detectorConnected());
    EXPECT_EQ(rig.sim.openHandleCount(), 1);
}

TEST(Connection, ResetAndCloseAtShutdown)
{
    Rig rig;
    rig.tick();
    rig.connection.resetAndClose();
    EXPECT_EQ(rig.sim.detector().mode(), SimulatedDetector::Mode::Idle);
    EXPECT_EQ(rig.sim.openHandleCount(), 0);
    // The window stayed open (Cancel): the next tick notices and connects again.
    rig.tick();
    EXPECT_FALSE(rig.connection.detectorConnected());
    rig.tick();
    EXPECT_TRUE(rig.connection.detectorConnected());

    Rig failing;
    failing.tick();
    failing.driver.failing.insert("write");
    failing.connection.resetAndClose();
    EXPECT_EQ(failing.prompts.texts(), QStringList{linkMessage(LinkError::E12)});
}

TEST(Connection, ThousandUnplugCyclesAtRandomMoments)
{
    Rig rig;
    std::mt19937 gen(11);
    int ticks = 0;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        // Unplug or plug in at a random moment between ticks, sometimes twice.
        const int events = 1 + static_cast<int>(gen() % 2);
        for (int e = 0; e < events; ++e) {
            rig.clock.advance(gen() % 1000);
            if (rig.sim.plugged())
                rig.sim.unplug();
            else
                rig.sim.plugIn();
        }
        rig.connection.tmConnectTimer();
        ++ticks;
        ASSERT_EQ(rig.sbStartEnabled, rig.connection.detectorConnected());
        if (!rig.sim.plugged()) {
            ASSERT_FALSE(rig.sbStartEnabled) << "cycle " << cycle;
        } else if (!rig.sbStartEnabled) {
            // The tick found the old link dead; the next one connects.
            rig.clock.advance(1000);
            rig.connection.tmConnectTimer();
            ++ticks;
            ASSERT_TRUE(rig.sbStartEnabled) << "cycle " << cycle;
        }
        ASSERT_LE(rig.sim.openHandleCount(), 1);
    }
    EXPECT_TRUE(rig.prompts.shown().empty());
    EXPECT_GE(ticks, 1000);
}

} // namespace
} // namespace quarvel
