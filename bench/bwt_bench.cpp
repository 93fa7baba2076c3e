// Throughput on each kind of input, 2^10 to 2^26 bytes: the in-place transform, the
// least-rotation scan, and the suffix sorter beside divbwt on the word's Lyndon root (the two
// run one after the other at each size). Each iteration transforms a fresh copy of the word;
// the copy is a memcpy, small beside the sort.
#include "cyclic_bwt.h"
#include "inputs.h"
#include "suffix_sort/suffix_sort.h"
#include "support/lyndon_transforms.h"

#include <benchmark/benchmark.h>
#include <divsufsort.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// A benchmark word and its Lyndon root, made once for each kind and length.
struct Input {
    std::string word;
    std::string root;
};

const Input& cached(std::string_view kind, const benchmark::State& state)
{
    static std::map<std::pair<std::string, std::int64_t>, Input> inputs;
    auto [slot, made] = inputs.try_emplace({std::string(kind), state.range(0)});
    if (made) {
        slot->second.word = make_input(kind, static_cast<std::size_t>(state.range(0)));
        slot->second.root = lyndon_root(slot->second.word);
    }
    return slot->second;
}

unsigned char* bytes_of(std::string& word)
{
    return reinterpret_cast<unsigned char*>(word.data());
}

// Bytes per second count the root's bytes, so that the two sorters' figures compare directly.
void sorter(benchmark::State& state, std::string_view kind)
{
    const std::string& root = cached(kind, state).root;
    std::vector<std::uint32_t> workspace(root.size());
    std::string word;
    for (auto _ : state) {
        word = root;
        suffix_sort::lyndon_bwt(bytes_of(word), word.size(), workspace.data());
        benchmark::DoNotOptimize(word.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(root.size()));
}

void library(benchmark::State& state, std::string_view kind)
{
    const std::string& root = cached(kind, state).root;
    std::vector<saidx_t> suffix_array(root.size());
    std::string word;
    for (auto _ : state) {
        word = root;
        benchmark::DoNotOptimize(divbwt(bytes_of(word), bytes_of(word), suffix_array.data(),
                                        static_cast<saidx_t>(word.size())));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(root.size()));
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

void least_rotation_scan(benchmark::State& state, std::string_view kind)
{
    const std::string& input = cached(kind, state).word;
    for (auto _ : state) {
        benchmark::DoNotOptimize(least_rotation(input));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

const bool registered = [] {
    for (const std::string_view kind : input_kinds()) {
        // A word of one repeated byte has a root of one byte: nothing to sort.
        for (std::int64_t size = 1 << 10; kind != "one-byte" && size <= 1 << 26; size *= 4) {
            benchmark::RegisterBenchmark(("lyndon_bwt/" + std::string(kind)).c_str(), sorter, kind)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("divbwt/" + std::string(kind)).c_str(), library, kind)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond);
        }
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
