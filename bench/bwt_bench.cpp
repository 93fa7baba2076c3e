// Throughput on each kind of input, 2^10 to 2^26 bytes: the in-place transform and its inverse,
// the least-rotation scan, and the suffix sorter beside divbwt on the word's Lyndon root. Each
// iteration works on a fresh copy of the word or of its transform; the copy is a memcpy, small
// beside the work.
#include "cyclic_bwt.h"
#include "inputs.h"
#include "inverse_bwt.h"
#include "least_rotation.h"
#include "suffix_sort/suffix_sort.h"
#include "support/lyndon_transforms.h"

#include <benchmark/benchmark.h>
#include <divsufsort.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// A benchmark word, its Lyndon root and its transform, made once for each kind and length.
struct Input {
    std::string word;
    std::string root;
    std::string transform;
};

const Input& cached(std::string_view kind, const benchmark::State& state)
{
    static std::map<std::pair<std::string, std::int64_t>, Input> inputs;
    auto [slot, made] = inputs.try_emplace({std::string(kind), state.range(0)});
    if (made) {
        slot->second.word = make_input(kind, static_cast<std::size_t>(state.range(0)));
        slot->second.root = lyndon_root(slot->second.word);
        slot->second.transform = slot->second.word;
        cyclic_bwt(slot->second.transform);
    }
    return slot->second;
}

unsigned char* bytes_of(std::string& word)
{
    return reinterpret_cast<unsigned char*>(word.data());
}

// Seconds since `start`.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sorter and divbwt on the same root, one after the other in every iteration, so that both
// meet the same load of a shared machine. The counters give each one's throughput on the root
// and the ratio of their times (below 1 when the sorter is faster).
void sorter_beside_divbwt(benchmark::State& state, std::string_view kind)
{
    const std::string& root = cached(kind, state).root;
    std::vector<std::uint32_t> workspace(root.size());
    std::vector<saidx_t> suffix_array(root.size());
    std::string word;
    double sorter_seconds = 0;
    double divbwt_seconds = 0;
    for (auto _ : state) {
        word = root;
        const auto sorter_start = std::chrono::steady_clock::now();
        suffix_sort::lyndon_bwt(bytes_of(word), word.size(), workspace.data());
        sorter_seconds += seconds_since(sorter_start);
        benchmark::DoNotOptimize(word.data());

        word = root;
        const auto divbwt_start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(divbwt(bytes_of(word), bytes_of(word), suffix_array.data(),
                                        static_cast<saidx_t>(word.size())));
        divbwt_seconds += seconds_since(divbwt_start);
    }
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(root.size());
    state.counters["lyndon_bwt_MBps"] = bytes / sorter_seconds / 1e6;
    state.counters["divbwt_MBps"] = bytes / divbwt_seconds / 1e6;
    state.counters["time_ratio"] = sorter_seconds / divbwt_seconds;
}

void transform(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached(kind, state).word;
    for (auto _ : state) {
        std::string word = input;
        cyclic_bwt(word);
        benchmark::DoNotOptimize(word.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void invert(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached(kind, state).transform;
    for (auto _ : state) {
        std::string text = input;
        benchmark::DoNotOptimize(inverse_bwt(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The search on state.range(1) threads.
void least_rotation_scan(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached(kind, state).word;
    const auto threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(least_rotation(input, threads));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

const bool registered = [] {
    for (const std::string_view kind : input_kinds()) {
        // A word of one repeated byte has a root of one byte: nothing to sort.
        if (kind != "one-byte") {
            benchmark::RegisterBenchmark(("lyndon_bwt_vs_divbwt/" + std::string(kind)).c_str(),
                                         sorter_beside_divbwt, kind)
                ->RangeMultiplier(4)
                ->Range(1 << 10, 1 << 26)
                ->Unit(benchmark::kMillisecond);
        }
        using Measure = void (*)(benchmark::State&, std::string_view);
        const std::pair<const char*, Measure> measures[] = {{"cyclic_bwt/", transform},
                                                            {"inverse_bwt/", invert}};
        for (const auto& [name, measure] : measures) {
            benchmark::RegisterBenchmark((name + std::string(kind)).c_str(), measure, kind)
                ->RangeMultiplier(4)
                ->Range(1 << 10, 1 << 26)
                ->Unit(benchmark::kMillisecond);
        }
        // Wall time, as the helper threads' time is not the calling thread's.
        benchmark::RegisterBenchmark(("least_rotation/" + std::string(kind)).c_str(),
                                     least_rotation_scan, kind)
            ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 26, 4), {1, 8}})
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
