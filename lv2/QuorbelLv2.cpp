#include "lv2/QuorbelLv2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorbel::lv2 {

namespace {

// Bits are compared instead of floats because -0 == 0 would hide a change, while a NaN, unequal to
// itself, would be sent again on every run.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Values beyond this are not written in decimals by lilv (it writes a
// string of zero bytes that reads back as 0), nor are NaN and infinities.
constexpr double kLargestInDecimals = 1e18;

bool inDecimals(float value) { return std::isfinite(value) && std::fabs(value) < kLargestInDecimals; }

// What a value becomes in lilv's text of control values: eight decimals,
// read back as a float.
float inEightDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.8f", static_cast<double>(value));
    return static_cast<float>(std::strtod(text, nullptr));
}

}  // namespace

bool QuorbelLv2::Restored::shownBy(float port) const
{
    if (bitsOf(port) == bitsOf(value)) return true;
    if (written) return port == value || bitsOf(port) == bitsOf(inText);
    // No text carries the value: the host wrote nothing (its port keeps
    // the default), or lilv's zero, or a value no text carries either.
    return bitsOf(port) == bitsOf(defaultValue) || port == 0.0f || !inDecimals(port);
}

// A declared 0 gives 4096, 8192 stays 8192, and 100000 is cut to 65535.
AkUInt16 QuorbelLv2::blockFramesFor(std::uint32_t declaredFrames)
{
    // An AkAudioBuffer counts its frames in 16 bits.
    return static_cast<AkUInt16>(std::min<std::uint32_t>(std::max<std::uint32_t>(declaredFrames, kDefaultBlockFrames),
                                                         0xFFFF));
}

QuorbelLv2::QuorbelLv2(const AK::PluginRegistration& record, AkUInt32 sampleRate, std::uint32_t declaredFrames)
    : sampleRate_(sampleRate),
      pool_(plugins::RealTimePool::reserveFor(blockFramesFor(declaredFrames))),
      session_(&record, hostkit::Bookkeeping::CountsOnly, pool_.source()),
      block_(2, blockFramesFor(declaredFrames))
{
}

void QuorbelLv2::connect(std::uint32_t port, void* data)
{
    if (port < kParamCount) {
        controls_[port] = static_cast<const float*>(data);
        return;
    }
    switch (port) {
    case kAudioInLeft:
        inLeft_ = static_cast<const float*>(data);
        break;
    case kAudioInRight:
        inRight_ = static_cast<const float*>(data);
        break;
    case kAudioOutLeft:
        outLeft_ = static_cast<float*>(data);
        break;
    case kAudioOutRight:
        outRight_ = static_cast<float*>(data);
        break;
    default:
        break;
    }
}

// Building the objects waits for the next run, when the control values can be read.
void QuorbelLv2::activate() { started_ = false; }

void QuorbelLv2::deactivate()
{
    session_.end();
    started_ = false;
}

float QuorbelLv2::port(std::uint32_t id) const
{
    // Every port is connected before run; one that is not keeps its default.
    return controls_[id] != nullptr ? *controls_[id] : kParams[id].defaultValue;
}

float QuorbelLv2::control(std::uint32_t id)
{
    const float value = port(id);
    Restored& restored = restored_[id];
    if (!restored.holds.load(std::memory_order_relaxed)) return value;
    const std::uint32_t bits = bitsOf(value);
    if (!restored.portSeen.load(std::memory_order_relaxed)) {
        if (!restored.shownBy(value)) {
            restored.holds.store(false, std::memory_order_relaxed);
            return value;
        }
        restored.portBits.store(bits, std::memory_order_relaxed);
        restored.portSeen.store(true, std::memory_order_relaxed);
    } else if (bits != restored.portBits.load(std::memory_order_relaxed)) {
        restored.holds.store(false, std::memory_order_relaxed);
        return value;
    }
    return restored.value;
}

// Makes the same choice as control() but records nothing, so a save between a restore and the next
// run still returns the restored values.
std::array<float, kParamCount> QuorbelLv2::save() const
{
    std::array<float, kParamCount> values{};
    for (std::uint32_t id = 0; id < kParamCount; ++id) {
        const Restored& restored = restored_[id];
        const float value = port(id);
        const bool holds = restored.holds.load(std::memory_order_relaxed) &&
                           (!restored.portSeen.load(std::memory_order_relaxed) ||
                            restored.portBits.load(std::memory_order_relaxed) == bitsOf(value));
        values[id] = holds ? restored.value : value;
    }
    return values;
}

void QuorbelLv2::restore(const std::array<float, kParamCount>& values)
{
    for (std::uint32_t id = 0; id < kParamCount; ++id) {
        Restored& restored = restored_[id];
        restored.value = values[id];
        restored.written = inDecimals(values[id]);
        restored.inText = restored.written ? inEightDecimals(values[id]) : 0.0f;
        restored.defaultValue = kParams[id].defaultValue;
        restored.portSeen.store(false, std::memory_order_relaxed);
        restored.holds.store(true, std::memory_order_relaxed);
    }
}

void QuorbelLv2::forgetRestored()
{
    for (Restored& restored : restored_) restored.holds.store(false, std::memory_order_relaxed);
}

void QuorbelLv2::start()
{
    session_.end();
    session_.makeParams();
    for (std::uint32_t id = 0; id < kParamCount; ++id) {
        const float value = control(id);
        session_.set(id, plugins::effectValueOf(kParams[id], value));
        sent_[id] = bitsOf(value);
    }
    session_.makeEffect(sampleRate_, 2);
    started_ = true;
}

void QuorbelLv2::sendChangedControls()
{
    for (std::uint32_t id = 0; id < kParamCount; ++id) {
        const float value = control(id);
        const std::uint32_t bits = bitsOf(value);
        if (bits == sent_[id]) continue;
        session_.set(id, plugins::effectValueOf(kParams[id], value));
        sent_[id] = bits;
    }
}

void QuorbelLv2::process(std::uint32_t offset, AkUInt16 frames)
{
    // Both inputs are read before either output is written: the host may
    // give an output the buffer of an input.
    std::memcpy(block_.channel(0), inLeft_ + offset, frames * sizeof(float));
    std::memcpy(block_.channel(1), inRight_ + offset, frames * sizeof(float));
    block_.setValidFrames(frames);
    // Without an effect (it could not be made) the audio passes as it came.
    if (session_.effect() != nullptr) session_.execute(block_);
    std::memcpy(outLeft_ + offset, block_.channel(0), frames * sizeof(float));
    std::memcpy(outRight_ + offset, block_.channel(1), frames * sizeof(float));
}

void QuorbelLv2::run(std::uint32_t frames)
{
    // Changes skipped by this return are not lost, since sent_ still holds the old bits.
    if (inLeft_ == nullptr || inRight_ == nullptr || outLeft_ == nullptr || outRight_ == nullptr) return;
    if (started_) {
        sendChangedControls();
    } else {
        start();
    }
    const AkUInt16 longest = block_.maxFrames();
    std::uint32_t done = 0;
    // With a block of 4096, 10000 frames run as 4096, 4096 and 1808; a run of 0 frames still makes
    // one pass.
    do {
        const auto count = static_cast<AkUInt16>(std::min<std::uint32_t>(frames - done, longest));
        process(done, count);
        done += count;
    } while (done < frames);
}

}  // namespace quorbel::lv2
