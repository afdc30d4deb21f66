// quorbel studio: serves Quorbel Studio, the page that runs the plug-in's
// own DSP in the browser, on 127.0.0.1 until interrupted. The serving is
// done by quorbel-studio, which this command checks its options for and then
// runs in its own place.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/quorbel/Command.h"
#include "tools/fileio/ProgramFolder.h"
#include "toolkit/StudioPage.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

void runStudio(const StudioOptions& options)
{
    if (options.port < 0 || options.port > 65535) {
        throw usageError("--port " + std::to_string(options.port) + ": a port lies between 1 and 65535 (0: any free one)");
    }
    // The page `make studio` installs, and the server, are next to this program.
    const std::string root = options.root.empty() ? besideThisProgram("studio") : options.root;
    if (!holdsStudioPage(root)) throw runtimeError(missingPageMessage(root));

    const std::string program = besideThisProgram("quorbel-studio");
    const std::string port = std::to_string(options.port);
    std::vector<char*> arguments = {const_cast<char*>("quorbel-studio"), const_cast<char*>("--port"),
                                    const_cast<char*>(port.c_str()), const_cast<char*>("--root"),
                                    const_cast<char*>(root.c_str())};
    if (options.open) arguments.push_back(const_cast<char*>("--open"));
    arguments.push_back(nullptr);
    std::fflush(stdout);
    ::execv(program.c_str(), arguments.data());
    throw runtimeError("cannot start the studio server " + inQuotes(program) + ": " + std::strerror(errno) +
                       " (make build builds it next to quorbel)");
}

}  // namespace

Command addStudioCommand(CLI::App& app)
{
    auto options = std::make_shared<StudioOptions>();
    CLI::App* studio = app.add_subcommand(
        "studio", "Serve Quorbel Studio on 127.0.0.1: the plug-in's own DSP built to WebAssembly, running in the "
                  "browser, with live mid/side curves, band handles, playback with A/B and meters, automation, "
                  "presets and blocks, and offline WAV render. Runs until interrupted.");
    studio->add_option("--port", options->port, "Port to listen on (default: a free one)")->type_name("N");
    studio->add_flag("--open", options->open, "Start a browser on the page ($BROWSER or the desktop's default)");
    studio->add_option("--root", options->root, "Folder of the built page (default: studio/ next to this program)")
        ->type_name("DIR");
    studio->footer("\nThe page is built by 'make studio'. Example:\n  quorbel studio --open\n  quorbel studio --port 8080");
    return {studio, [options] { runStudio(*options); }};
}

}  // namespace quorbel::tool
