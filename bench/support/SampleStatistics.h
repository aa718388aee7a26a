#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

// Median, p99 and worst of per-iteration samples (milliseconds) as counters,
// for benchmarks whose goals name those figures: PREFIXmedian_ms and so on.
inline void reportSampleStatistics(benchmark::State& state, std::vector<double> samples, const std::string& prefix = {})
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters[prefix + "median_ms"] = samples[samples.size() / 2];
    state.counters[prefix + "p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters[prefix + "worst_ms"] = samples.back();
}
