// Prints the suite's results from Google Benchmark's JSON: time per stereo
// frame for every benchmark that counts frames, time per iteration for the
// others, and the ratio of BM_ExecuteDefault/1024 to BM_Bound/1024.
//
//   quorbel_bench_table build/bench.json
//
// Each figure is the fastest of the repetitions, with their median beside
// it: on a shared machine the noise only ever adds time.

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

    std::vector<std::string> order;
    std::map<std::string, Runs> runs;
    std::size_t repetitions = 0;
    for (const auto& run : results.at("benchmarks")) {
        if (run.value("run_type", "iteration") != "iteration") continue;
        const std::string name = run.value("run_name", run.value("name", "?"));
        if (runs.find(name) == runs.end()) order.push_back(name);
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

    std::printf("%-28s %10s %10s %14s\n", "benchmark", "ns/frame", "(median)", "ns/iteration");
    for (const std::string& name : order) {
        const Runs& r = runs[name];
        if (!r.nsPerFrame.empty()) {
            std::printf("%-28s %10.3f %10.3f %14.1f\n", name.c_str(), fastest(r.nsPerFrame), median(r.nsPerFrame),
                        fastest(r.nsPerIteration));
        } else {
            std::printf("%-28s %10s %10s %14.1f\n", name.c_str(), "-", "-", fastest(r.nsPerIteration));
        }
    }
    const auto execute = runs.find("BM_ExecuteDefault/1024");
    const auto bound = runs.find("BM_Bound/1024");
    if (execute != runs.end() && bound != runs.end() && !execute->second.nsPerFrame.empty() &&
        !bound->second.nsPerFrame.empty()) {
        std::printf("\nBM_ExecuteDefault/1024 / BM_Bound/1024 = %.2f (median %.2f)\n",
                    fastest(execute->second.nsPerFrame) / fastest(bound->second.nsPerFrame),
                    median(execute->second.nsPerFrame) / median(bound->second.nsPerFrame));
    }
    std::printf("(fastest of %zu repetitions, and their median)\n", repetitions);
    return 0;
}
