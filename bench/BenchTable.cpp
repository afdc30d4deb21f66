// Prints the suite's results from Google Benchmark's JSON: time per stereo
// frame for every benchmark that counts frames, time per iteration for the
// others, and the ratio of BM_ExecuteDefault/1024 to BM_Bound/1024.
//
//   quorbel_bench_table build/bench.json
//
// With repetitions the medians are shown, otherwise the single runs.

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

struct Row {
    std::string name;
    double nsPerFrame = 0.0;     // 0 when the benchmark counts no frames
    double nsPerIteration = 0.0;
};

double toNanoseconds(double value, const std::string& unit)
{
    if (unit == "us") return value * 1e3;
    if (unit == "ms") return value * 1e6;
    if (unit == "s") return value * 1e9;
    return value;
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

    bool haveMedians = false;
    for (const auto& run : results.at("benchmarks")) {
        if (run.value("aggregate_name", "") == "median") haveMedians = true;
    }
    std::vector<Row> rows;
    std::map<std::string, double> nsPerFrame;
    for (const auto& run : results.at("benchmarks")) {
        const bool median = run.value("aggregate_name", "") == "median";
        const bool single = run.value("run_type", "iteration") == "iteration";
        if (haveMedians ? !median : !single) continue;
        Row row;
        row.name = run.value("run_name", run.value("name", "?"));
        row.nsPerIteration = toNanoseconds(run.value("cpu_time", 0.0), run.value("time_unit", "ns"));
        if (run.contains("items_per_second") && run["items_per_second"].get<double>() > 0.0) {
            row.nsPerFrame = 1e9 / run["items_per_second"].get<double>();
            nsPerFrame[row.name] = row.nsPerFrame;
        }
        rows.push_back(row);
    }

    std::printf("%-28s %12s %16s\n", "benchmark", "ns/frame", "ns/iteration");
    for (const Row& row : rows) {
        if (row.nsPerFrame > 0.0) {
            std::printf("%-28s %12.3f %16.1f\n", row.name.c_str(), row.nsPerFrame, row.nsPerIteration);
        } else {
            std::printf("%-28s %12s %16.1f\n", row.name.c_str(), "-", row.nsPerIteration);
        }
    }
    const auto execute = nsPerFrame.find("BM_ExecuteDefault/1024");
    const auto bound = nsPerFrame.find("BM_Bound/1024");
    if (execute != nsPerFrame.end() && bound != nsPerFrame.end()) {
        std::printf("\nBM_ExecuteDefault/1024 / BM_Bound/1024 = %.2f\n", execute->second / bound->second);
    }
    std::printf("(%s; %s)\n", haveMedians ? "medians of the repetitions" : "single runs",
                results.at("context").value("host_name", "").c_str());
    return 0;
}
