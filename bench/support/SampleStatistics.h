#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Median, p99 and worst of per-iteration samples (milliseconds) as counters,
// for benchmarks whose goals name those figures.
inline void reportSampleStatistics(benchmark::State& state, std::vector<double> samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters["worst_ms"] = samples.back();
}
