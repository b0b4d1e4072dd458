// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/simulated_detector.h"

#include "base/clock.h"
#include "detector/protocol.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

// 11,520 bytes a second: one byte slot lasts 12500/144 microseconds.
constexpr std::uint64_t SlotNum = 144;
constexpr std::uint64_t SlotDen = 12500;

// Byte slots completed by time `us`.
std::uint64_t slotsDoneAt(std::uint64_t us)
{
    return us * SlotNum / SlotDen;
}
// The first slot that begins at or after `us`.
std::uint64_t firstSlotFrom(std::uint64_t us)
{
    return (us * SlotNum + SlotDen - 1) / SlotDen;
}
std::uint64_t slotStartUs(std::uint64_t slot)
{
    return (slot * SlotDen + SlotNum - 1) / SlotNum;
}

// What the detector's own transmit buffer holds before it drops records.
constexpr std::uint64_t TransmitBufferBytes = 512;
constexpr std::uint64_t CatchUpStepUs = 100000;
constexpr std::uint64_t EmptyRecordIntervalUs =
    1000000 / SimulatedDetector::OverloadEmptyRecordsPerSecond;

// The shaped pulse of the pulse view: a fast rise and an exponential decay.
constexpr int PreTriggerSamples = 40;
constexpr double SampleUs = 2.3;
constexpr double RiseUs = 1.0;
constexpr double DecayUs = 60.0;
// Electronic noise sits on every sample: a trace is as noisy as the line
// widths of the spectrum say, in the amplitude units of its samples.
constexpr double TraceNoise = SimDetectorModel::NoiseKeV * SimDetectorModel::AmplitudePerKeV;

double pulseShape(double dtUs)
{
    if (dtUs <= 0.0)
        return 0.0;
    static const double peakAt = std::log(DecayUs / RiseUs) * RiseUs * DecayUs / (DecayUs - RiseUs);
    static const double norm = std::exp(-peakAt / DecayUs) - std::exp(-peakAt / RiseUs);
    return (std::exp(-dtUs / DecayUs) - std::exp(-dtUs / RiseUs)) / norm;
}

} // namespace

SimulatedDetector::SimulatedDetector(Clock& clock, SimulatorConfig config)
    : clock_(clock), config_(config), sampler_(config.source), random_(config.seed),
      lastTick_(clock.tickCount()), firmwareVersion_(config.firmwareVersion)
{
    // A rate of 0 would stall the arrival clock; a very high one only fills
    // the link, which the transmit buffer already models.
    config_.rate = std::clamp(config_.rate, MinRate, MaxRate);
}

void SimulatedDetector::powerUp()
{
    lastTick_ = clock_.tickCount();
    mode_ = Mode::Idle;
    frame_.clear();
    frameExpected_ = 0;
    pulseLeftAtValid_ = false;
    havePending_ = false;
    replies_.clear();
    tx_.clear();
    nextFreeSlot_ = std::max(nextFreeSlot_, firstSlotFrom(nowUs_));
    hostQueue_.clear();
    hostHead_ = 0;
}

void SimulatedDetector::catchUp()
{
    const std::uint32_t tick = clock_.tickCount();
    const std::uint64_t target = nowUs_ + static_cast<std::uint64_t>(tick - lastTick_) * 1000;
    lastTick_ = tick;
    while (nowUs_ < target) {
        if (hostFull()) {
            // Everything sent until `target` would be lost anyway.
            skipTo(target);
            break;
        }
        advanceTo(std::min(target, nowUs_ + CatchUpStepUs));
    }
}

void SimulatedDetector::skipTo(std::uint64_t us)
{
    lostBytes_ +=
        static_cast<std::uint64_t>(slotsDoneAt(us) - std::min(slotsDoneAt(us), nextFreeSlot_));
    tx_.clear();
    havePending_ = false;
    replies_.clear();
    nowUs_ = us;
    nextFreeSlot_ = std::max(nextFreeSlot_, firstSlotFrom(us));
    nextArrivalUs_ = static_cast<double>(us) + random_.exponential(1e6 / config_.rate);
    nextEmptyUs_ = us + EmptyRecordIntervalUs;
}

