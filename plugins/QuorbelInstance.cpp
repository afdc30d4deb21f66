/*
 * Carries one instance's settings and audio between the host's calls and the hosted effect. Host
 * values land in atomics; each run turns them into effect values with sentValue(), passes them to
 * the session through start() or sendChangedSettings(), and then moves the audio through block_ in
 * process(). The peaks gathered there stay in held_ until meter() publishes them as dB through
 * peakDb_, which value() reads. started_ picks between the two ways of sending: activate() and
 * deactivate() clear it, and start() sets it.
 */
#include "plugins/QuorbelInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorbel::plugins {

namespace {

// Comparing bits instead of floats lets a NaN equal itself, so it is not sent again every run, and
// tells 0.0 from -0.0.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float decibels(float peak)
{
    // Written as a negated test so that a NaN lands here along with zero, whose logarithm would be
    // minus infinity.
    if (!(peak > 0.0f)) return kMeterFloorDb;
    const float db = 20.0f * std::log10(peak);
    // A peak of 0.5 reads about -6.02 dB; a peak of 16 would be 24.08 and is held to 24.
    return std::min(std::max(db, kMeterFloorDb), kMeterCeilingDb);
}

}  // namespace

// Both limits apply before the narrowing cast, which would otherwise wrap: 0 and 512 give 4096,
// 8192 stays, and 100000 gives 65535.
AkUInt16 QuorbelInstance::blockFramesFor(std::uint32_t declaredFrames)
{
    // An AkAudioBuffer counts its frames in 16 bits.
    return static_cast<AkUInt16>(
        std::min<std::uint32_t>(std::max<std::uint32_t>(declaredFrames, kDefaultBlockFrames), 0xFFFF));
}

float QuorbelInstance::effectValue(std::uint32_t id, float value) { return effectValueOf(kParams[id], value); }

// The pool and the block are sized from the same count, so the reserve covers the longest block
// that process() fills. The pool's source holds the pool's address, which is why pool_ must exist
// first and stay in place.
QuorbelInstance::QuorbelInstance(const AK::PluginRegistration& record, AkUInt32 sampleRate,
                                 std::uint32_t declaredFrames)
    : sampleRate_(sampleRate),
      pool_(RealTimePool::reserveFor(blockFramesFor(declaredFrames))),
      session_(&record, hostkit::Bookkeeping::CountsOnly, pool_.source()),
      block_(2, blockFramesFor(declaredFrames))
{
    for (std::uint32_t id = 0; id < kSettingCount; ++id) values_[id].store(kParams[id].defaultValue);
    for (std::atomic<float>& db : peakDb_) db.store(kMeterFloorDb);
}

// The value is kept just as the host gave it and reaches the effect at the next run. Relaxed order
// is enough because each setting stands alone; two set together may still arrive in different
// runs.
void QuorbelInstance::setValue(std::uint32_t index, float value)
{
    if (index < kSettingCount) {
        values_[index].store(value, std::memory_order_relaxed);
    } else if (index == kBypassParameter) {
        bypass_.store(value, std::memory_order_relaxed);
    }
}

float QuorbelInstance::value(std::uint32_t index) const
{
    if (index < kSettingCount) return values_[index].load(std::memory_order_relaxed);
    if (index == kBypassParameter) return bypass_.load(std::memory_order_relaxed);
    if (index == kOutputPeakLeft) return peakDb_[0].load(std::memory_order_relaxed);
    if (index == kOutputPeakRight) return peakDb_[1].load(std::memory_order_relaxed);
    return 0.0f;
}

void QuorbelInstance::activate() { started_ = false; }

void QuorbelInstance::deactivate()
{
    session_.end();
    started_ = false;
    // Without this, the first meter reading after the next activation would start from the old
    // peak.
    held_ = {};
    for (std::atomic<float>& db : peakDb_) db.store(kMeterFloorDb, std::memory_order_relaxed);
}

// Under bypass only the toggles are replaced, so other changes still reach the effect. values_
// keeps the real on/off states, and lifting the bypass shows up as an ordinary difference from
// sent_.
float QuorbelInstance::sentValue(std::uint32_t id) const
{
    if (controlKind(kParams[id]) == ControlKind::Toggle && bypass_.load(std::memory_order_relaxed) >= 0.5f) {
        return 0.0f;
    }
    return effectValue(id, values_[id].load(std::memory_order_relaxed));
}

void QuorbelInstance::start()
{
    // Ends any session still open, as when activate() comes twice with no deactivate() between.
    session_.end();
    session_.makeParams();
    for (std::uint32_t id = 0; id < kSettingCount; ++id) {
        const float value = sentValue(id);
        session_.set(id, value);
        // Records what the parameter object holds, so that the next run sends only differences.
        sent_[id] = bitsOf(value);
    }
    session_.makeEffect(sampleRate_, 2);
    // Set even when no effect could be made: later runs then pass the audio through and do not try
    // again until the next activation.
    started_ = true;
}

void QuorbelInstance::sendChangedSettings()
{
    for (std::uint32_t id = 0; id < kSettingCount; ++id) {
        const float value = sentValue(id);
        const std::uint32_t bits = bitsOf(value);
        if (bits == sent_[id]) continue;
        session_.set(id, value);
        sent_[id] = bits;
    }
}

void QuorbelInstance::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                              std::uint32_t offset, AkUInt16 frames)
{
    std::memcpy(block_.channel(0), inLeft + offset, frames * sizeof(float));
    std::memcpy(block_.channel(1), inRight + offset, frames * sizeof(float));
    block_.setValidFrames(frames);
    // Without an effect (it could not be made) the audio passes as it came.
    if (session_.effect() != nullptr) session_.execute(block_);
    std::memcpy(outLeft + offset, block_.channel(0), frames * sizeof(float));
    std::memcpy(outRight + offset, block_.channel(1), frames * sizeof(float));
    for (int channel = 0; channel < 2; ++channel) {
        const float* samples = block_.channel(channel);
        // Starts from the held peak, so the pieces of a long run add up to one peak.
        float peak = held_[channel];
        // With this argument order std::max keeps the running peak when the sample is NaN.
        for (AkUInt16 i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
        held_[channel] = peak;
    }
}

void QuorbelInstance::meter(std::uint32_t frames)
{
    // The meter shows what it held, raised by process() to this run's peak,
    // and lets it fall over this run's length before the next.
    for (int channel = 0; channel < 2; ++channel) {
        peakDb_[channel].store(decibels(held_[channel]), std::memory_order_relaxed);
    }
    // For 480 frames at 48000 Hz the fall is 24 * 0.01 = 0.24 dB, a factor of about 0.973. The
    // peak is held as a linear value so that process() can compare it with samples directly.
    const float fallDb = kMeterFallDbPerSecond * static_cast<float>(frames) / static_cast<float>(sampleRate_);
    const float fall = std::pow(10.0f, -fallDb / 20.0f);
    for (float& held : held_) held *= fall;
}

void QuorbelInstance::run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          std::uint32_t frames)
{
    if (inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr) return;
    if (started_) {
        sendChangedSettings();
    } else {
        start();
    }
    const AkUInt16 longest = block_.maxFrames();
    std::uint32_t done = 0;
    // With 4096 frames reserved, a run of 10000 goes as 4096, 4096 and 1808. A run of 0 frames
    // skips the loop but has still sent its settings.
    while (done < frames) {
        const auto count = static_cast<AkUInt16>(std::min<std::uint32_t>(frames - done, longest));
        process(inLeft, inRight, outLeft, outRight, done, count);
        done += count;
    }
    meter(frames);
}

}  // namespace quorbel::plugins
