// Throughput of the in-place transform on each kind of input, 2^10 to 2^26 bytes. Each
// iteration transforms a fresh copy of the word; the copy is a memcpy, small beside the sort.
#include "cyclic_bwt.h"
#include "inputs.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

namespace {

const std::string& cached_input(std::string_view kind, std::size_t length)
{
    static std::map<std::pair<std::string, std::size_t>, std::string> inputs;
    auto [slot, made] = inputs.try_emplace({std::string(kind), length});
    if (made) {
        slot->second = make_input(kind, length);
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

void least_rotation_scan(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached_input(kind, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(least_rotation(input));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

const bool registered = [] {
    for (const std::string_view kind : input_kinds()) {
        benchmark::RegisterBenchmark(("cyclic_bwt/" + std::string(kind)).c_str(), transform, kind)
            ->RangeMultiplier(4)
            ->Range(1 << 10, 1 << 26)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("least_rotation/" + std::string(kind)).c_str(),
                                     least_rotation_scan, kind)
            ->RangeMultiplier(4)
            ->Range(1 << 10, 1 << 26)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
