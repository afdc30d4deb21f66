#include "studio/module/StudioEffect.h"

#include <algorithm>
#include <utility>

namespace quorbel::studio {

StudioEffect::StudioEffect(const AK::PluginRegistration& record, AkUInt32 sampleRate, const tool::ParamBlock* block)
    : sampleRate_(sampleRate), samples_(2 * static_cast<std::size_t>(kMaxFrames), 0.0f)
{
    allocator_.keepHistory(false);
    buffer_.pData = samples_.data();
    buffer_.channelConfig.uNumChannels = 2;
    buffer_.uMaxFrames = kMaxFrames;

    params_ = record.pCreateParamFunc(&allocator_);
    if (params_ == nullptr) return;
    const AKRESULT initParams = block ? params_->Init(&allocator_, block->data(), kParamsBlockSize)
                                      : params_->Init(&allocator_, nullptr, 0);
    if (initParams != AK_Success) return;
    // Every effect the engine runs in place is an in-place effect plug-in.
    auto* effect = static_cast<AK::IAkInPlaceEffectPlugin*>(record.pCreateFunc(&allocator_));
    if (effect == nullptr) return;
    AkAudioFormat format;
    format.uSampleRate = sampleRate;
    format.channelConfig.uNumChannels = 2;
    if (effect->Init(&allocator_, &context_, params_, format) != AK_Success) {
        effect->Term(&allocator_);
        return;
    }
    effect_ = effect;
}

StudioEffect::~StudioEffect()
{
    if (effect_ != nullptr) effect_->Term(&allocator_);
    if (params_ != nullptr) params_->Term(&allocator_);
}

void StudioEffect::process(AkUInt16 frames, std::int64_t startFrame)
{
    player_.beforeBlock(startFrame, static_cast<double>(sampleRate_), [this](AkPluginParamID id, float value) {
        params_->SetParam(id, &value, sizeof value);
    });
    buffer_.uValidFrames = std::min(frames, kMaxFrames);
    effect_->Execute(&buffer_);
}

void StudioEffect::automate(const ParamInfo& param, std::vector<hostkit::AutomationPoint> points)
{
    lanes_.erase(std::remove_if(lanes_.begin(), lanes_.end(),
                                [&](const hostkit::SettingAutomation& lane) { return lane.id() == param.id; }),
                 lanes_.end());
    if (!points.empty()) {
        const auto shape = param.type == ParamType::Float ? hostkit::AutomationShape::Linear
                                                          : hostkit::AutomationShape::Step;
        lanes_.emplace_back(param.id, shape, std::move(points));
    }
    player_ = hostkit::AutomationPlayer(lanes_);
}

}  // namespace quorbel::studio
