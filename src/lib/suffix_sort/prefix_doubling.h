// Sorting the rotations of a word of names by prefix doubling on any number of threads, for the
// levels below the top whose names are too many for the induction scans to be shared and, where
// the scans are not shared at all, those whose names are nearly all unique.
//
// Each position has a rank, the last slot of its group: the positions whose first h symbols are
// equal, which lie together in SA. A round sorts each group of two or more by the ranks of the
// positions h and 2h further on (none past the end, the least), which orders them by their
// first 3h symbols, and splits it where those ranks differ; the next round triples h. Only the
// unsorted groups are sorted, so a round costs what they hold: on English-like text the first
// level below the top (21.7 million names of 2.1 million kinds) takes two rounds.
//
// Two ranks make a key twice as wide as the index, and a round reads both, mostly from
// different cache lines; but they take a word in 0.63 of the rounds that one rank, doubling h,
// takes (real source code's first level below the top, 8 threads: 0.30 s against 0.40 s).
// Where the compiler has no integer twice as wide as a 64-bit index, rounds double h.
//
// In a round every thread reads the ranks and writes only SA and the new ranks of the groups it
// sorts, which start in its blocks; the new ranks are written over the old ones afterwards.
#pragma once

#include "block_scan.h"
#include "induced_sort.h"
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace suffix_sort::detail {

// The longest group sorted through a buffer of its keys beside its positions (a thread's buffer
// takes up to 4 * sizeof(Index) bytes per entry, 512 KiB at 32-bit indices); a longer one is
// sorted in place, reading its keys at every comparison, at about twice the cost. Real source
// code's first level below the top took the same time with 65536.
inline constexpr std::size_t longest_buffered_group = 32768;

// The flag of an entry of SA that is sorted: a group of its own.
template <class Index> inline constexpr Index sorted_flag = top_bit<Index>;

// Sets each position's rank to its bucket's last slot, from `ends`, the buckets' ends, and
// flags with sorted_flag the entries of SA alone in their bucket.
template <class Index>
void rank_by_bucket(Index* ranks, Index n, Index names, Index* sa, const Index* ends,
                    const Parallel& parallel)
{
    for_each_range(parallel, names, [&](Index begin, Index end) {
        for (Index c = begin; c < end; ++c) {
            const Index start = c == 0 ? 0 : ends[c - 1];
            if (ends[c] - start == 1) {
                sa[start] |= sorted_flag<Index>;
            }
        }
    });
    for_each_range(parallel, n, [&](Index begin, Index end) {
        for (Index j = begin; j < end; ++j) {
            if (j + prefetch_distance < end) {
                __builtin_prefetch(ends + ranks[j + prefetch_distance]);
            }
            ranks[j] = ends[ranks[j]] - 1;
        }
    });
}

// The ranks [0, n) of the word's positions by their first symbol, and SA[0, n) sorted by it,
// with sorted_flag on the entries alone in their bucket.
// `ranks` holds the word over [0, names) and is overwritten; `work` is n entries, overwritten.
// Where `work` holds a table of counts per thread, each thread counts a part of the word into
// its own; otherwise every thread counts into one table, in which over these levels' many
// names the threads seldom meet (on English-like text, whose frequent words make some names
// common, tables per thread took 0.105 s against 0.294 s for one shared table).
template <class Index>
void rank_by_first_symbol(Index* ranks, Index n, Index names, Index* sa, Index* work,
                          const Parallel& parallel)
{
    const auto prefetched = [&](Index* table, Index j, Index end) {
        if (j + prefetch_distance < end) {
            __builtin_prefetch(table + ranks[j + prefetch_distance], 1);
        }
        return table + ranks[j];
    };
    if (std::uint64_t{names} * parallel.threads <= n) {
        const auto table = [&](std::size_t part) { return work + part * names; };
        for_each_share(n, parallel, [&](std::size_t part, Index begin, Index end) {
            Index* const counts = table(part);
            std::fill_n(counts, names, Index{0});
            for (Index j = begin; j < end; ++j) {
                ++*prefetched(counts, j, end);
            }
        });
        // Each part's first slot in each bucket, the parts in order within a bucket.
        Index next = 0;
        for (Index c = 0; c < names; ++c) {
            for (std::size_t part = 0; part < parallel.threads; ++part) {
                const Index count = table(part)[c];
                table(part)[c] = next;
                next += count;
            }
        }
        for_each_share(n, parallel, [&](std::size_t part, Index begin, Index end) {
            for (Index j = begin; j < end; ++j) {
                sa[(*prefetched(table(part), j, end))++] = j;
            }
        });
        // The last part's next slots are now the buckets' ends.
        rank_by_bucket(ranks, n, names, sa, table(parallel.threads - 1), parallel);
        return;
    }
    const auto shared = [](Index* entry) { return std::atomic_ref<Index>(*entry); };
    std::fill_n(work, names, Index{0});
    for_each_range(parallel, n, [&](Index begin, Index end) {
        for (Index j = begin; j < end; ++j) {
            shared(prefetched(work, j, end)).fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Each bucket's start.
    Index next = 0;
    for (Index c = 0; c < names; ++c) {
        const Index count = work[c];
        work[c] = next;
        next += count;
    }
    // Each position takes the next slot of its bucket.
    for_each_range(parallel, n, [&](Index begin, Index end) {
        for (Index j = begin; j < end; ++j) {
            sa[shared(prefetched(work, j, end)).fetch_add(1, std::memory_order_relaxed)] = j;
        }
    });
    // The next slots are now the buckets' ends.
    rank_by_bucket(ranks, n, names, sa, work, parallel);
}

// A position and the key it is sorted by.
template <class Index, class Key> struct Keyed {
    Key key;
    Index position;
};

// The key of a round of prefix doubling over Index: two ranks side by side where an integer
// holds them, otherwise one.
template <class Index> struct RoundKey {
    using Type = Index;
};
template <> struct RoundKey<std::uint32_t> {
    using Type = std::uint64_t;
};
#if defined(__SIZEOF_INT128__)
template <> struct RoundKey<std::uint64_t> {
    __extension__ using Type = unsigned __int128;
};
#endif

// The entries of each thread's buffer for sorting groups of a word of n positions, with keyed
// entries of `entry_bytes`: no more than the word has, nor than the pass's buffers may take.
template <class Index>
std::size_t doubling_buffer_length(Index n, std::size_t entry_bytes, const Parallel& parallel)
{
    const std::uint64_t fitting = parallel.buffer_bytes / (parallel.threads * entry_bytes);
    return static_cast<std::size_t>(std::max<std::uint64_t>(
        1, std::min({std::uint64_t{n}, std::uint64_t{longest_buffered_group}, fitting})));
}

// One round of prefix doubling over SA[0, n) and `ranks`, by the ranks h and 2h positions on,
// or by the rank h on alone where RoundKey holds one rank.
template <class Index> class DoublingRound {
    using Key = typename RoundKey<Index>::Type;
    static constexpr bool two_ranks = sizeof(Key) > sizeof(Index);

  public:
    using Keyed = detail::Keyed<Index, Key>;

    // How many times longer the prefixes that order the groups are after a round than before.
    static constexpr Index growth = two_ranks ? 3 : 2;

    // No new rank in `fresh`: ranks are less than n.
    static constexpr Index no_rank = ~Index{0};
    static constexpr Index sorted = sorted_flag<Index>;

    // `fresh`: n entries of no_rank, left so. `buffers`: buffer_length(n, parallel) entries
    // for each thread. Assumes n <= sorted.
    DoublingRound(Index* sa, Index* ranks, Index* fresh, Index n, Index h, Keyed* buffers,
                  const Parallel& parallel)
        : sa_(sa), ranks_(ranks), fresh_(fresh), n_(n), h_(h), twice_(h < n - h ? 2 * h : n),
          buffers_(buffers), buffer_length_(buffer_length(n, parallel)), parallel_(parallel)
    {
    }

    // The entries of each thread's buffer.
    static std::size_t buffer_length(Index n, const Parallel& parallel)
    {
        return doubling_buffer_length(n, sizeof(Keyed), parallel);
    }

    // Runs the round and returns how many positions are still in groups of two or more.
    std::uint64_t run()
    {
        const std::size_t blocks = parallel_.blocks(n_);
        // Where each block's first group starts, read before any group is sorted.
        std::vector<Index> first(blocks);
        for_each_block(parallel_, blocks, [&](std::size_t b) {
            auto [i, end] = parallel_.range(b, n_);
            while (i < end && !starts_group(i)) {
                ++i;
            }
            first[b] = i;
        });
        // Each thread sorts the groups that start in every threads-th block, with a buffer of
        // its own.
        std::vector<std::uint64_t> unsorted(blocks);
        auto used = static_cast<unsigned>(std::min<std::size_t>(parallel_.threads, blocks));
        run_on(
            parallel_.team, used, [&](unsigned count) { used = count; },
            [&](unsigned t) {
                Keyed* const buffer = buffers_ + t * buffer_length_;
                for (std::size_t b = t; b < blocks; b += used) {
                    std::uint64_t count = 0;
                    const Index end = parallel_.range(b, n_).second;
                    // The slots up to the next block's first group are this thread's to read.
                    const Index owned_end = b + 1 < blocks ? first[b + 1] : n_;
                    // A sorted entry is a group of its own: its rank, which a read would fetch
                    // from anywhere, is not needed.
                    for (Index s = first[b]; s < end;) {
                        if ((sa_[s] & sorted) != 0) {
                            ++s;
                            continue;
                        }
                        const Index group_end = ranks_[sa_[s]];
                        count += sort_group(s, group_end, owned_end, buffer);
                        s = group_end + 1;
                    }
                    unsorted[b] = count;
                }
            });
        for_each_range(parallel_, n_, [&](Index begin, Index end) {
            for (Index i = begin; i < end; ++i) {
                if (fresh_[i] != no_rank) {
                    ranks_[sa_[i] & ~sorted] = fresh_[i];
                    fresh_[i] = no_rank;
                }
            }
        });
        std::uint64_t total = 0;
        for (const std::uint64_t count : unsorted) {
            total += count;
        }
        return total;
    }

  private:
    bool starts_group(Index i) const { return i == 0 || ranks_[sa_[i - 1] & ~sorted] == i - 1; }

    // Fetches the key of the entry in slot i, if below `owned_end` and unsorted, which the
    // sorting of its group will read: slots ahead of a group's end are those of the next groups.
    [[gnu::always_inline]] void prefetch_key(std::size_t i, Index owned_end) const
    {
        if (i >= owned_end) {
            return;
        }
        const Index p = sa_[i];
        if ((p & sorted) == 0 && h_ < n_ - p) {
            __builtin_prefetch(ranks_ + p + h_);
            if (two_ranks && twice_ < n_ - p) {
                __builtin_prefetch(ranks_ + p + twice_);
            }
        }
    }

    // The rank of the position d on from p, plus one; 0 past the end.
    Index rank_after(Index p, Index d) const { return d < n_ - p ? ranks_[p + d] + 1 : 0; }

    // The ranks h and 2h on from p, the first in the high half, or the rank h on alone. Ranks
    // plus one are at most n, so that each fits its half.
    Key key(Index p) const
    {
        if constexpr (two_ranks) {
            return (Key{rank_after(p, h_)} << (8 * sizeof(Index))) | rank_after(p, twice_);
        }
        return rank_after(p, h_);
    }

    // Sorts the group SA[s, e] by key, records the new groups' ranks in `fresh`, flags the
    // positions left alone in a group, and returns how many are not. Fetches ahead only below
    // owned_end: past it, other threads write SA.
    std::uint64_t sort_group(Index s, Index e, Index owned_end, Keyed* buffer)
    {
        const auto length = static_cast<std::size_t>(e - s) + 1;
        const auto by_key = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
        if (length == 1) {
            sa_[s] |= sorted;
            return 0;
        }
        const bool buffered = length <= buffer_length_;
        if (buffered) {
            for (std::size_t k = 0; k < length; ++k) {
                prefetch_key(static_cast<std::size_t>(s) + k + prefetch_distance, owned_end);
                buffer[k] = {key(sa_[s + k]), sa_[s + k]};
            }
            std::sort(buffer, buffer + length, by_key);
        } else {
            std::sort(sa_ + s, sa_ + e + 1, [this](Index a, Index b) { return key(a) < key(b); });
        }
        const auto keyed = [&](Index i) {
            return buffered ? buffer[i - s] : Keyed{key(sa_[i]), sa_[i]};
        };
        std::uint64_t unsorted = 0;
        for (Index i = s; i <= e;) {
            const Key group_key = keyed(i).key;
            Index last = i;
            while (last < e && keyed(last + 1).key == group_key) {
                ++last;
            }
            // Each new group's rank is its last slot, so the last group keeps the rank of the
            // group it came from, e, and needs no new rank written.
            const bool rank_changes = last != e;
            for (Index k = i; k <= last; ++k) {
                sa_[k] = keyed(k).position;
                if (rank_changes) {
                    fresh_[k] = last;
                }
            }
            if (last == i) {
                sa_[i] |= sorted;
            } else {
                unsorted += last - i + 1;
            }
            i = last + 1;
        }
        return unsorted;
    }

    Index* const sa_;
    Index* const ranks_;
    Index* const fresh_;
    const Index n_;
    const Index h_;
    // 2h where it is below n, where it fits the index; otherwise n, past every position's end.
    const Index twice_;
    Keyed* const buffers_;
    const std::size_t buffer_length_;
    const Parallel& parallel_;
};

// Sorts the suffixes of word[0..n), over the names [0, names), into SA[0..n) on the threads
// `parallel` gives, overwriting the word; for a Lyndon word they sort as its rotations do.
// `work`: n entries, overwritten. Assumes n >= 1, names >= 1 and that the index's top bit is
// free. Takes a buffer of up to longest_buffered_group keyed entries per thread, within
// parallel.buffer_bytes, and a few bytes per block. Throws std::bad_alloc where those cannot be
// allocated; a thread that cannot be started means fewer threads.
template <class Index>
void sort_by_doubling(Index* word, Index n, Index names, Index* sa, Index* work,
                      const Parallel& parallel)
{
    using Round = DoublingRound<Index>;
    const auto buffers = std::make_unique_for_overwrite<typename Round::Keyed[]>(
        parallel.threads * Round::buffer_length(n, parallel));
    Index* const ranks = word;
    rank_by_first_symbol(ranks, n, names, sa, work, parallel);
    for_each_range(parallel, n, [&](Index begin, Index end) {
        std::fill(work + begin, work + end, Round::no_rank);
    });
    // Every suffix differs from the others in length, so that the groups are all alone once
    // the prefixes reach n: a round that leaves some together had h * growth < n.
    for (Index h = 1; Round(sa, ranks, work, n, h, buffers.get(), parallel).run() != 0;
         h *= Round::growth) {
    }
    for_each_range(parallel, n, [&](Index begin, Index end) {
        for (Index i = begin; i < end; ++i) {
            sa[i] &= ~sorted_flag<Index>;
        }
    });
}

} // namespace suffix_sort::detail
