/*
 * Starts the linked plug-in in a host session and ends the program with status 1 when a problem is
 * found. The record is looked up before the base session is built; the constructor then starts it
 * and runs an empty block. Later settings go through apply, which runs another empty block before
 * it checks for problems.
 */
#include "bench/BenchSession.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "hostkit/PluginLibrary.h"

namespace quorbel::bench {

namespace {

const AK::PluginRegistration* linkedRecord()
{
    // Static, so that the list outlives the call that returns a record found in it.
    static hostkit::PluginLibrary list = hostkit::PluginLibrary::linked(g_pAKPluginList, "quorbel_bench");
    const AK::PluginRegistration* record = list.find(kPluginType, kCompanyID, kPluginID);
    if (record == nullptr) {
        std::fprintf(stderr, "quorbel_bench: %s\n", list.error().c_str());
        std::exit(1);
    }
    return record;
}

}  // namespace

BenchSession::BenchSession(AkUInt32 sampleRate) : HostSession(linkedRecord(), hostkit::Bookkeeping::CountsOnly)
{
    start(sampleRate);
    executeEmptyBlock();
    exitOnProblems();
}

BenchSession::~BenchSession()
{
    end();
    // Checked after end(), so that problems met while shutting down count too.
    exitOnProblems();
}

void BenchSession::apply(std::initializer_list<std::pair<AkPluginParamID, float>> settings)
{
    for (const auto& [id, value] : settings) set(id, value);
    executeEmptyBlock();
    exitOnProblems();
}

void BenchSession::executeEmptyBlock()
{
    HostBlock empty(2, 1, 0);
    execute(empty);
}

void BenchSession::exitOnProblems()
{
    if (!hasProblems()) return;
    std::string message;
    // Two problems a and b are joined as "a; b".
    for (const std::string& problem : problems()) message += (message.empty() ? "" : "; ") + problem;
    std::fprintf(stderr, "quorbel_bench: the plug-in %s\n", message.c_str());
    std::exit(1);
}

void applySplitSettings(BenchSession& session)
{
    session.apply({
        {0, 1}, {1, 0}, {2, 6}, {3, 5000}, {4, 1}, {5, 1},     // band 1: high shelf +6 dB on mid
        {6, 1}, {7, 0}, {8, -4}, {9, 1000}, {10, 1},           // band 2: -4 dB at 1 kHz on mid
        {11, 1}, {12, 1}, {13, 3}, {14, 500}, {15, 2},         // band 3: +3 dB at 500 Hz on side
        {16, 1}, {17, 1}, {18, -6}, {19, 120}, {20, 3}, {21, 1},  // band 4: low shelf -6 dB on side
    });
}

// Sets just the four on switches, leaving the other settings as they were.
void applyAllBandsOff(BenchSession& session) { session.apply({{0, 0}, {6, 0}, {11, 0}, {16, 0}}); }

}  // namespace quorbel::bench
