// Passes whose steps are independent, split into blocks and run on several threads.
#pragma once

#include "thread_team.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

// How a pass is split: into blocks of `block` slots (a multiple of 64, so that no two blocks
// share a word of a bit vector of flags), run on up to `threads` threads.
struct Parallel {
    unsigned threads;
    std::size_t block;
    // The threads kept for the sort, or none: each pass then starts its own.
    ThreadTeam* team = nullptr;
    // The most bytes of a level whose scans on one thread fetch nothing ahead.
    std::uint64_t cached_level_bytes = 0;
    // The most bytes that the buffers of one pass take, on all its threads together; a pass
    // whose buffers would take more sorts in smaller pieces, or in place.
    std::uint64_t buffer_bytes = ~std::uint64_t{0};

    // The number of blocks that cover n slots, n of an index type. Assumes the slots are in
    // memory, so that the count fits.
    template <class Index> std::size_t blocks(Index n) const
    {
        return n == 0 ? 0 : static_cast<std::size_t>((n - 1) / block + 1);
    }

    // The slots [begin, end) of block b of n slots.
    template <class Index> std::pair<Index, Index> range(std::size_t b, Index n) const
    {
        const Index begin = static_cast<Index>(b * block);
        return {begin,
                static_cast<Index>(std::min<std::uint64_t>(n, std::uint64_t{begin} + block))};
    }
};

// The distance, in entries of Index, between the tables of `entries` entries that threads keep
// side by side: the entries rounded up to whole cache lines, and a line more, so that no two
// tables share a line. Threads that update tables side by side wait on each other's lines: over
// the Fibonacci word's 2 or 3 names, each step of a shared scan's round on two threads cost
// 9-10 ns in both passes, against 2-3 ns over bytes.
template <class Index> std::size_t padded_table_stride(std::size_t entries)
{
    constexpr std::size_t line = 64 / sizeof(Index);
    return (entries + line - 1) / line * line + line;
}

// Calls work(b) for every block b in [0, blocks) on the sort's threads, as for_each_part() does.
template <class Work> void for_each_block(const Parallel& parallel, std::size_t blocks, Work work)
{
    for_each_part(parallel.team, parallel.threads, blocks, work);
}

// Calls work(begin, end) for the slots [begin, end) of every block of n slots, as
// for_each_block() does.
template <class Index, class Work> void for_each_range(const Parallel& parallel, Index n, Work work)
{
    for_each_block(parallel, parallel.blocks(n), [&](std::size_t b) {
        const auto [begin, end] = parallel.range(b, n);
        work(begin, end);
    });
}

// Calls work(part, begin, end) for each of parallel.threads parts [begin, end) of the slots
// [0, n), of lengths that differ by at most one, numbered from the left, each on a thread of its
// own.
template <class Index, class Work> void for_each_share(Index n, const Parallel& parallel, Work work)
{
    const std::size_t parts = parallel.threads;
    const auto bound = [&](std::size_t part) {
        return static_cast<Index>(std::uint64_t{n} * part / parts);
    };
    for_each_block(parallel, parts,
                   [&](std::size_t part) { work(part, bound(part), bound(part + 1)); });
}

// Packs the entries of a[begin, end) that pick(i, entry, value) keeps, in order, each replaced
// by the `value` pick sets, to start at a[to] (toward_front, to <= begin) or to end there (to >=
// end); returns how many. The entries of [to, end), or [begin, to), that they do not take are
// left unspecified. On several threads each block packs its own entries, and the blocks'
// packed runs then move together.
template <bool toward_front, class Index, class Pick>
Index pack_entries_at(Index* a, Index begin, Index end, Index to, const Parallel& parallel,
                      Pick pick)
{
    // Every value is written and the next place moves on only where it is kept: no branch on
    // the entries, which are kept as good as at random. The place written lies at or behind
    // the entry read, where nothing is left to read.
    const auto pack_range = [&](Index from, Index until, Index place) {
        Index value{};
        if constexpr (toward_front) {
            Index k = place;
            for (Index i = from; i < until; ++i) {
                const bool kept = pick(i, a[i], value);
                a[k] = value;
                k += kept ? 1 : 0;
            }
            return k - place;
        } else {
            Index k = place;
            for (Index i = until; i-- > from;) {
                const bool kept = pick(i, a[i], value);
                a[k - 1] = value;
                k -= kept ? 1 : 0;
            }
            return place - k;
        }
    };
    const Index length = end - begin;
    const std::size_t blocks = parallel.blocks(length);
    if (parallel.threads == 1 || blocks <= 1) {
        return pack_range(begin, end, to);
    }
    std::vector<Index> counts(blocks);
    for_each_block(parallel, blocks, [&](std::size_t b) {
        const auto [from, until] = parallel.range(b, length);
        counts[b] =
            pack_range(begin + from, begin + until, toward_front ? begin + from : begin + until);
    });
    Index packed = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t block = toward_front ? b : blocks - 1 - b;
        const auto [from, until] = parallel.range(block, length);
        const Index count = counts[block];
        Index* const run = toward_front ? a + begin + from : a + begin + until - count;
        Index* const place = toward_front ? a + to + packed : a + to - packed - count;
        std::memmove(place, run, sizeof(Index) * static_cast<std::size_t>(count));
        packed += count;
    }
    return packed;
}

// Packs the entries of a[begin, end) that pick(i, entry, value) keeps, as pack_entries_at()
// does, at the front of the range (toward_front) or at its back.
template <bool toward_front, class Index, class Pick>
Index pack_entries(Index* a, Index begin, Index end, const Parallel& parallel, Pick pick)
{
    return pack_entries_at<toward_front>(a, begin, end, toward_front ? begin : end, parallel, pick);
}

} // namespace suffix_sort::detail
