// quorbel: the Quorbel plug-in outside the game engine. Loads the built
// library the way the engine does and renders audio files through it,
// measures and plots its response, and reads and writes presets and
// parameter blocks.

#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/quorbel/Command.h"
#include "tools/quorbel/ToolError.h"

namespace {

using quorbel::tool::ExitCode;

// Every failure is one line: newlines inside a message become spaces.
void reportError(const std::string& where, const std::string& message)
{
    std::string line = message;
    for (char& c : line) {
        if (c == '\n') c = ' ';
    }
    std::cerr << where << ": " << line << "\n";
}

// The name of the deepest command the parser chose, "quorbel render" etc.
std::string commandName(CLI::App& app)
{
    std::string name = app.get_name();
    for (CLI::App* sub = &app;;) {
        const std::vector<CLI::App*> chosen = sub->get_subcommands();
        if (chosen.empty()) break;
        sub = chosen.front();
        name += " " + sub->get_name();
    }
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Runs the Quorbel mid/side equaliser plug-in outside the engine: loads the built library "
                 "as the engine does, renders audio files, measures its response, edits presets.",
                 "quorbel"};
    app.require_subcommand(1);
    app.footer("\nExit codes: 0 success, 1 runtime error (files, presets, the plug-in), 2 usage error.\n"
               "Run 'quorbel COMMAND --help' for the options of each command.");

    std::vector<quorbel::tool::Command> commands{
        quorbel::tool::addRenderCommand(app), quorbel::tool::addResponseCommand(app),
        quorbel::tool::addParamsCommand(app), quorbel::tool::addInfoCommand(app),
        quorbel::tool::addDemoCommand(app)};

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        reportError(commandName(app), std::string(error.what()) + " (see --help)");
        return static_cast<int>(ExitCode::Usage);
    }

    const std::string where = commandName(app);
    try {
        for (const quorbel::tool::Command& command : commands) {
            if (command.parser->parsed()) command.run();
        }
    } catch (const quorbel::tool::ToolError& error) {
        reportError(where, error.what());
        return static_cast<int>(error.code());
    } catch (const std::bad_alloc&) {
        reportError(where, "out of memory");
        return static_cast<int>(ExitCode::Runtime);
    } catch (const std::exception& error) {
        reportError(where, error.what());
        return static_cast<int>(ExitCode::Runtime);
    }
    return static_cast<int>(ExitCode::Success);
}
