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
#include "tools/fileio/FatalSignals.h"
#include "toolkit/MessageText.h"
#include "tools/fileio/StandardStreams.h"
#include "toolkit/ToolError.h"

namespace {

using quorbel::tool::ExitCode;

// Messages quote input only in short excerpts; this is the last bound, for
// what libraries put in theirs.
constexpr std::size_t kLongestLine = 1000;

// Every failure is one line of plain text, whatever the libraries put in it.
void reportError(const std::string& where, const std::string& message)
{
    std::string line = message;
    for (char& c : line) {
        if (c == '\n') c = ' ';
    }
    std::cerr << quorbel::tool::oneLine(where + ": " + line, kLongestLine) << "\n";
}

// What the process returns once the command is done: its own code, but no
// success when a write to standard error was lost (there is then nowhere
// left to say so).
int exitStatus(ExitCode code)
{
    if (code == ExitCode::Success && quorbel::tool::standardErrorFailed()) return static_cast<int>(ExitCode::Runtime);
    return static_cast<int>(code);
}

// --help: what it printed must have arrived.
int helpStatus(CLI::App& app, const CLI::Error& help)
{
    const int status = app.exit(help);
    try {
        quorbel::tool::finishStandardOutput();
    } catch (const quorbel::tool::ToolError& error) {
        reportError(app.get_name(), error.what());
        return exitStatus(ExitCode::Runtime);
    }
    return status;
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
    quorbel::tool::reserveStandardDescriptors();
    quorbel::tool::installFatalSignalHandlers();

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
        return helpStatus(app, help);
    } catch (const CLI::CallForAllHelp& help) {
        return helpStatus(app, help);
    } catch (const CLI::ParseError& error) {
        reportError(commandName(app), parseErrorMessage(app, error));
        return exitStatus(ExitCode::Usage);
    }

    const std::string where = commandName(app);
    quorbel::tool::setSignalLinePrefix(where);
    try {
        for (const quorbel::tool::Command& command : commands) {
            if (command.parser->parsed()) command.run();
        }
        quorbel::tool::finishStandardOutput();
    } catch (const quorbel::tool::ToolError& error) {
        reportError(where, error.what());
        return exitStatus(error.code());
    } catch (const std::bad_alloc&) {
        reportError(where, "out of memory");
        return exitStatus(ExitCode::Runtime);
    } catch (const std::exception& error) {
        reportError(where, error.what());
        return exitStatus(ExitCode::Runtime);
    }
    return exitStatus(ExitCode::Success);
}
