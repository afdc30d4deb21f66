/*
 * Takes a host session from settings to an effect ready to run: parameter object, single changes,
 * effect, then automation. The session gathers refusals as it goes, and checkSession turns them
 * into one thrown error.
 */
#include "toolkit/ToolSession.h"

#include "toolkit/ToolError.h"

namespace quorbel::tool {

void startSession(hostkit::HostSession& session, const SessionSettings& settings, AkUInt32 sampleRate,
                  AkUInt8 channels, const std::string& pluginPath)
{
    // An id past the table's end gets an empty name rather than an out-of-range read.
    session.nameSettings([](AkPluginParamID id) { return id < kParams.size() ? kParams[id].name : std::string(); });
    if (settings.initBlock) {
        session.makeParams(settings.initBlock->data(), kParamsBlockSize);
    } else {
        session.makeParams();
    }
    // Stops at a refused parameter object, before any change is set or an effect made.
    checkSession(session, pluginPath);
    for (const ParamChange& change : settings.changes) session.set(change.param->id, change.value);
    session.makeEffect(sampleRate, channels);
    checkSession(session, pluginPath);
    if (!settings.automation.empty()) session.automate(hostkit::AutomationPlayer(settings.automation));
}

void checkSession(const hostkit::HostSession& session, const std::string& pluginPath)
{
    if (!session.hasProblems()) return;
    std::string message = "the plug-in " + inQuotes(pluginPath);
    const std::vector<std::string> problems = session.problems();
    // Two problems A and B end up as "the plug-in 'x' A; B".
    for (std::size_t i = 0; i < problems.size(); ++i) message += (i == 0 ? " " : "; ") + problems[i];
    throw runtimeError(message);
}

}  // namespace quorbel::tool
