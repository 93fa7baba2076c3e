// blocks FILE ROUNDS LOG2_BLOCK...: the transform of short words, in-process on one thread. The
// first 16 MiB of the file are cut into blocks of 2^LOG2_BLOCK bytes, and each block is
// transformed on its own as a word, by cyclic_bwt (one thread) and by divbwt, the two in turn
// on every block so that both meet the same load of a shared machine. Each call allocates what
// it needs, as the programs do: cyclic_bwt its own tables, divbwt its suffix array. Prints a line
// "LOG2_BLOCK OURS_SECONDS DIVBWT_SECONDS" for each block size, the times summed over all blocks
// and ROUNDS rounds.
#include "cyclic_bwt.h"

#include <divsufsort.h>

#include <chrono>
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

// divbwt on bytes[0..n) in place, with a suffix array of its own, allocated and freed here as
// cyclic_bwt allocates and frees its tables.
saidx_t divbwt_alone(unsigned char* bytes, std::size_t n)
{
    const auto suffixes = std::make_unique_for_overwrite<saidx_t[]>(n);
    return divbwt(bytes, bytes, suffixes.get(), static_cast<saidx_t>(n));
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
    BwtSettings settings;
    settings.threads = 1;

    std::vector<unsigned char> block;
    for (int arg = 3; arg < argc; ++arg) {
        const int log2_block = std::atoi(argv[arg]);
        if (log2_block < 1 || log2_block > 24) {
            std::fprintf(stderr, "blocks: a block is 2^1 to 2^24 bytes, not 2^%s\n", argv[arg]);
            return 2;
        }
        const std::size_t length = std::size_t{1} << log2_block;
        double ours = 0;
        double theirs = 0;
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t start = 0; start < text.size(); start += length) {
                const auto* const first = reinterpret_cast<const unsigned char*>(&text[start]);
                block.assign(first, first + length);
                const auto our_start = std::chrono::steady_clock::now();
                cyclic_bwt(block.data(), length, settings);
                ours += seconds_since(our_start);

                block.assign(first, first + length);
                const auto their_start = std::chrono::steady_clock::now();
                if (divbwt_alone(block.data(), length) < 0) {
                    std::fprintf(stderr, "blocks: divbwt failed\n");
                    return 1;
                }
                theirs += seconds_since(their_start);
            }
        }
        std::printf("%d %.6f %.6f\n", log2_block, ours, theirs);
    }
    return 0;
}
