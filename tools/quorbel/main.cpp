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

// The deepest command the parser chose: the tool itself, render, params encode...
CLI::App& chosenCommand(CLI::App& app)
{
    CLI::App* command = &app;
    while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
    return *command;
}

// Its full name, "quorbel params encode".
std::string commandName(CLI::App& app)
{
    std::string name = app.get_name();
    for (CLI::App* sub = &app; !sub->get_subcommands().empty();) {
        sub = sub->get_subcommands().front();
        name += " " + sub->get_name();
    }
    return name;
}

// A word where a command was expected: CLI11 only says that one is required.
std::string parseErrorMessage(CLI::App& app, const CLI::ParseError& error)
{
    CLI::App& command = chosenCommand(app);
    const std::vector<CLI::App*> known = command.get_subcommands([](CLI::App*) { return true; });
    const std::vector<std::string> remaining = command.remaining();
    if (!known.empty() && !remaining.empty()) {
        std::string names;
        for (const CLI::App* sub : known) names += (names.empty() ? "" : ", ") + sub->get_name();
        return "unknown command '" + remaining.front() + "' (commands: " + names + ")";
    }
    return std::string(error.what()) + " (see --help)";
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
        quorbel::tool::addDemoCommand(app), quorbel::tool::addStudioCommand(app)};

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        reportError(commandName(app), parseErrorMessage(app, error));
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
