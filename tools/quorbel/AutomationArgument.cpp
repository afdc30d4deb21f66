/*
 * Turns the text of one --automate argument into a setting automation. The text is cut at its
 * first '=' into name and breakpoints, then at the commas, then at the first colon of each
 * breakpoint, and the first thing found wrong is thrown as a usage error. The duplicate check
 * works on finished automations, so it can run only once every --automate and --set has been
 * parsed.
 */
#include "tools/quorbel/AutomationArgument.h"

#include <cctype>
#include <cstdlib>

#include "toolkit/MessageText.h"
#include "toolkit/SettingValue.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

constexpr const char* kExample = "band4FrequencyHz=0:60,3:600,6:60";

// strtod over the whole text; nan, inf and out-of-range numbers parse, and
// the breakpoint check then names them.
bool parseSeconds(const std::string& text, double& seconds)
{
    // strtod skips leading white space, so " 3" has to be refused here. Empty text would consume
    // nothing yet still end at the end of the text, and so pass as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // Anything left over fails the parse: "3s" stops at the s.
    return end == text.c_str() + text.size();
}

// Keeps empty parts: "0:60,,6:60" gives three, and the empty middle one is then refused for want
// of a colon. Empty text gives one empty part, so "NAME=" is refused the same way.
std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

hostkit::SettingAutomation parseAutomateArgument(const std::string& argument)
{
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        throw usageError("--automate " + clipped(argument) + ": expected NAME=T:V[,T:V...], for example " + kExample);
    }
    const std::string name = argument.substr(0, equals);
    const ParamInfo* param = findSetting(name);
    if (param == nullptr) {
        throw usageError("--automate: unknown setting " + excerpt(name) + " (known: " + settingNames() + ")");
    }
    const std::string where = "--automate " + name + ": ";

    std::vector<hostkit::AutomationPoint> points;
    for (const std::string& breakpoint : splitAt(argument.substr(equals + 1), ',')) {
        const std::size_t colon = breakpoint.find(':');
        if (colon == std::string::npos) {
            throw usageError(where + "breakpoint " + excerpt(breakpoint) + " is not TIME:VALUE (for example " +
                             kExample + ")");
        }
        const std::string timeText = breakpoint.substr(0, colon);
        hostkit::AutomationPoint point;
        if (!parseSeconds(timeText, point.timeSeconds)) {
            throw usageError(where + "time " + excerpt(timeText) + " is not a number of seconds");
        }
        std::string problem;
        if (!parseSettingValue(*param, breakpoint.substr(colon + 1), point.value, problem)) {
            throw usageError(where + problem);
        }
        points.push_back(point);
    }
    // Whether a time goes back shows only against its neighbours, so this check needs the whole
    // list.
    const std::string problem = hostkit::automationProblem(points);
    if (!problem.empty()) throw usageError(where + problem);

    return automationOf(*param, std::move(points));
}

void checkAutomatedOnce(const std::vector<ParamChange>& changes,
                        const std::vector<hostkit::SettingAutomation>& automation)
{
    for (std::size_t i = 0; i < automation.size(); ++i) {
        // Setting ids index kParams directly, so the table must stay in id order from 0.
        const ParamInfo& param = kParams[automation[i].id()];
        for (std::size_t j = 0; j < i; ++j) {
            if (automation[j].id() == automation[i].id()) {
                throw usageError(std::string("--automate ") + param.name +
                                 ": the setting is automated twice; give all its breakpoints in one --automate");
            }
        }
        for (const ParamChange& change : changes) {
            if (change.param->id == automation[i].id()) {
                throw usageError(std::string("--automate ") + param.name +
                                 ": the setting is also given with --set; automate it, or set it, not both");
            }
        }
    }
}

}  // namespace quorbel::tool
