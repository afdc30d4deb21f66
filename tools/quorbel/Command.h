#pragma once
// One subcommand of the tool: its CLI11 parser and what runs when the command
// line chose it. Each command lives in its own file.

#include <functional>

#include <CLI/CLI.hpp>

namespace quorbel::tool {

struct Command {
    CLI::App* parser = nullptr;
    std::function<void()> run;  // throws a ToolError on failure
};

Command addRenderCommand(CLI::App& app);
Command addResponseCommand(CLI::App& app);
Command addParamsCommand(CLI::App& app);
Command addInfoCommand(CLI::App& app);
Command addDemoCommand(CLI::App& app);
Command addStudioCommand(CLI::App& app);

}  // namespace quorbel::tool
