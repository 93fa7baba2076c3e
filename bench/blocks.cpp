// blocks FILE ROUNDS LOG2_BLOCK...: the library's transform of short words, in-process on one
// thread, as a block-sorting compressor calls it. The first 16 MiB of the file are cut into
// blocks of 2^LOG2_BLOCK bytes, and each block is transformed on its own as a word by
// bwt_transform(), by bwt_transform_row() and by divbwt, in turn on every block so that all three
// meet the same load of a shared machine. The library allocates what it needs at each call;
// divbwt reuses one suffix array for every block, as a compressor would keep it. Prints a line
// "LOG2_BLOCK TRANSFORM_SECONDS ROW_SECONDS DIVBWT_SECONDS PEAK BOUND" for each block size: the
// times summed over all blocks and ROUNDS rounds, and the largest peak of a call's live
// allocations and bwt_transform_memory(), in bytes per byte.
#include "bwt.h"
#include "support/counted_allocations.h"

#include <divsufsort.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t prefix_length = std::size_t{1} << 24;

// Seconds since `start`.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds that `work` takes.
template <class Work> double timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return seconds_since(start);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: blocks FILE ROUNDS LOG2_BLOCK...\n");
        return 2;
    }
    std::string text(prefix_length, '\0');
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        std::fprintf(stderr, "blocks: %s has fewer than %zu bytes\n", argv[1], prefix_length);
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    bwt_options options = BWT_OPTIONS_INIT;
    options.threads = 1;

    std::vector<unsigned char> block;
    for (int arg = 3; arg < argc; ++arg) {
        const int log2_block = std::atoi(argv[arg]);
        if (log2_block < 1 || log2_block > 24) {
            std::fprintf(stderr, "blocks: a block is 2^1 to 2^24 bytes, not 2^%s\n", argv[arg]);
            return 2;
        }
        const std::size_t length = std::size_t{1} << log2_block;
        const auto suffixes = std::make_unique_for_overwrite<saidx_t[]>(length);
        double transform = 0;
        double with_row = 0;
        double divbwt_time = 0;
        std::uint64_t peak = 0;
        bool failed = false;
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t start = 0; start < text.size(); start += length) {
                const auto* const first = reinterpret_cast<const unsigned char*>(&text[start]);
                block.assign(first, first + length);
                counted_allocations::restart();
                transform += timed(
                    [&] { failed |= bwt_transform(block.data(), length, &options) != BWT_OK; });
                peak = std::max(peak, counted_allocations::peak());

                block.assign(first, first + length);
                std::size_t row = 0;
                with_row += timed([&] {
                    failed |= bwt_transform_row(block.data(), length, &row, &options) != BWT_OK;
                });

                block.assign(first, first + length);
                divbwt_time += timed([&] {
                    failed |= divbwt(block.data(), block.data(), suffixes.get(),
                                     static_cast<saidx_t>(length)) < 0;
                });
            }
        }
        if (failed) {
            std::fprintf(stderr, "blocks: a transform of 2^%d bytes failed\n", log2_block);
            return 1;
        }
        const auto per_byte = [length](std::uint64_t bytes) {
            return static_cast<double>(bytes) / static_cast<double>(length);
        };
        std::printf("%d %.6f %.6f %.6f %.2f %.2f\n", log2_block, transform, with_row, divbwt_time,
                    per_byte(peak), per_byte(bwt_transform_memory(length, &options)));
    }
    return 0;
}