void SimulatedDetector::advanceTo(std::uint64_t us)
{
    while (!replies_.empty() && replies_.front().readyUs <= us) {
        enqueueTx(replies_.front().readyUs, replies_.front().bytes, false);
        replies_.pop_front();
    }
    while (mode_ != Mode::Idle && !silent_) {
        if (!havePending_ && !makeNextRecord())
            break;
        if (overload_ && nextEmptyUs_ <= std::min(pending_.readyUs, us)) {
            // An empty record: a separator right after the previous one.
            enqueueTx(nextEmptyUs_, QByteArray(2, RecordSeparatorByte), true);
            nextEmptyUs_ += EmptyRecordIntervalUs;
            continue;
        }
        if (pending_.readyUs > us)
            break;
        enqueueTx(pending_.readyUs, pending_.bytes, true);
        havePending_ = false;
    }
    if (mode_ == Mode::Idle || silent_) {
        nextArrivalUs_ = std::max(nextArrivalUs_, static_cast<double>(us));
        nextEmptyUs_ = std::max(nextEmptyUs_, us);
    }
    nowUs_ = us;
    deliver(us);
}

void SimulatedDetector::enqueueTx(std::uint64_t readyUs, const QByteArray& bytes, bool mayDrop)
{
    const std::uint64_t earliest = firstSlotFrom(readyUs);
    const std::uint64_t start = std::max(nextFreeSlot_, earliest);
    if (mayDrop && start - earliest > TransmitBufferBytes) {
        // The transmit buffer is full: the record is lost, and so are the
        // events that come before the buffer has room again.
        const auto roomAt =
            static_cast<double>(slotStartUs(nextFreeSlot_ - TransmitBufferBytes / 2));
        if (nextArrivalUs_ < roomAt)
            nextArrivalUs_ = roomAt + random_.exponential(1e6 / config_.rate);
        return;
    }
    if (!tx_.empty()) {
        TxChunk& last = tx_.back();
        if (last.startSlot + static_cast<std::uint64_t>(last.bytes.size()) == start) {
            last.bytes.append(bytes);
            nextFreeSlot_ = start + static_cast<std::uint64_t>(bytes.size());
            return;
        }
    }
    tx_.push_back({start, bytes, 0});
    nextFreeSlot_ = start + static_cast<std::uint64_t>(bytes.size());
}

void SimulatedDetector::deliver(std::uint64_t us)
{
    const std::uint64_t done = slotsDoneAt(us);
    while (!tx_.empty()) {
        TxChunk& chunk = tx_.front();
        if (done <= chunk.startSlot)
            break;
        const auto upTo = static_cast<qsizetype>(std::min<std::uint64_t>(
            static_cast<std::uint64_t>(chunk.bytes.size()), done - chunk.startSlot));
        const qsizetype count = upTo - chunk.sent;
        if (count > 0) {
            linkBytes_ += static_cast<std::uint64_t>(count);
            const qsizetype room = QueueCapacity - (hostQueue_.size() - hostHead_);
            const qsizetype taken = std::min(count, std::max<qsizetype>(room, 0));
            hostQueue_.append(chunk.bytes.constData() + chunk.sent, taken);
            lostBytes_ += static_cast<std::uint64_t>(count - taken);
            chunk.sent = upTo;
        }
        if (chunk.sent < chunk.bytes.size()) {
            if (chunk.sent > 4096) {
                chunk.bytes.remove(0, chunk.sent);
                chunk.startSlot += static_cast<std::uint64_t>(chunk.sent);
                chunk.sent = 0;
            }
            break;
        }
        tx_.pop_front();
    }
}

bool SimulatedDetector::makeNextRecord()
{
    if (mode_ == Mode::Spectrum) {
        makeSpectrumRecord();
        return true;
    }
    return makePulseRecord();
}

void SimulatedDetector::makeSpectrumRecord()
{
    const double meanGapUs = 1e6 / config_.rate;
    // The chance that another photon follows within the pile-up time. Drawing
    // it, rather than the photons, keeps the work per slot the same at any rate.
    const double pileUpChance = -std::expm1(-PileUpUs / meanGapUs);
    QByteArray& rec = pending_.bytes;
    rec.resize(SpectrumRecordSize + 2);
    rec[0] = lowVoltage_ ? LowVoltageStatus : NormalStatus;
    double busyUntil = nextArrivalUs_;
    for (int j = 0; j < SpectrumSlots; ++j) {
        int lo = 0;
        int hi = 0;
        if (random_.uniform() < pileUpChance) {
            // The rejected pulse kept the detector busy as long as any other,
            // 200 us, which the report says with d = 0.
            hi = DeadTimeMark;
        } else {
            const int a = sampler_.amplitude(random_);
            lo = a & 0xFF;
            hi = (a >> 8) & 0xFF;
        }
        rec[1 + 2 * j] = static_cast<char>(lo);
        rec[2 + 2 * j] = static_cast<char>(hi);
        busyUntil = nextArrivalUs_ + BusyUs;
        // However many photons came while busy, the wait for the next one
        // from the end of the busy time is again exponential.
        nextArrivalUs_ = busyUntil + random_.exponential(meanGapUs);
    }
    rec[SpectrumRecordSize] = RecordSeparatorByte;
    rec[SpectrumRecordSize + 1] = RecordSeparatorByte;
    pending_.readyUs = static_cast<std::uint64_t>(std::ceil(busyUntil));
    havePending_ = true;
}

