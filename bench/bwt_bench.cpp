// Throughput of the in-place transform and of its inverse on each kind of input, 2^10 to 2^26
// bytes. Each iteration works on a fresh copy of the word or of its transform; the copy is a
// memcpy, small beside the work.
#include "cyclic_bwt.h"
#include "inputs.h"
#include "inverse_bwt.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace {

// The word of the given kind and length, or its transform, made at its first use.
const std::string& cached_input(std::string_view kind, std::size_t length, bool transformed = false)
{
    static std::map<std::tuple<std::string, std::size_t, bool>, std::string> inputs;
    auto [slot, made] = inputs.try_emplace({std::string(kind), length, transformed});
    if (made) {
        slot->second = make_input(kind, length);
        if (transformed) {
            cyclic_bwt(slot->second);
        }
    }
    return slot->second;
}

void transform(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached_input(kind, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string word = input;
        cyclic_bwt(word);
        benchmark::DoNotOptimize(word.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void invert(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached_input(kind, static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state) {
        std::string text = input;
        benchmark::DoNotOptimize(inverse_bwt(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void least_rotation_scan(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached_input(kind, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(least_rotation(input));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

const bool registered = [] {
    using Measure = void (*)(benchmark::State&, std::string_view);
    const std::pair<const char*, Measure> measures[] = {{"cyclic_bwt/", transform},
                                                        {"inverse_bwt/", invert},
                                                        {"least_rotation/", least_rotation_scan}};
    for (const auto& [name, measure] : measures) {
        for (const std::string_view kind : input_kinds()) {
            benchmark::RegisterBenchmark((name + std::string(kind)).c_str(), measure, kind)
                ->RangeMultiplier(4)
                ->Range(1 << 10, 1 << 26)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
