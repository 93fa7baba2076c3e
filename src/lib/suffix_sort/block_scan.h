// One step of an induction scan, and the scan of a byte-level word run in rounds on several
// threads.
//
// A scan visits the slots of SA in one direction (up for the L scan, down for the S scan); the
// entry in a visited slot may induce its predecessor, which goes to the next free slot of the
// bucket of the predecessor's symbol, always further along the scan. A step is split into what
// it reads (Step::induces() and Step::induce(), which reads the text where the entry points) and
// what it writes (the induced entry, and Step::settle(), which updates the visited slot), so
// that the reads of many steps may run ahead of their writes.
#pragma once

#include "barrier.h"
#include "packed_text.h"
#include "parallel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

// How far ahead, in slots, the scans fetch the text an entry points to: the scans are bound by
// those reads, which miss the cache on long words (2^26 bytes of DNA, one thread: 128 took 0.975
// of the time of 64).
inline constexpr unsigned prefetch_distance = 128;

// Whether a level of n symbols of `Text` over `alphabet` symbols, indexed by `Index`, is scanned
// on one thread without fetching ahead: whether its SA, its symbols and the two bucket tables
// its scans use take at most `parallel.cached_level_bytes`.
template <class Text, class Index>
bool level_stays_cached(Index n, std::uint64_t alphabet, const Parallel& parallel)
{
    return std::uint64_t{n} * (sizeof(Index) + sizeof(SymbolOf<Text>)) +
               2 * alphabet * sizeof(Index) <=
           parallel.cached_level_bytes;
}

// Fetches the text before the position an entry holds, which a later step will read.
template <class Flags, class Text, class Index>
[[gnu::always_inline]] inline void prefetch_predecessor(Text text, Index entry)
{
    const Index p = Flags::value(entry);
    prefetch_symbol(text, (p != 0 ? p - 1 : 0));
}

// What a step induces: `entry`, flagged where `flag`, goes into the bucket of `symbol`.
template <class Symbol, class Index> struct Induced {
    Symbol symbol;
    Index entry;
    bool flag;
};

// The step at slot i: places what the entry there induces, if anything, at the slot
// next_slot(symbol) returns, then settles slot i. Always inlined: called from two places, the
// compiler made it a call per step, 5% more instructions on one thread.
template <class Step, class Flags, class NextSlot, class Index = typename Flags::Index>
[[gnu::always_inline]] inline void step_at(const Step& step, Flags slots, Index i,
                                           NextSlot next_slot)
{
    const Index v = slots.sa[i];
    const bool flagged = slots.flagged(v, i);
    decltype(step.induce(v).symbol) symbol{};
    if (Step::induces(v, flagged)) {
        const auto induced = step.induce(v);
        symbol = induced.symbol;
        const Index slot = next_slot(symbol);
        step.placed(v, slot);
        slots.put(slot, induced.entry, induced.flag);
    }
    Step::settle(slots, i, v, flagged, symbol);
}

// The largest alphabet whose passes per bucket are shared by threads: each round of a shared
// scan deals out every symbol's bucket to every thread, and over many symbols the many small
// buckets cut the rounds short (2^24 bytes of DNA, 8 threads: 1024 took 0.959 of the time of
// 256, and 4096 1.09 of the time of 1024).
inline constexpr std::size_t largest_shared_alphabet = 1024;

// The fewest threads that share a scan. A shared scan reads and writes each slot twice, and a
// level whose scans are shared names its substrings apart from the induction, so that two
// threads sharing took longer than one, while three gain by it (2^26 bytes of DNA: two sharing
// 1.09 of one thread's time; three sharing 0.92 of the time of three not sharing).
inline constexpr unsigned fewest_sharing_threads = 3;

// Whether the threads `parallel` gives are enough to share the scans of a level of n slots,
// which is longer than a block.
template <class Index> bool threads_share_scans(Index n, const Parallel& parallel)
{
    return parallel.threads >= fewest_sharing_threads && n > parallel.block;
}

// Whether a scan of n slots over `alphabet` symbols is shared by the threads `parallel` gives.
template <class Index> bool scan_is_shared(Index n, std::size_t alphabet, const Parallel& parallel)
{
    return threads_share_scans(n, parallel) && alphabet <= largest_shared_alphabet;
}

