/*
 * Runs one plug-in instance block by block, with optional automation of its settings. The
 * constructor makes the parameter object before the effect; automate then edits the lanes and
 * rebuilds the player, and process lets that player send due values through the session before the
 * buffer is executed.
 */
#include "studio/module/StudioEffect.h"

#include <algorithm>
#include <utility>

#include "toolkit/SessionSettings.h"

namespace quorbel::studio {

StudioEffect::StudioEffect(const AK::PluginRegistration& record, AkUInt32 sampleRate, const tool::ParamBlock* block)
    : sampleRate_(sampleRate), session_(&record, hostkit::Bookkeeping::LiveBlocks), block_(2, kMaxFrames)
{
    if (block) {
        session_.makeParams(block->data(), kParamsBlockSize);
    } else {
        session_.makeParams();
    }
    session_.makeEffect(sampleRate, 2);
}

void StudioEffect::process(AkUInt16 frames, std::int64_t startFrame)
{
    player_.beforeBlock(startFrame, static_cast<double>(sampleRate_),
                        [this](AkPluginParamID id, float value) { session_.set(id, value); });
    // Clamped to the buffer's capacity: a request for 5000 frames runs 4096.
    block_.buffer().uValidFrames = std::min(frames, kMaxFrames);
    session_.execute(block_);
}

void StudioEffect::automate(const ParamInfo& param, std::vector<hostkit::AutomationPoint> points)
{
    // Dropping the old lane first keeps at most one per setting.
    lanes_.erase(std::remove_if(lanes_.begin(), lanes_.end(),
                                [&](const hostkit::SettingAutomation& lane) { return lane.id() == param.id; }),
                 lanes_.end());
    if (!points.empty()) {
        lanes_.push_back(tool::automationOf(param, std::move(points)));
    }
    player_ = hostkit::AutomationPlayer(lanes_);
}

}  // namespace quorbel::studio
