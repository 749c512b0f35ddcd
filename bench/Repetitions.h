// Timings wander on a shared machine: benchmarks repeat and report medians unless told otherwise.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

// Starts Google Benchmark with aTimes repetitions reported as aggregates, unless the command
// line chooses its own repetitions.
inline void InitializeRepeated(int argc, char** argv, int aTimes) {
    static std::string repetitions;
    static std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (char* a : args)
        repetitionsGiven |= std::string(a).rfind("--benchmark_repetitions", 0) == 0;
    repetitions = "--benchmark_repetitions=" + std::to_string(aTimes);
    if (!repetitionsGiven) {
        args.push_back(repetitions.data());
        args.push_back(aggregates.data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
}

}  // namespace bench