bool SimulatedDetector::makePulseRecord()
{
    const double meanGapUs = 1e6 / config_.rate;
    // A trace is taken of the first pulse that comes while the link is free:
    // a photon drawn after the link frees up is always taken, so the second
    // pass ends the search.
    double t = nextArrivalUs_;
    for (int pass = 0; pass < 2; ++pass) {
        t = nextArrivalUs_;
        nextArrivalUs_ = t + random_.exponential(meanGapUs);
        if (nextFreeSlot_ <= firstSlotFrom(static_cast<std::uint64_t>(std::ceil(t))))
            break;
        const auto freeAt = static_cast<double>(slotStartUs(nextFreeSlot_));
        if (nextArrivalUs_ < freeAt)
            nextArrivalUs_ = freeAt + random_.exponential(meanGapUs);
    }
    const double height = sampler_.amplitude(random_);
    // The trigger falls anywhere within a sample period.
    const double phaseUs = random_.uniform() * SampleUs;
    QByteArray& rec = pending_.bytes;
    rec.resize(PulseRecordSize + 2);
    for (int i = 0; i < PulseSamples; ++i) {
        const double dt = (i - PreTriggerSamples) * SampleUs + phaseUs;
        const double v = height * pulseShape(dt) + TraceNoise * random_.normal();
        const int sample = static_cast<int>(std::clamp(std::round(v), -32768.0, 32767.0));
        rec[2 * i] = static_cast<char>(sample & 0xFF);
        rec[2 * i + 1] = static_cast<char>((sample >> 8) & 0xFF);
    }
    rec[PulseRecordSize] = RecordSeparatorByte;
    rec[PulseRecordSize + 1] = RecordSeparatorByte;
    pending_.readyUs =
        static_cast<std::uint64_t>(std::ceil(t + (PulseSamples - PreTriggerSamples) * SampleUs));
    havePending_ = true;
    return true;
}

void SimulatedDetector::startStreaming(Mode mode)
{
    if (mode_ == Mode::Idle) {
        nextArrivalUs_ = static_cast<double>(nowUs_) + random_.exponential(1e6 / config_.rate);
        nextEmptyUs_ = nowUs_ + EmptyRecordIntervalUs;
    }
    mode_ = mode;
    havePending_ = false;
}

void SimulatedDetector::stopStreaming()
{
    mode_ = Mode::Idle;
    havePending_ = false;
}

void SimulatedDetector::queueReply(std::uint64_t delayUs, QByteArray bytes)
{
    replies_.push_back({nowUs_ + delayUs, std::move(bytes)});
}

void SimulatedDetector::write(QByteArrayView bytes)
{
    catchUp();
    for (const char c : bytes)
        handleByte(c);
}

