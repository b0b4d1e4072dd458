// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detector/protocol.h"
#include "detector/sim_random.h"
#include "detector/sim_sources.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <deque>
#include <map>

namespace quarvel {

class Clock;

struct SimulatorConfig {
    SimSource source = SimSource::Fe55;
    // Photons per second that the detector stops: what it would count without
    // dead time.
    double rate = 1500.0;
    std::int32_t firmwareVersion = 3;
    std::uint64_t seed = 1;
};

// Ways the simulated detector can fail a firmware update.
struct FlashFaults {
    // Takes no update command and answers none, as a detector whose
    // controller hangs.
    bool neverAnswer = false;
    // The page frame with this number (0 = the first after the erase) is
    // answered "F" and not written; -1 for none.
    int rejectedPage = -1;
};

// The detector with its USB serial chip and the host driver's receive queue, in
// process. It answers the commands the program writes as the real detector
// does and streams records paced by the clock: never more than the 11,520
// bytes a second that 115200 baud 8N1 carries. A command that stops the stream
// does not empty the chip: what it holds still goes out. What nobody reads piles up in
// the receive queue up to QueueCapacity bytes; beyond that new bytes are lost,
// as in a driver whose buffer is full. The stream depends only on the seed and
// on when (on the clock) the commands came.
class SimulatedDetector {
public:
    enum class Mode { Idle, Spectrum, Pulse };

    static constexpr std::uint32_t QueueCapacity = 1u << 20;
    // Every photon the detector takes keeps it busy this long; photons that
    // arrive meanwhile are lost (a non-paralysable dead time).
    static constexpr double BusyUs = 200.0;
    // A second photon this soon after the first spoils its pulse: the detector
    // rejects it and reports its busy time instead of an event.
    static constexpr double PileUpUs = 10.0;
    // Empty records per second while overloaded.
    static constexpr int OverloadEmptyRecordsPerSecond = 5;
    // Status byte of a record sent while the USB supply voltage is too low.
    static constexpr char LowVoltageStatus = 0x3F;
    // The version the device reports after a complete firmware update.
    static constexpr std::int32_t UpdatedFirmwareVersion = 3;
    // Program memory ends here: pages at or above it are refused.
    static constexpr std::uint32_t ProgramMemoryEnd = 0x8000;
    static constexpr std::uint32_t ConfigFirst = 0xF80000;
    static constexpr std::uint32_t ConfigEnd = 0xF80010;
    static constexpr double MinRate = 0.01;
    static constexpr double MaxRate = 1e7;

    SimulatedDetector(Clock& clock, SimulatorConfig config);

    // --- the chip and the driver queue; each call first catches up with the clock
    void write(QByteArrayView bytes);
    std::uint32_t queued();
    std::uint32_t read(char* buffer, std::uint32_t size);
    void purgeReceive();
    void purgeTransmit();

    // --- switches for tests and demonstrations
    void setLowVoltage(bool on) { lowVoltage_ = on; }
    void setOverload(bool on);
    void setSilent(bool on);
    // Everything as after plugging the device in: idle, queues empty.
    void powerUp();
    void setFlashFaults(FlashFaults faults) { flashFaults_ = faults; }

    // What the firmware update wrote since the last erase: page address to its
    // 64 words, configuration address to its value.
    using FlashPage = std::array<std::uint64_t, PageWords>;
    const std::map<std::uint32_t, FlashPage>& flashPages() const { return flashPages_; }
    const std::map<std::uint32_t, std::uint32_t>& flashConfig() const { return flashConfig_; }

    Mode mode() const { return mode_; }
    std::int32_t firmwareVersion() const { return firmwareVersion_; }
    const SimulatorConfig& config() const { return config_; }
    // Bytes lost because the receive queue was full.
    std::uint64_t lostBytes() const { return lostBytes_; }
    // Bytes the link has carried since power-up.
    std::uint64_t linkBytes() const { return linkBytes_; }

private:
    struct Pending {
        std::uint64_t readyUs = 0;
        QByteArray bytes;
    };
    struct TxChunk {
        std::uint64_t startSlot = 0;
        QByteArray bytes;
        qsizetype sent = 0;
    };

    void catchUp();
    void advanceTo(std::uint64_t us);
    void skipTo(std::uint64_t us);
    void handleByte(char c);
    void handleFrame();
    void startStreaming(Mode mode);
    void stopStreaming();
    void queueReply(std::uint64_t delayUs, QByteArray bytes);
    bool makeNextRecord(); // into pending_
    void makeSpectrumRecord();
    bool makePulseRecord();
    void enqueueTx(std::uint64_t readyUs, const QByteArray& bytes, bool mayDrop);
    void deliver(std::uint64_t us);
    bool hostFull() const { return hostQueue_.size() - hostHead_ >= QueueCapacity; }

    Clock& clock_;
    SimulatorConfig config_;
    SourceSampler sampler_;
    SimRandom random_;

    std::uint32_t lastTick_ = 0;
    std::uint64_t nowUs_ = 0;

    Mode mode_ = Mode::Idle;
    bool lowVoltage_ = false;
    bool overload_ = false;
    bool silent_ = false;
    std::int32_t firmwareVersion_;

    // command parser
    QByteArray frame_;
    qsizetype frameExpected_ = 0;
    bool pulseLeftAtValid_ = false;
    std::uint64_t pulseLeftAtUs_ = 0;
    bool erased_ = false;
    int pagesAccepted_ = 0;
    int configsAccepted_ = 0;
    int pageFrames_ = 0;
    FlashFaults flashFaults_;
    std::map<std::uint32_t, FlashPage> flashPages_;
    std::map<std::uint32_t, std::uint32_t> flashConfig_;

    // stream generation
    double nextArrivalUs_ = 0; // the next photon the detector can take
    std::uint64_t nextEmptyUs_ = 0;
    bool havePending_ = false;
    Pending pending_;
    std::deque<Pending> replies_;

    // the link: slot n carries one byte from n * 12500 / 144 us on
    std::uint64_t nextFreeSlot_ = 0;
    std::deque<TxChunk> tx_;

    QByteArray hostQueue_;
    qsizetype hostHead_ = 0;
    std::uint64_t lostBytes_ = 0;
    std::uint64_t linkBytes_ = 0;
};

} // namespace quarvel
