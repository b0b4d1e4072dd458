// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What Start and the long-term series do in the states the detector link can
// be in: connected, open but declared unusable by a failed update, absent, and
// in the middle of a firmware update.
#include "acquisition/window_bench.h"

#include "app/firmware_update_controller.h"
#include "detector/connection.h"
#include "detector/flash.h"
#include "values/settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace quarvel;

namespace {

const QString kOlder = QStringLiteral("Detector firmware version is older than Quarvel version!\r"
                                      "Should Quarvel update detector firmware?");
const QString kError13 = QStringLiteral("Error 13:\rConnection to detector failed at start!");

SimulatorConfig firmware(std::int32_t version)
{
    SimulatorConfig config;
    config.firmwareVersion = version;
    return config;
}

// The update question is answered Yes and "Update Firmware" pressed.
void agreeToUpdate(WindowBench& b)
{
    b.form.firmwareUpdate().FormFlash->setExecHook([](TFormFlash& f) {
        f.b_program->click();
        return f.result();
    });
    b.prompts.answer(Answer::Yes, QuestionButtons::YesNo);
}

} // namespace

TEST(DetectorStates, StartMeasuresOnlyOnAConnectedDetector)
{
    struct Case {
        const char* name;
        std::int32_t firmwareVersion;
        std::function<void(WindowBench&)> arrange;
        QStringList texts; // shown by Start
        bool measures;
    };
    const std::vector<Case> cases = {
        {"connected", 3, [](WindowBench& b) { b.connect(); }, {}, true},
        {"a handle open after a failed update",
         2,
         [](WindowBench& b) {
             b.detector.detector().setFlashFaults({false, 4});
             agreeToUpdate(b);
             b.form.tmConnectTimer();
             ASSERT_TRUE(b.form.connection().hasDevice());
             ASSERT_FALSE(b.form.detectorConnected());
         },
         {kError13},
         false},
        {"no handle",
         3,
         [](WindowBench& b) {
             b.detector.unplug();
             b.form.tmConnectTimer();
         },
         {kError13},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowBench b(firmware(c.firmwareVersion));
        c.arrange(b);
        b.prompts.clear();
        b.form.mnStartClick();
        EXPECT_EQ(b.prompts.texts(), c.texts);
        EXPECT_EQ(b.form.measuring(), c.measures);
        EXPECT_EQ(b.form.sbStart()->isChecked(), c.measures);
        if (c.measures) {
            b.poll(2);
            EXPECT_GT(b.total(), 0.0);
        } else {
            EXPECT_NE(b.detector.detector().mode(), SimulatedDetector::Mode::Spectrum)
                << "the detector was not started";
            EXPECT_TRUE(b.form.tmConnect().isActive());
        }
    }
}

// The update waits up to a second for each reply and keeps the window painted
// meanwhile, so the pause timer of a series fires in the middle of it. The
// next measurement must wait until the update is over: its purge and its
// polls would take the replies the update waits for.
TEST(DetectorStates, ASeriesWaitsForAFirmwareUpdateToEnd)
{
    WindowBench b(firmware(2));
    b.prompts.answer(Answer::No, QuestionButtons::YesNo); // keep the old firmware for now
    b.connect();
    b.form.settings().TFull_Default = 10;
    b.form.FormSet()->chbAuto->setChecked(true);
    b.form.FormSet()->ePeriod->setText(QStringLiteral("60"));
    b.form.FormSet()->eNAuto->setText(QStringLiteral("2"));
    b.form.mnStartAutoClick();
    b.poll(10);
    ASSERT_FALSE(b.form.measuring());
    ASSERT_TRUE(b.form.tmAuto().isActive());
    b.clock.advance(50000); // the next measurement is due

    // Unplugged and plugged in again in the pause: the connection finds the
    // old firmware again, and this time the user agrees to the update.
    b.detector.unplug();
    b.form.tmConnectTimer();
    b.detector.plugIn();
    agreeToUpdate(b);
    int timerTicks = 0;
    QObject::connect(b.form.firmwareUpdate().FormFlash->pb_progress, &QProgressBar::valueChanged,
                     [&](int) {
                         b.form.tmAutoTimer();
                         ++timerTicks;
                         EXPECT_FALSE(b.form.measuring());
                     });
    b.form.tmConnectTimer();
    EXPECT_GT(timerTicks, 20);
    EXPECT_EQ(b.prompts.texts(), QStringList({kOlder, kOlder}));
    EXPECT_TRUE(b.form.detectorConnected());
    EXPECT_EQ(b.detector.detector().flashPages().size(), 20u);
    EXPECT_EQ(b.form.connection().firmwareVersion(), 3);
    EXPECT_EQ(b.store().count(), 1) << "no measurement was begun meanwhile";

    ASSERT_TRUE(b.form.tmAuto().isActive());
    b.clock.advance(500);
    b.form.tmAutoTimer();
    EXPECT_TRUE(b.form.measuring());
    EXPECT_EQ(b.store().count(), 2);
    b.poll(10);
    EXPECT_GT(b.total(), 0.0);
    EXPECT_FALSE(b.form.flags().autoRunning) << "the series is complete";
}