void SimulatedDetector::handleByte(char c)
{
    if (frameExpected_ > 0) {
        frame_.append(c);
        if (frame_.size() == frameExpected_) {
            handleFrame();
            frame_.clear();
            frameExpected_ = 0;
        }
        return;
    }
    switch (c) {
    case 'k':
        // "k" within 50 ms of leaving the pulse mode is not taken.
        if (pulseLeftAtValid_ && nowUs_ - pulseLeftAtUs_ <= 50000)
            break;
        startStreaming(Mode::Spectrum);
        break;
    case 'f':
        if (mode_ == Mode::Spectrum) {
            startStreaming(Mode::Pulse);
        } else if (mode_ == Mode::Pulse) {
            stopStreaming();
            pulseLeftAtValid_ = true;
            pulseLeftAtUs_ = nowUs_;
        }
        break;
    case 'R':
        stopStreaming();
        break;
    case 'V': {
        stopStreaming();
        QByteArray replyBytes(VersionReplySize, '\0');
        replyBytes[0] = 'v';
        replyBytes[1] = static_cast<char>(firmwareVersion_ & 0xFF);
        replyBytes[2] = static_cast<char>((firmwareVersion_ >> 8) & 0xFF);
        replyBytes[3] = static_cast<char>((firmwareVersion_ >> 16) & 0xFF);
        queueReply(1000, replyBytes);
        break;
    }
    case 'E':
        stopStreaming();
        if (flashFaults_.neverAnswer)
            break;
        erased_ = true;
        pagesAccepted_ = 0;
        configsAccepted_ = 0;
        pageFrames_ = 0;
        flashPages_.clear();
        flashConfig_.clear();
        firmwareVersion_ = 0;
        queueReply(30000, QByteArray(1, reply::EraseDone));
        break;
    case cmd::WritePage:
        stopStreaming();
        frame_ = QByteArray(1, c);
        frameExpected_ = PageFrameSize;
        break;
    case cmd::WriteConfig:
        stopStreaming();
        frame_ = QByteArray(1, c);
        frameExpected_ = ConfigFrameSize;
        break;
    default: // 'X' prefixes the start command; anything else is ignored
        break;
    }
}

void SimulatedDetector::handleFrame()
{
    // Frames are always read to their end, so that their bytes are never
    // taken for commands, but a hung controller acts on none of them.
    if (flashFaults_.neverAnswer)
        return;
    const auto byteAt = [this](qsizetype i) { return static_cast<std::uint8_t>(frame_[i]); };
    const std::uint32_t address =
        byteAt(1) | (std::uint32_t{byteAt(2)} << 8) | (std::uint32_t{byteAt(3)} << 16);
    if (frame_[0] == cmd::WritePage) {
        const int number = pageFrames_++;
        const bool good = byteAt(PageFrameSize - 1) == PageFrameChecksum(frame_) && erased_ &&
                          address % 0x80 == 0 && address < ProgramMemoryEnd &&
                          number != flashFaults_.rejectedPage;
        if (good) {
            FlashPage words{};
            for (int k = 0; k < PageWords; ++k) {
                std::uint64_t w = 0;
                for (int b = 0; b < 5; ++b)
                    w = (w << 8) | byteAt(5 * (k + 1) - 1 + b);
                words[k] = w;
            }
            flashPages_[address] = words;
            ++pagesAccepted_;
        }
        queueReply(8000, QByteArray(1, good ? reply::Accepted : reply::DataError));
        return;
    }
    const bool good = erased_ && address >= ConfigFirst && address < ConfigEnd;
    if (good) {
        flashConfig_[address] =
            (std::uint32_t{byteAt(4)} << 16) | (std::uint32_t{byteAt(5)} << 8) | byteAt(6);
        if (++configsAccepted_ == 6 && pagesAccepted_ >= 20) {
            firmwareVersion_ = UpdatedFirmwareVersion;
            erased_ = false;
        }
    }
    queueReply(2000, QByteArray(1, good ? reply::Accepted : reply::DataError));
}

void SimulatedDetector::setOverload(bool on)
{
    catchUp();
    overload_ = on;
    nextEmptyUs_ = std::max(nextEmptyUs_, nowUs_);
}

void SimulatedDetector::setSilent(bool on)
{
    catchUp();
    silent_ = on;
    havePending_ = false;
}

std::uint32_t SimulatedDetector::queued()
{
    catchUp();
    return static_cast<std::uint32_t>(hostQueue_.size() - hostHead_);
}

std::uint32_t SimulatedDetector::read(char* buffer, std::uint32_t size)
{
    catchUp();
    const auto count =
        static_cast<std::uint32_t>(std::min<qsizetype>(size, hostQueue_.size() - hostHead_));
    std::copy_n(hostQueue_.constData() + hostHead_, count, buffer);
    hostHead_ += count;
    if (hostHead_ == hostQueue_.size()) {
        hostQueue_.clear();
        hostHead_ = 0;
    } else if (hostHead_ > 65536 && hostHead_ > hostQueue_.size() / 2) {
        hostQueue_.remove(0, hostHead_);
        hostHead_ = 0;
    }
    return count;
}

void SimulatedDetector::purgeReceive()
{
    catchUp();
    hostQueue_.clear();
    hostHead_ = 0;
}

void SimulatedDetector::purgeTransmit()
{
    // Commands leave the host at once; nothing waits on the way out.
    catchUp();
}

} // namespace quarvel
