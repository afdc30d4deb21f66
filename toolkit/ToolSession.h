#pragma once
// The tool's side of a host session: the settings of the command line go in
// the way the engine hands them over, and whatever the session saw refused
// comes out as the tool's error.

#include <string>

#include "hostkit/HostSession.h"
#include "toolkit/SessionSettings.h"

namespace quorbel::tool {

// The parameter object with the stored block (or none), each --set through
// SetParam, the effect initialised at this rate and channel count, and the
// automation handed to the session. Throws a runtime ToolError naming what
// the plug-in refused.
void startSession(hostkit::HostSession& session, const SessionSettings& settings, AkUInt32 sampleRate,
                  AkUInt8 channels, const std::string& pluginPath);

// Throws a runtime ToolError that names the plug-in and says what was refused
// (a call, an allocation) and, once the session has ended, which blocks the
// plug-in kept, freed wrongly or wrote past. Does nothing when all went well.
void checkSession(const hostkit::HostSession& session, const std::string& pluginPath);

}  // namespace quorbel::tool
