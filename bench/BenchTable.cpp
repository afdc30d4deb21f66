// Prints the suite's results from Google Benchmark's JSON: time per stereo
// frame for every benchmark that counts frames, time per iteration for the
// others, and the ratios the effect is held to, each against a figure of the
// same run: Execute per frame against the recursion floor BM_Bound, moving
// settings against still ones, silent tails against noise.
//
//   quorbel_bench_table build/bench.json
//
// Each figure is the fastest of the repetitions, with their median beside
// it: on a shared machine the noise only ever adds time.
//
// Exits 0 when every goal holds, 3 when one is missed (after the whole table,
// naming each missed goal on stderr), 1 when the results cannot be read and
// 2 on a wrong command line.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

struct Runs {
    std::vector<double> nsPerFrame;      // empty when the benchmark counts no frames
    std::vector<double> nsPerIteration;
};

double toNanoseconds(double value, const std::string& unit)
{
    if (unit == "us") return value * 1e3;
    if (unit == "ms") return value * 1e6;
    if (unit == "s") return value * 1e9;
    return value;
}

double fastest(std::vector<double> values) { return *std::min_element(values.begin(), values.end()); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorbel_bench_table BENCH.json\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "quorbel_bench_table: cannot read %s\n", argv[1]);
        return 1;
    }
    nlohmann::json results;
    try {
        file >> results;
    } catch (const nlohmann::json::exception& error) {
        std::fprintf(stderr, "quorbel_bench_table: %s: %s\n", argv[1], error.what());
        return 1;
    }

    // In the order the suite declares them, whatever order the repetitions ran in.
    std::vector<std::pair<std::pair<int, int>, std::string>> order;
    std::map<std::string, Runs> runs;
    std::size_t repetitions = 0;
    for (const auto& run : results.at("benchmarks")) {
        if (run.value("run_type", "iteration") != "iteration") continue;
        const std::string name = run.value("run_name", run.value("name", "?"));
        if (runs.find(name) == runs.end()) {
            order.push_back({{run.value("family_index", 0), run.value("per_family_instance_index", 0)}, name});
        }
        Runs& r = runs[name];
        r.nsPerIteration.push_back(toNanoseconds(run.value("cpu_time", 0.0), run.value("time_unit", "ns")));
        const double itemsPerSecond = run.value("items_per_second", 0.0);
        if (itemsPerSecond > 0.0) r.nsPerFrame.push_back(1e9 / itemsPerSecond);
        repetitions = std::max(repetitions, r.nsPerIteration.size());
    }
    if (order.empty()) {
        std::fprintf(stderr, "quorbel_bench_table: %s holds no runs (were they reported as aggregates only?)\n",
                     argv[1]);
        return 1;
    }

    std::printf("%-36s %10s %10s %14s\n", "benchmark", "ns/frame", "(median)", "ns/iteration");
    std::sort(order.begin(), order.end());
    for (const auto& [place, name] : order) {
        (void)place;
        const Runs& r = runs[name];
        if (!r.nsPerFrame.empty()) {
            std::printf("%-36s %10.3f %10.3f %14.1f\n", name.c_str(), fastest(r.nsPerFrame), median(r.nsPerFrame),
                        fastest(r.nsPerIteration));
        } else {
            std::printf("%-36s %10s %10s %14.1f\n", name.c_str(), "-", "-", fastest(r.nsPerIteration));
        }
    }
    // Per frame, fastest against fastest and median against median. A goal
    // holds when the fastest ratio keeps to it: on a shared machine the noise
    // only ever adds time. A goal whose figures are missing from the results
    // is not met either, so that a renamed or filtered benchmark cannot pass
    // it unseen.
    std::vector<std::string> missed;
    const auto ratio = [&runs, &missed](const std::string& a, const std::string& b, double goal) {
        const std::string name = a + " / " + b;
        const auto x = runs.find(a);
        const auto y = runs.find(b);
        if (x == runs.end() || y == runs.end() || x->second.nsPerFrame.empty() || y->second.nsPerFrame.empty()) {
            if (goal > 0.0) {
                std::printf("  %-36s / %-26s %6s %8s   <= %.2f  not measured\n", a.c_str(), b.c_str(), "-", "-", goal);
                missed.push_back(name + " (not measured)");
            }
            return;
        }
        const double fastestRatio = fastest(x->second.nsPerFrame) / fastest(y->second.nsPerFrame);
        const double medianRatio = median(x->second.nsPerFrame) / median(y->second.nsPerFrame);
        if (goal <= 0.0) {
            std::printf("  %-36s / %-26s %6.2f %8.2f\n", a.c_str(), b.c_str(), fastestRatio, medianRatio);
            return;
        }
        const bool met = fastestRatio <= goal;
        std::printf("  %-36s / %-26s %6.2f %8.2f   <= %-5.4g %s\n", a.c_str(), b.c_str(), fastestRatio, medianRatio, goal,
                    met ? "" : "MISSED");
        if (!met) {
            char figures[64];
            std::snprintf(figures, sizeof figures, " (%.2f, goal <= %.4g)", fastestRatio, goal);
            missed.push_back(name + figures);
        }
    };
    constexpr double kNoGoal = 0.0;
    std::printf("\n  %-36s   %-26s %6s %8s   %s\n", "ratio", "", "fastest", "median", "goal");
    ratio("BM_ExecuteDefault/64", "BM_Bound/1024", 1.6);
    ratio("BM_ExecuteDefault/256", "BM_Bound/1024", 1.25);
    ratio("BM_ExecuteDefault/1024", "BM_Bound/1024", kNoGoal);
    ratio("BM_ExecuteAutomated/64", "BM_ExecuteDefault/64", 2.2);
    ratio("BM_ExecuteAutomated/256", "BM_ExecuteDefault/256", 1.5);
    ratio("BM_ExecuteAutomated/1024", "BM_ExecuteDefault/1024", 1.2);
    ratio("BM_ExecuteSilenceTail/default/1024", "BM_ExecuteDefault/1024", 1.2);
    ratio("BM_ExecuteSilenceTail/split/1024", "BM_ExecuteSplit/1024", 1.2);
    ratio("BM_ExecuteSilenceTail/peaking/1024", "BM_ExecutePeaking/1024", 1.2);
    std::printf("(fastest of %zu repetitions, and their median; the repetitions of all benchmarks interleaved)\n",
                repetitions);
    if (missed.empty()) return 0;
    std::fprintf(stderr, "quorbel_bench_table: %zu goal%s missed:\n", missed.size(), missed.size() == 1 ? "" : "s");
    for (const std::string& goal : missed) std::fprintf(stderr, "  %s\n", goal.c_str());
    return 3;
}
