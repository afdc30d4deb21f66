// A plug-in that runs but is refused something, or refuses something: render,
// response, demo and info fail with exit code 1 and one line saying what was
// refused, and write no output that looks complete.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::tooltest {
namespace {

// Each row of one table is run through the tool in its own scratch folder, and the exit code,
// standard error and the folder are then checked. A row keeps its file arguments as placeholders,
// because the folder's path exists only once the loop has made the folder. The checks do not stop
// the test, so one failing row still lets the later rows run.
constexpr int kRuntime = 1;

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;  // "@name" stands for that file in the scratch folder
    std::vector<std::string> messageParts;
    std::vector<std::string> notWritten;
};

TEST(Refusals, EachFailsTheCommandAndSaysWhatWasRefused)
{
    const std::string hungry = QUORBEL_STAND_IN_HUNGRY_PATH;
    const std::string picky = QUORBEL_STAND_IN_PICKY_PATH;
    // The size is the largest std::size_t less 8, which is 18446744073709551607 where that type
    // has 64 bits. The expected text ends at the colon, so whatever the message says after it
    // stays open.
    const std::string memory = "had 1 allocation request refused by the host allocator, the first for " +
                               std::to_string(static_cast<std::size_t>(-1) - 8) + " bytes from StandInEffect.cpp:";
    const RefusalCase cases[] = {
        {"render without the plug-in's scratch memory",
         {"render", "@in.wav", "@out.wav", "--plugin", hungry},
         {"the plug-in '" + hungry + "'", memory},
         {"out.wav"}},
        {"response without the plug-in's scratch memory",
         {"response", "--plugin", hungry, "--csv", "@r.csv"},
         {memory},
         {"r.csv"}},
        {"demo without the plug-in's scratch memory",
         {"demo", "--out", "@demo", "--plugin", hungry},
         {memory},
         {"demo/output.wav", "demo/response.svg"}},
        {"render with a refused --set",
         {"render", "@in.wav", "@out.wav", "--plugin", picky, "--set", "band4Q=2"},
         {"refused SetParam of band4Q = 2 (result 31)"},
         {"out.wav"}},
        {"render with a refused automated setting",
         {"render", "@in.wav", "@out.wav", "--plugin", picky, "--automate", "band4Q=0:1,0.01:2"},
         {"refused SetParam of band4Q = 1 before frame 0 (result 31)"},
         {"out.wav"}},
    };
    // A new folder for each row keeps an out.wav left by one row from failing the notWritten check
    // of another.
    for (const RefusalCase& c : cases) {
        ScratchFolder folder;
        writeAudio(folder.file("in.wav"), testAudio(2, 3000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        std::vector<std::string> arguments;
        // "@demo" becomes the path of demo inside the folder, while options and plug-in paths pass
        // through as they are. front() needs a non-empty argument, so a row must not hold an empty
        // string.
        for (const std::string& a : c.arguments) arguments.push_back(a.front() == '@' ? folder.file(a.substr(1)) : a);
        const ToolResult run = runQuorbel(arguments);
        const std::string what = std::string(c.name) + " (" + commandLine(arguments) + ")";

        EXPECT_EQ(run.exitCode, kRuntime) << what << "\n" << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << what << ": stderr was\n" << run.err;
        for (const std::string& part : c.messageParts) {
            EXPECT_NE(run.err.find(part), std::string::npos) << what << ": no '" << part << "' in\n" << run.err;
        }
        for (const std::string& name : c.notWritten) {
            EXPECT_FALSE(exists(folder.file(name))) << what << ": " << name << " was written";
        }
    }
}

}  // namespace
}  // namespace quorbel::tooltest