// A scan in rounds shared by several threads, over an alphabet of at most
// largest_shared_alphabet symbols. In a
// round of `threads` shares, each thread first reads its share of the slots: which entries
// induce, and what (the text reads, which miss the cache), counting the entries each bucket
// takes. Then one thread deals out each bucket's next slots to the threads, in scan order. Then
// each thread writes its share's induced entries and settles its slots.
//
// An entry induced during a round must not land in a slot the round has read, where it would
// have been missed. Entries induce into buckets whose next slot lies ahead of them, so a round
// ends at the nearest such slot ahead of its start. Where that is near, the scan goes on alone
// for a stretch, as the plain scan does.
//
// Positions along the scan are counted from its start ("places": the slot for an upward scan,
// n - 1 - slot for a downward one), so that one form serves both directions.
template <bool up, class Step, class Flags, class Index = typename Flags::Index> class BlockScan {
    using Symbol = decltype(std::declval<Step>().induce(Index{}).symbol);

  public:
    // `bounds`: where each symbol's bucket of the alphabet [0, alphabet) takes its next entry, a
    // head (up) or a tail (down); left as the plain scan would leave them. Assumes alphabet <=
    // largest_shared_alphabet and parallel.threads >= 2. A round covers up to
    // round_slots(parallel) slots per thread, and a stretch of a sixteenth of that runs alone.
    BlockScan(const Step& step, Index n, Flags slots, Index* bounds, std::size_t alphabet,
              const Parallel& parallel)
        : step_(step), n_(n), slots_(slots), bounds_(bounds), parallel_(parallel),
          threads_(parallel.threads), per_thread_(round_slots(parallel)),
          longest_round_(static_cast<Index>(threads_ * per_thread_)),
          alone_stretch_(static_cast<Index>(std::max<std::size_t>(1, per_thread_ / 16))),
          alphabet_(alphabet), table_stride_(padded_table_stride<Index>(alphabet)),
          symbols_(threads_ * per_thread_), entries_(threads_ * per_thread_),
          marks_(threads_ * per_thread_), counts_(threads_ * table_stride_), shares_(threads_)
    {
    }

    // The bytes a round's buffers take for each of its slots.
    static constexpr std::size_t bytes_per_round_slot = sizeof(Symbol) + sizeof(Index) + 1;

    // The slots a round gives each thread: a block, or fewer, a multiple of 64 and at least 64,
    // where the buffers of a round of blocks would pass parallel.buffer_bytes.
    static std::size_t round_slots(const Parallel& parallel)
    {
        const std::uint64_t fitting =
            parallel.buffer_bytes / (std::uint64_t{parallel.threads} * bytes_per_round_slot);
        return static_cast<std::size_t>(std::max<std::uint64_t>(
            64, std::min<std::uint64_t>(parallel.block, fitting / 64 * 64)));
    }

    void run()
    {
        const auto next_pass = [this]() noexcept {
            if (reading_) {
                deal_out();
            } else {
                start_round(end_);
            }
            reading_ = !reading_;
        };
        std::optional<Barrier<decltype(next_pass)>> sync;
        // The rounds are split among the threads that started, which may be fewer than asked
        // for; the buffers, sized for all, then hold larger shares.
        const auto prepare = [&](unsigned count) {
            threads_ = count;
            start_round(0);
            sync.emplace(count, next_pass);
        };
        run_on(parallel_.team, threads_, prepare, [&](unsigned t) {
            while (begin_ < n_) {
                read(t);
                sync->arrive_and_wait();
                write(t);
                sync->arrive_and_wait();
            }
        });
    }

  private:
    // The bits of a slot's mark. The flag is read in the read pass for the write pass, so that
    // a thread never reads a flag whose word another thread writes.
    static constexpr unsigned char flagged_mark = 1;
    static constexpr unsigned char induces_mark = 2;
    static constexpr unsigned char induced_flag_mark = 4;

    struct Share {
        Index begin;
        Index end;
    };

    Index slot(Index place) const { return up ? place : n_ - 1 - place; }
    Index next_place(std::size_t c) const { return up ? bounds_[c] : n_ - bounds_[c]; }
    Index take_place(Symbol c) { return up ? bounds_[c]++ : n_ - bounds_[c]--; }

    // Where a place of the round is kept in the round's buffers, which are in memory.
    std::size_t offset(Index place) const { return static_cast<std::size_t>(place - begin_); }

    // Where a round from `begin` ends: at the nearest next place of a bucket ahead of it (a
    // bucket whose next place is not ahead takes no entry from it).
    Index round_end(Index begin) const
    {
        Index end = begin + std::min<Index>(n_ - begin, longest_round_);
        for (std::size_t c = 0; c < alphabet_; ++c) {
            if (next_place(c) > begin) {
                end = std::min(end, next_place(c));
            }
        }
        return end;
    }

    // Finds the next round from `begin`, scanning alone past the places where rounds would be
    // short, and splits it into the threads' shares.
    void start_round(Index begin) noexcept
    {
        Index end = round_end(begin);
        while (end < n_ && end - begin < alone_stretch_) {
            end = std::min<Index>(n_, begin + alone_stretch_);
            run_alone(begin, end);
            begin = end;
            end = round_end(begin);
        }
        begin_ = begin;
        end_ = end;
        const Index length = end - begin;
        for (unsigned t = 0; t < threads_; ++t) {
            shares_[t] = {begin + static_cast<Index>(std::uint64_t{length} * t / threads_),
                          begin + static_cast<Index>(std::uint64_t{length} * (t + 1) / threads_)};
        }
    }

    void run_alone(Index begin, Index end)
    {
        for (Index place = begin; place < end; ++place) {
            if (place + prefetch_distance < end) {
                prefetch(slot(place + prefetch_distance));
            }
            step_at(step_, slots_, slot(place),
                    [this](Symbol symbol) { return slot(take_place(symbol)); });
        }
    }

    void read(unsigned t)
    {
        Index* const counts = counts_.data() + t * table_stride_;
        std::fill_n(counts, alphabet_, Index{0});
        const auto [begin, end] = shares_[t];
        for (Index place = begin; place < end; ++place) {
            if (place + prefetch_distance < end) {
                prefetch(slot(place + prefetch_distance));
            }
            const Index i = slot(place);
            const Index v = slots_.sa[i];
            const bool flagged = slots_.flagged(v, i);
            unsigned char mark = flagged ? flagged_mark : 0;
            if (Step::induces(v, flagged)) {
                const auto induced = step_.induce(v);
                symbols_[offset(place)] = induced.symbol;
                entries_[offset(place)] = induced.entry;
                mark |= induces_mark | (induced.flag ? induced_flag_mark : 0);
                ++counts[induced.symbol];
            }
            marks_[offset(place)] = mark;
        }
    }

    // Gives each thread, for each bucket, the first place of its entries there.
    void deal_out() noexcept
    {
        for (std::size_t c = 0; c < alphabet_; ++c) {
            Index next = next_place(c);
            for (unsigned t = 0; t < threads_; ++t) {
                const Index count = counts_[t * table_stride_ + c];
                counts_[t * table_stride_ + c] = next;
                next += count;
            }
            bounds_[c] = up ? next : n_ - next;
        }
    }

    void write(unsigned t)
    {
        Index* const next = counts_.data() + t * table_stride_;
        auto shared = slots_.shared();
        const auto [begin, end] = shares_[t];
        for (Index place = begin; place < end; ++place) {
            const unsigned char mark = marks_[offset(place)];
            const Index i = slot(place);
            Symbol symbol = 0;
            if ((mark & induces_mark) != 0) {
                symbol = symbols_[offset(place)];
                const Index to = slot(next[symbol]++);
                // The visited entry is still in its slot: no round writes the slots it reads.
                step_.placed(shared.sa[i], to);
                shared.put(to, entries_[offset(place)], (mark & induced_flag_mark) != 0);
            }
            Step::settle(shared, i, shared.sa[i], (mark & flagged_mark) != 0, symbol);
        }
    }

    [[gnu::always_inline]] void prefetch(Index i) const
    {
        prefetch_predecessor<Flags>(step_.text, slots_.sa[i]);
    }

    const Step& step_;
    const Index n_;
    Flags slots_;
    Index* const bounds_;
    Parallel parallel_;
    unsigned threads_;
    const std::size_t per_thread_;
    const Index longest_round_;
    const Index alone_stretch_;
    const std::size_t alphabet_;
    const std::size_t table_stride_;

    // The round: places [begin_, end_).
    Index begin_ = 0;
    Index end_ = 0;
    bool reading_ = true;
    std::vector<Symbol> symbols_;
    std::vector<Index> entries_;
    std::vector<unsigned char> marks_;
    std::vector<Index> counts_; // per thread and symbol: counts, then next places
    std::vector<Share> shares_;
};

} // namespace suffix_sort::detail
