// The scans of induced sorting (SA-IS), for one level of the recursion: a Lyndon word read as
// `Text` (bytes or packed codes at the top, an array of names below it), indexed by `Index`.
//
// Every level sorts the rotations of a Lyndon word t[0..n), n >= 2, read cyclically. For a Lyndon
// word the rotations sort as the suffixes do, and cyclic types equal the types a sentinel would
// give, so this is SA-IS with position 0 in the sentinel's place: t[0] is a smallest symbol, the
// rotation at 0 is the smallest of all and ends in slot 0, and position 0 is an LMS position
// whose predecessor n - 1 is L-type. The scans never store position 0 (0 marks an empty slot);
// they induce n - 1 first, as the sentinel would, and the S scan writes 0 last, into slot 0.
//
// Types are never stored. A position p that the scans place gets, in the top bit of its entry,
// whether its predecessor p - 1 belongs to the other scan, which two neighbouring symbols tell:
// in the L scan p - 1 is S-type exactly when t[p - 1] < t[p]; in the S scan p - 1 is L-type
// (p is LMS) exactly when t[p - 1] > t[p]. Where the index type has no bit to spare (a word of
// 2^31 bytes or more with 32-bit indices), the flags are kept in a bit vector beside SA instead.
#pragma once

#include "block_scan.h"
#include "neighbours.h"
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

template <class Index> inline constexpr Index top_bit = Index{1} << (sizeof(Index) * 8 - 1);

// SA with a flag for each slot, kept in the top bit of the slot's entry: positions then take
// all but one bit of the index. `sa[i]` is the raw entry; flagged() and value() read it.
template <class Index_> struct TopBitFlags {
    using Index = Index_;
    Index* sa;

    bool flagged(Index entry, Index /*slot*/) const { return (entry & top_bit<Index>) != 0; }
    static Index value(Index entry) { return entry & ~top_bit<Index>; }
    void put(Index slot, Index value, bool flag)
    {
        sa[slot] = value | (flag ? top_bit<Index> : Index{0});
    }
    void unflag(Index slot, Index entry) { sa[slot] = entry & ~top_bit<Index>; }
    void clear(Index /*n*/) {}
    // For threads that write different slots at once: the slots share nothing else.
    TopBitFlags shared() const { return *this; }
};

// SA with a flag for each slot kept in a bit vector of its own, n / 8 bytes, so that entries
// may use every bit of the index.
template <class Index_> struct FlagBits {
    using Index = Index_;
    Index* sa;
    std::uint64_t* bits; // (n + 63) / 64 words

    bool flagged(Index /*entry*/, Index slot) const
    {
        return ((bits[slot / 64] >> (slot % 64)) & 1) != 0;
    }
    static Index value(Index entry) { return entry; }
    void put(Index slot, Index value, bool flag)
    {
        sa[slot] = value;
        const std::uint64_t mask = std::uint64_t{1} << (slot % 64);
        std::uint64_t& word = bits[slot / 64];
        word = flag ? (word | mask) : (word & ~mask);
    }
    void unflag(Index slot, Index /*entry*/)
    {
        bits[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
    }
    void clear(Index n) { std::fill_n(bits, (std::uint64_t{n} + 63) / 64, std::uint64_t{0}); }

    // The writes for threads that write different slots at once, whose bits may share a word:
    // each bit is set or cleared atomically.
    struct Shared {
        Index* sa;
        std::uint64_t* bits;

        void put(Index slot, Index value, bool flag) const
        {
            sa[slot] = value;
            const std::uint64_t mask = std::uint64_t{1} << (slot % 64);
            std::atomic_ref<std::uint64_t> word(bits[slot / 64]);
            if (flag) {
                word.fetch_or(mask, std::memory_order_relaxed);
            } else {
                word.fetch_and(~mask, std::memory_order_relaxed);
            }
        }
        void unflag(Index slot, Index /*entry*/) const
        {
            std::atomic_ref<std::uint64_t>(bits[slot / 64])
                .fetch_and(~(std::uint64_t{1} << (slot % 64)), std::memory_order_relaxed);
        }
    };
    Shared shared() const { return {sa, bits}; }
};

// Sets table[c] to the number of times symbol c occurs in text[begin, end), for each c of an
// alphabet of at most largest_shared_alphabet symbols. Four tables on the stack take turns, so
// that a run of one symbol does not wait for its count's last update at every step (on the
// Fibonacci word's two bytes a single table took 1.5 ns a byte).
template <class Text, class Index>
void count_small_alphabet(Text text, Index begin, Index end, Index* table, Index alphabet)
{
    constexpr unsigned ways = 4;
    Index tables[ways][largest_shared_alphabet];
    for (auto& way : tables) {
        std::fill_n(way, alphabet, Index{0});
    }
    Index i = begin;
    for (; i + ways <= end; i += ways) {
        for (unsigned w = 0; w < ways; ++w) {
            ++tables[w][text[i + w]];
        }
    }
    for (; i < end; ++i) {
        ++tables[0][text[i]];
    }
    for (Index c = 0; c < alphabet; ++c) {
        table[c] = tables[0][c] + tables[1][c] + tables[2][c] + tables[3][c];
    }
}

// Counts the symbols of text[0..n) into counts[0..alphabet). Over an alphabet of up to
// largest_shared_alphabet symbols, and a text of more than one block, the text is split into
// one part per thread, each counted into a table of its own; the tables are then summed. Larger
// alphabets are counted on one thread, as a table per thread would take too much memory. Throws
// std::bad_alloc when the tables cannot be allocated; a thread that cannot be started means
// fewer threads.
template <class Text, class Index>
void count_symbols(Text text, Index n, Index* counts, Index alphabet, const Parallel& parallel)
{
    std::fill_n(counts, alphabet, Index{0});
    if (alphabet > largest_shared_alphabet) {
        for (Index i = 0; i < n; ++i) {
            ++counts[text[i]];
        }
        return;
    }
    if (parallel.threads == 1 || parallel.blocks(n) <= 1) {
        count_small_alphabet(text, Index{0}, n, counts, alphabet);
        return;
    }
    const std::size_t parts = parallel.threads;
    const auto width = static_cast<std::size_t>(alphabet); // at most largest_shared_alphabet
    std::vector<Index> tables(parts * width);
    for_each_share(n, parallel, [&](std::size_t part, Index begin, Index end) {
        // Counted on the thread's stack and written here once: the tables of a small alphabet
        // side by side would share cache lines.
        count_small_alphabet(text, begin, end, tables.data() + part * width, alphabet);
    });
    for (std::size_t part = 0; part < parts; ++part) {
        const Index* const table = tables.data() + part * width;
        for (Index c = 0; c < alphabet; ++c) {
            counts[c] += table[c];
        }
    }
}

// The buckets of a text over the alphabet [0, alphabet): heads() and tails() fill the work table
// with where each symbol's bucket starts or ends. With a table of counts kept they are derived
// from it; without one (where memory is short) the text is counted again each time.
template <class Text, class Index> struct Buckets {
    Text text;
    Index n;
    Index alphabet;
    Index* counts;            // the symbol counts, or nullptr
    Index* work;              // `alphabet` entries
    Parallel parallel{1, 64}; // how the text is counted

    Index* heads() { return bounds(false); }
    Index* tails() { return bounds(true); }

    void recount()
    {
        if (counts != nullptr) {
            count_symbols(text, n, counts, alphabet, parallel);
        }
    }

  private:
    Index* bounds(bool tails)
    {
        const Index* source = counts;
        if (source == nullptr) {
            count_symbols(text, n, work, alphabet, parallel);
            source = work;
        }
        Index sum = 0;
        for (Index c = 0; c < alphabet; ++c) {
            const Index count = source[c];
            work[c] = tails ? sum + count : sum;
            sum += count;
        }
        return work;
    }
};

// Calls step(i) for i from 0 up to n - 1, fetching ahead the text that later slots point to.
// A slot read ahead may still change before its step; the fetch is then wasted, nothing more.
template <class Flags, class Text, class Index, class Step>
void scan_up(Text text, const Index* sa, Index n, Step step)
{
    Index i = 0;
    for (; i + prefetch_distance < n; ++i) {
        prefetch_predecessor<Flags>(text, sa[i + prefetch_distance]);
        step(i);
    }
    for (; i < n; ++i) {
        step(i);
    }
}

// Calls step(i) for i from n - 1 down to 0, fetching ahead as scan_up() does.
template <class Flags, class Text, class Index, class Step>
void scan_down(Text text, const Index* sa, Index n, Step step)
{
    Index i = n;
    while (i > prefetch_distance) {
        --i;
        prefetch_predecessor<Flags>(text, sa[i - prefetch_distance]);
        step(i);
    }
    while (i > 0) {
        step(--i);
    }
}

// Whether position j is S-type: its rotation is smaller than the one at j + 1, as the first
// symbol after j's run of equal symbols tells. Position n - 1 is L-type: t[n - 1] > t[0].
template <class Text, class Index> bool is_s_type(Text text, Index n, Index j)
{
    while (j + 1 < n && text[j] == text[j + 1]) {
        ++j;
    }
    return j + 1 < n && text[j] < text[j + 1];
}

// Calls visit(p) for each LMS position p whose predecessor lies in [begin, end), end <= n - 1,
// from right to left, and returns their number. A visit that returns a bool stops the search
// where it returns false; the number is then of the positions visited.
template <class Text, class Index, class Visit>
Index for_each_lms_after(Text text, Index n, Index begin, Index end, Visit visit)
{
    constexpr bool stops = std::is_same_v<std::invoke_result_t<Visit&, Index>, bool>;
    // The types of 64 positions at a time. Bit k of a stretch's masks stands for position
    // hi - 1 - k. A position is S-type where its symbol is below the next, or equal to it with
    // the next S-type: a carry that climbs the bits through runs of equal symbols, so that one
    // addition finds every S-type position of the stretch (the sum's bit is clear where a
    // carry comes in over an equal symbol).
    std::uint64_t next_is_s = is_s_type(text, n, end) ? 1 : 0;
    Index lms = 0;
    for (Index hi = end; hi > begin;) {
        const auto length = static_cast<unsigned>(std::min<Index>(hi - begin, 64));
        const Neighbours masks = length == 64 ? compare_64_neighbours(text, hi - 64)
                                              : compare_neighbours(text, hi - length, length);
        const unsigned unused = 64 - length;
        const std::uint64_t below = reverse_groups<1>(masks.below << unused);
        const std::uint64_t equal = reverse_groups<1>(masks.equal << unused);
        const std::uint64_t sum = (below | equal) + below + next_is_s;
        const std::uint64_t s_type = below | (equal & ~sum);
        // Position hi - k is LMS where it is S-type (bit k - 1, or next_is_s for k = 0) and
        // position hi - 1 - k is not.
        const std::uint64_t stretch =
            length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
        std::uint64_t found = ((s_type << 1) | next_is_s) & ~s_type & stretch;
        next_is_s = (s_type >> (length - 1)) & 1;
        if constexpr (!stops) {
            lms += static_cast<Index>(std::popcount(found));
        }
        for (; found != 0; found &= found - 1) {
            const Index p = hi - static_cast<Index>(std::countr_zero(found));
            if constexpr (stops) {
                if (!visit(p)) {
                    return lms;
                }
                ++lms;
            } else {
                visit(p);
            }
        }
        hi -= length;
    }
    return lms;
}

// Calls visit(p) for each LMS position p other than 0, from right to left, and returns the
// number of LMS positions, 0 included.
template <class Text, class Index, class Visit> Index for_each_lms(Text text, Index n, Visit visit)
{
    return for_each_lms_after(text, n, Index{0}, n - 1, visit) + 1;
}

// Calls work(part, begin, end) for each part of the positions [0, n - 1), one part per thread of
// `parallel`, each on a thread of its own; the parts are numbered from the left. Each finds the
// LMS positions that follow its positions with for_each_lms_after(), keeping its counts in
// variables of its own: counters of different threads side by side in memory would share
// cache lines.
template <class Index, class Work>
void for_each_lms_part(Index n, const Parallel& parallel, Work work)
{
    for_each_share(n - 1, parallel, work);
}

// Writes the m LMS positions of the text, 0 included, in increasing order to positions[0..m).
template <class Text, class Index>
void list_lms_positions(Text text, Index n, Index m, Index* positions, const Parallel& parallel)
{
    positions[0] = 0;
    if (parallel.threads == 1) {
        Index k = m;
        for_each_lms(text, n, [&](Index p) { positions[--k] = p; });
        return;
    }
    // Counted first, each part's positions then go below those of the parts to its right.
    std::vector<Index> ends(parallel.threads);
    for_each_lms_part(n, parallel, [&](std::size_t part, Index begin, Index end) {
        ends[part] = for_each_lms_after(text, n, begin, end, [](Index) {});
    });
    Index below = m;
    for (std::size_t part = ends.size(); part-- > 0;) {
        const Index count = ends[part];
        ends[part] = below;
        below -= count;
    }
    for_each_lms_part(n, parallel, [&](std::size_t part, Index begin, Index end) {
        Index k = ends[part];
        for_each_lms_after(text, n, begin, end, [&](Index p) { positions[--k] = p; });
    });
}

// Fetches, for writing, the slot a bucket reaches some steps after slot `next` in the direction
// of the scan, so that its cache line is there when the bucket gets to it. Through an address
// as an integer: the slot may lie outside SA, and a fetch from anywhere is harmless.
template <bool up, class Index>
[[gnu::always_inline]] inline void prefetch_slot_ahead(Index* sa, Index next)
{
    constexpr std::uintptr_t ahead = 64 * sizeof(Index);
    const auto at = reinterpret_cast<std::uintptr_t>(sa + next);
    __builtin_prefetch(reinterpret_cast<const void*>(up ? at + ahead : at - ahead), 1);
}

// What seed_lms_positions_in_turn() writes beside the positions it seeds: nothing.
struct NoSeededKeys {
    template <class Index> void found(std::uint64_t /*k*/, Index /*p*/) {}
    template <class Index> void fetch(Index /*slot*/) const {}
    template <class Index> void write(std::uint64_t /*k*/, Index /*slot*/) const {}
};

// How many positions seed_lms_positions_in_turn() keeps in flight: the last `seeding_ring`
// found, the kth of them at k % seeding_ring.
inline constexpr std::uint64_t seeding_lag = 16;
inline constexpr std::uint64_t seeding_ring = 2 * seeding_lag;

// Puts each LMS position other than 0 into the end of its bucket on the calling thread, as
// seed_lms_positions() does, for a large alphabet: there both the tail and the slot it gives
// miss the cache, and the slot is known only once the tail is read. So each position found has
// its tail fetched, is moved on `lag` positions later (the tails still in the order found) and
// has its slot fetched, and is written `lag` positions later again (English-like text, 2^26
// bytes, 32-bit names: 0.62 of the seeding's perf samples). Over bytes, whose tails stay in the
// cache, it gained nothing.
//
// `keys` may write something of each position beside it: it is told keys.found(k, p) of the
// kth position found (from the right), keys.fetch(slot) when its slot is known and
// keys.write(k, slot) when it is written, which is before the (k + seeding_ring)th is found.
template <class Text, class Index, class Keys = NoSeededKeys>
void seed_lms_positions_in_turn(Text text, Index n, Index* tails, Index* sa, Keys&& keys = Keys{})
{
    constexpr std::uint64_t lag = seeding_lag;
    constexpr std::uint64_t ring = seeding_ring; // the last positions found, and their slots
    Index positions[ring];
    Index slots[ring];
    const auto move_tail = [&](std::uint64_t k) {
        slots[k % ring] = --tails[text[positions[k % ring]]];
        __builtin_prefetch(sa + slots[k % ring], 1);
        keys.fetch(slots[k % ring]);
    };
    const auto write = [&](std::uint64_t k) {
        sa[slots[k % ring]] = positions[k % ring];
        keys.write(k, slots[k % ring]);
    };
    std::uint64_t found = 0;
    for_each_lms(text, n, [&](Index p) {
        if (found >= 2 * lag) {
            write(found - 2 * lag);
        }
        positions[found % ring] = p;
        keys.found(found, p);
        __builtin_prefetch(tails + text[p], 1);
        if (found >= lag) {
            move_tail(found - lag);
        }
        ++found;
    });
    for (std::uint64_t k = found > lag ? found - lag : 0; k < found; ++k) {
        move_tail(k);
    }
    for (std::uint64_t k = found > 2 * lag ? found - 2 * lag : 0; k < found; ++k) {
        write(k);
    }
}

// The largest alphabet whose LMS positions are seeded in parts on several threads, each part
// with a table of counts of its own: 256 KiB a part at 32-bit indices.
inline constexpr std::uint64_t largest_alphabet_seeded_in_parts = 65536;

// Puts each LMS position other than 0 into the end of its bucket, as `tails` gives them, and
// moves the tails down past them. On several threads the positions are found and placed in
// parts, over at most largest_shared_alphabet symbols, and over at most
// largest_alphabet_seeded_in_parts where the threads are enough to share a scan and the parts'
// tables fit in parallel.buffer_bytes; the order within a bucket is the same (DNA's first level
// below the top, 2^26 bytes: 53.6 ms in turn, in parts 64.5 ms on 2 threads and 47.7 ms on 3).
template <class Text, class Index>
void seed_lms_positions(Text text, Index n, Index alphabet, Index* tails, Index* sa,
                        const Parallel& parallel)
{
    // The parts' tables, where the alphabet is small enough to be seeded in parts.
    const auto parts_table_bytes = [&] {
        return std::uint64_t{parallel.threads} *
               padded_table_stride<Index>(static_cast<std::size_t>(alphabet)) * sizeof(Index);
    };
    const bool in_parts = parallel.threads > 1 && (alphabet <= largest_shared_alphabet ||
                                                   (parallel.threads >= fewest_sharing_threads &&
                                                    alphabet <= largest_alphabet_seeded_in_parts &&
                                                    parts_table_bytes() <= parallel.buffer_bytes));
    if (!in_parts) {
        if (alphabet > largest_shared_alphabet) {
            seed_lms_positions_in_turn(text, n, tails, sa);
        } else {
            // Each bucket's slot some positions on is fetched, as the scans do (real source
            // code's top level, one thread: emptied and seeded in 127 ms against 134).
            for_each_lms(text, n, [&](Index p) {
                const Index slot = --tails[text[p]];
                prefetch_slot_ahead<false>(sa, slot);
                sa[slot] = p;
            });
        }
        return;
    }
    // Counted first per part and symbol, each part's positions then go below those of the
    // parts to its right.
    const auto symbols = static_cast<std::size_t>(alphabet);
    const std::size_t stride = padded_table_stride<Index>(symbols);
    const auto symbol = [text](Index p) { return static_cast<std::size_t>(text[p]); };
    std::vector<Index> ends(parallel.threads * stride);
    for_each_lms_part(n, parallel, [&](std::size_t part, Index begin, Index end) {
        Index* const counts = ends.data() + part * stride;
        for_each_lms_after(text, n, begin, end, [&](Index p) { ++counts[symbol(p)]; });
    });
    for (std::size_t c = 0; c < symbols; ++c) {
        for (std::size_t part = parallel.threads; part-- > 0;) {
            const Index count = ends[part * stride + c];
            ends[part * stride + c] = tails[c];
            tails[c] -= count;
        }
    }
    for_each_lms_part(n, parallel, [&](std::size_t part, Index begin, Index end) {
        Index* const next = ends.data() + part * stride;
        for_each_lms_after(text, n, begin, end, [&](Index p) { sa[--next[symbol(p)]] = p; });
    });
}

// Whether position p placed by the L scan has an S-type predecessor. Assumes p >= 1.
template <class Text, class Index> [[gnu::always_inline]] inline bool s_before(Text text, Index p)
{
    return text[p - 1] < text[p];
}

// Whether S-type position p is an LMS position (its predecessor is L-type).
template <class Text, class Index> [[gnu::always_inline]] inline bool is_lms(Text text, Index p)
{
    return p == 0 || text[p - 1] > text[p];
}

// The inductions the scans serve: the first, which sorts the LMS substrings; the last, which
// leaves the sorted rotations in SA; and the last at the top level, which leaves the transform,
// and notes one rotation's row where the caller asks for one.
enum class Induction { substrings, rotations, transform, transform_and_row };

// Whether an induction leaves the transform in SA.
constexpr bool emits_transform(Induction induction)
{
    return induction == Induction::transform || induction == Induction::transform_and_row;
}

// Where the last induction at the top level puts one position's rotation: its row in the sorted
// table, which the transform's entries no longer tell. The entry of the position after it
// (`successor`, n for position n - 1) induces it once, into that row. A successor of 0 notes no
// row, as no entry that induces is 0.
template <class Index> struct RowProbe {
    Index successor = 0;
    Index row = 0;
};

// What the steps of an induction note of the slots they fill: the row that a probe asks for,
// where the induction notes one; nothing in the others, which make no compare at all (2^16
// bytes of real DNA in blocks, one thread: 1.6-2.3% of the time). The successor is kept by
// value, so that the scans compare with a register rather than read it back after every write
// to SA.
template <Induction induction, class Index> struct RowNote {
    Index successor = 0;
    Index* row = nullptr;

    explicit RowNote(RowProbe<Index>* probe)
    {
        if (probe != nullptr) {
            successor = probe->successor;
            row = &probe->row;
        }
    }

    // Told that the entry v, which induces, has put its predecessor into `slot`.
    [[gnu::always_inline]] void placed(Index v, Index slot) const
    {
        if constexpr (induction == Induction::transform_and_row) {
            if (v == successor) {
                *row = slot;
            }
        }
    }
};

// The step of the L scan at an entry: an unflagged entry induces its predecessor, L-type, which
// is flagged where its own predecessor is S-type. A flagged entry (its predecessor is S-type)
// loses its flag and waits for the S scan; an entry whose predecessor is placed is then spent:
// emptied while the substrings are sorted, otherwise flagged as done, and at the top level
// replaced by the predecessor's symbol, its rotation's last.
template <Induction induction, class Text, class Index> struct LStep : RowNote<induction, Index> {
    using Symbol = SymbolOf<Text>;
    Text text;

    static bool induces(Index v, bool flagged) { return v != 0 && !flagged; }

    [[gnu::always_inline]] Induced<Symbol, Index> induce(Index v) const
    {
        const Index p = v - 1;
        return {text[p], p, s_before(text, p)};
    }

    template <class Slots>
    [[gnu::always_inline]] static void settle(Slots slots, Index i, Index v, bool flagged,
                                              Symbol symbol)
    {
        if (v == 0) {
            return;
        }
        if (flagged) {
            slots.unflag(i, v);
        } else if constexpr (induction == Induction::substrings) {
            slots.sa[i] = 0;
        } else {
            slots.put(i, emits_transform(induction) ? Index{symbol} : v, true);
        }
    }
};

// The step of the S scan at an entry: an unflagged entry induces its predecessor, S-type, which
// is flagged where it is an LMS position. While the substrings are sorted, LMS positions stay
// and every other entry is emptied once it has induced. In the last induction a flagged entry is
// final (unflagged again in SA) and an entry that induces is done; at the top level it becomes
// the predecessor's symbol, and an LMS predecessor, which induces nothing more, is placed as its
// own predecessor's symbol at once.
template <Induction induction, class Text, class Index> struct SStep : RowNote<induction, Index> {
    using Symbol = SymbolOf<Text>;
    Text text;
    Index n;

    static bool induces(Index v, bool flagged) { return v != 0 && !flagged; }

    [[gnu::always_inline]] Induced<Symbol, Index> induce(Index v) const
    {
        const Index p = v - 1;
        if constexpr (emits_transform(induction)) {
            // Read cyclically, position 0 is an LMS position too: the last symbol of a Lyndon
            // word is greater than its first. Both symbols are read and the entry chosen
            // without a branch, which the predecessor's type would make a guess.
            const auto symbol = text[p];
            const auto before = text[p == 0 ? n - 1 : p - 1];
            const bool lms = before > symbol;
            return {symbol, lms ? Index{before} : p, lms};
        }
        return {text[p], p, is_lms(text, p)};
    }

    template <class Slots>
    [[gnu::always_inline]] static void settle(Slots slots, Index i, Index v, bool flagged,
                                              Symbol symbol)
    {
        if constexpr (induction == Induction::substrings) {
            if (induces(v, flagged)) {
                slots.sa[i] = 0;
            }
        } else if constexpr (induction == Induction::rotations) {
            if (flagged) {
                slots.unflag(i, v);
            }
        } else if (induces(v, flagged)) {
            slots.put(i, Index{symbol}, true);
        }
    }
};

// Runs a scan of SA over the step `step`: up (the L scan) or down (the S scan). `buckets` gives
// the alphabet, and `bounds` where each symbol's bucket takes its next entry, heads going up,
// tails going down; they are left as the scan ends. Where scan_is_shared() (3 threads or more,
// a word longer than one block, at most largest_shared_alphabet symbols) the scan runs on the
// threads `parallel` gives; elsewhere on the calling thread, fetching ahead unless the level
// stays in the cache.
template <bool up, class Step, class Text, class Flags, class Index = typename Flags::Index>
void scan(const Step& step, const Buckets<Text, Index>& buckets, Flags slots, Index* bounds,
          const Parallel& parallel)
{
    const Index n = buckets.n;
    const auto alphabet = static_cast<std::size_t>(buckets.alphabet);
    if (scan_is_shared(n, alphabet, parallel)) {
        BlockScan<up, Step, Flags>(step, n, slots, bounds, alphabet, parallel).run();
        return;
    }
    if (level_stays_cached<Text>(n, alphabet, parallel)) {
        for (Index k = 0; k < n; ++k) {
            step_at(step, slots, up ? k : n - 1 - k,
                    [bounds](auto c) { return up ? bounds[c]++ : --bounds[c]; });
        }
        return;
    }
    const auto visit = [&](Index i) {
        step_at(step, slots, i, [bounds, sa = slots.sa](auto c) {
            const Index next = up ? bounds[c]++ : --bounds[c];
            prefetch_slot_ahead<up>(sa, next);
            return next;
        });
    };
    if constexpr (up) {
        scan_up<Flags>(buckets.text, slots.sa, n, visit);
    } else {
        scan_down<Flags>(buckets.text, slots.sa, n, visit);
    }
}

// The L scan of an induction, from entries placed in SA: places n - 1, the predecessor of
// position 0, then runs the L steps. `probe`: as induce_final() takes it.
template <Induction induction, class Text, class Flags, class Index = typename Flags::Index>
void induce_l_types(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets,
                    const Parallel& parallel, RowProbe<Index>* probe = nullptr)
{
    Index* const heads = buckets.heads();
    const LStep<induction, Text, Index> step{RowNote<induction, Index>(probe), text};
    const Index slot = heads[text[n - 1]]++;
    step.placed(n, slot); // position 0, read cyclically, is position n
    slots.put(slot, n - 1, s_before(text, n - 1));
    scan<true>(step, buckets, slots, heads, parallel);
}

// The S scan of an induction.
template <Induction induction, class Text, class Flags, class Index = typename Flags::Index>
void induce_s_types(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets,
                    const Parallel& parallel, RowProbe<Index>* probe = nullptr)
{
    Index* const tails = buckets.tails();
    const SStep<induction, Text, Index> step{RowNote<induction, Index>(probe), text, n};
    scan<false>(step, buckets, slots, tails, parallel);
}

// Sorts the LMS substrings: on return SA[0..m) holds the m LMS positions, 0 included, in the
// order of their substrings (equal substrings in any order), and m is returned. `counts` holds
// the symbol counts; `work` is a table of `alphabet` entries, overwritten.
template <class Text, class Flags, class Index = typename Flags::Index>
Index sort_lms_substrings(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets,
                          const Parallel& parallel)
{
    Index* const sa = slots.sa;
    // On the threads too: at the top level this first touches the memory.
    for_each_range(parallel, n,
                   [sa](Index begin, Index end) { std::fill(sa + begin, sa + end, Index{0}); });
    slots.clear(n);
    seed_lms_positions(text, n, buckets.alphabet, buckets.tails(), sa, parallel);

    induce_l_types<Induction::substrings>(text, n, slots, buckets, parallel);
    induce_s_types<Induction::substrings>(text, n, slots, buckets, parallel);

    const Index m = pack_entries<true>(sa, Index{0}, n, parallel, [&](Index i, Index v, Index& p) {
        p = Flags::value(v);
        return slots.flagged(v, i);
    });
    slots.clear(n);
    return m;
}

// The LMS position after LMS position p, or n where none follows before the end (the next is
// then position 0, read cyclically). Reads forward from p: past the climb, each strict descent
// starts a run of equal symbols, and the first such run that climbs after it is S-type and
// starts with the next LMS position.
template <class Text, class Index> Index next_lms(Text text, Index n, Index p)
{
    Index i = p;
    while (i + 1 < n && text[i] <= text[i + 1]) {
        ++i;
    }
    while (i + 1 < n) {
        const Index run = i + 1;
        Index j = run;
        while (j + 1 < n && text[j] == text[j + 1]) {
            ++j;
        }
        if (j + 1 < n && text[j] < text[j + 1]) {
            return run;
        }
        i = j;
    }
    // A run that reaches the end is L-type, since t[n - 1] > t[0].
    return n;
}

// The length of the LMS substring at LMS position p: it runs to the next LMS position, included;
// the last one wraps round to position 0.
template <class Text, class Index> Index lms_length(Text text, Index n, Index p)
{
    return next_lms(text, n, p) - p + 1;
}

// Whether the LMS substrings at p and `previous`, both of `length` symbols, are equal.
template <class Text, class Index>
bool same_lms_substrings(Text text, Index n, Index p, Index previous, Index length)
{
    // All but the last symbol lie inside [0, n); the last is position n for the last substring,
    // which is position 0.
    for (Index k = 0; k + 1 < length; ++k) {
        if (text[p + k] != text[previous + k]) {
            return false;
        }
    }
    const Index end = p + length - 1;
    const Index previous_end = previous + length - 1;
    return text[end == n ? 0 : end] == text[previous_end == n ? 0 : previous_end];
}

// Flags each entry of the sorted LMS positions SA[begin, end) whose substring equals the one
// before it in the order, `previous` for the first (at the very first entry, itself, which is
// then left unflagged), and returns how many entries are not flagged, the first one of the order
// aside. Reads and writes no other entry. The arguments are taken by value, so that they stay in
// registers while entries are written.
template <class Text, class Flags, class Index = typename Flags::Index>
Index flag_equal_neighbours(Text text, Index n, Flags slots, Index begin, Index end, Index previous)
{
    const Index* const sa = slots.sa;
    Index previous_length = lms_length(text, n, previous);
    Index differing = 0;
    for (Index i = begin == 0 ? 1 : begin; i < end; ++i) {
        if (i + prefetch_distance < end) {
            prefetch_symbol(text, sa[i + prefetch_distance]);
        }
        const Index p = sa[i];
        const Index length = lms_length(text, n, p);
        const bool same =
            length == previous_length && same_lms_substrings(text, n, p, previous, length);
        slots.put(i, p, same);
        differing += same ? 0 : 1;
        previous = p;
        previous_length = length;
    }
    return differing;
}

// Names the entries SA[begin, end) flagged by flag_equal_neighbours(), counting up from `name`,
// the name of the entry before them: writes name + 1 at slot[p / 2], with the top bit where
// the name is repeated (the entry equals the one before it or the one after, whose flag
// `next_same` gives for the last), and leaves the entry flagged exactly when repeated. Returns
// the name of the last entry.
template <class Flags, class Index = typename Flags::Index>
Index write_names(Flags slots, Index* slot, Index begin, Index end, Index name, bool next_same)
{
    const Index* const sa = slots.sa;
    for (Index i = begin; i < end; ++i) {
        if (i + prefetch_distance < end) {
            __builtin_prefetch(slot + Flags::value(sa[i + prefetch_distance]) / 2, 1);
        }
        const Index v = sa[i];
        const bool same = slots.flagged(v, i);
        name += i > 0 && !same ? 1 : 0;
        const bool repeated = same || (i + 1 < end ? slots.flagged(sa[i + 1], i + 1) : next_same);
        const Index p = Flags::value(v);
        slots.put(i, p, repeated);
        slot[p / 2] = (name + 1) | (repeated ? top_bit<Index> : Index{0});
    }
    return name;
}

// Names the sorted LMS positions in their order, one at a time, as name_lms_substrings() does:
// a repeated name flags its entries and slots as soon as the second of them is seen. `slot` is
// SA + m, zeroed.
template <class Flags, class Index = typename Flags::Index> class NamesInOrder {
  public:
    // `first`: the position in SA[0], which takes name 0.
    NamesInOrder(Flags slots, Index* slot, Index first)
        : slots_(slots), slot_(slot), previous_(first)
    {
        slot_[first / 2] = 1;
    }

    // Names position p in SA[i], i >= 1, whose substring is the same as that of the position
    // named before it exactly when `same`.
    void name(Index i, Index p, bool same)
    {
        if (same && !previous_repeated_) {
            // Written whole rather than or-ed in: reading the slot back would miss the cache.
            slot_[previous_ / 2] = (names_ + 1) | top_bit<Index>;
            slots_.put(i - 1, previous_, true);
        }
        names_ += same ? 0 : 1;
        slots_.put(i, p, same);
        slot_[p / 2] = (names_ + 1) | (same ? top_bit<Index> : Index{0});
        previous_ = p;
        previous_repeated_ = same;
    }

    // The number of names given.
    Index names() const { return names_ + 1; }

  private:
    Flags slots_;
    Index* slot_;
    Index previous_;
    Index names_ = 0;
    bool previous_repeated_ = false;
};

// Names SA[0..m) as name_lms_substrings() does, in one pass on one thread: each substring is
// compared with the one before it and named at once.
template <class Text, class Flags, class Index = typename Flags::Index>
Index name_in_one_pass(Text text, Index n, Flags slots, Index m)
{
    Index* const sa = slots.sa;
    Index* const slot = sa + m;
    NamesInOrder<Flags> namer(slots, slot, sa[0]);
    Index previous = sa[0];
    Index previous_length = lms_length(text, n, previous);
    for (Index i = 1; i < m; ++i) {
        if (i + prefetch_distance < m) {
            const Index ahead = sa[i + prefetch_distance];
            prefetch_symbol(text, ahead);
            __builtin_prefetch(slot + ahead / 2, 1);
        }
        const Index p = sa[i];
        const Index length = lms_length(text, n, p);
        namer.name(i, p,
                   length == previous_length && same_lms_substrings(text, n, p, previous, length));
        previous = p;
        previous_length = length;
    }
    return namer.names();
}

// The end of the name slots SA[m + p / 2] of the LMS positions p of a level of n positions, m of
// them LMS: at most n, as LMS positions are at least two apart. The slots past it are never
// written, so they are neither emptied nor read (real source code's top level, 12 million of the
// 45.6 million slots past m: the names packed in 13.4 ms against 18.4).
template <class Index> Index name_slots_end(Index n, Index m)
{
    return m + (n - n / 2);
}

// Empties the name slots, in blocks on the threads `parallel` gives.
template <class Index> void clear_name_slots(Index* sa, Index n, Index m, const Parallel& parallel)
{
    for_each_range(parallel, name_slots_end(n, m) - m, [sa, m](Index begin, Index end) {
        std::fill(sa + m + begin, sa + m + end, Index{0});
    });
}

// Names the sorted LMS positions SA[0..m), each entry but the first flagged where its substring
// equals the one before it, as name_lms_substrings() does, into the emptied slots SA[m..n): in
// blocks on the threads `parallel` gives, where `differing`, when given, holds how many entries
// of each block are not flagged (the first of the order aside); in one pass on one thread.
// Returns the number of names.
template <class Flags, class Index = typename Flags::Index>
Index name_flagged_lms_substrings(Flags slots, Index m, const Parallel& parallel,
                                  std::vector<Index> differing = {})
{
    Index* const sa = slots.sa;
    Index* const slot = sa + m;
    const std::size_t blocks = parallel.blocks(m);
    if (parallel.threads == 1 || blocks == 1) {
        return write_names(slots, slot, Index{0}, m, Index{0}, false) + 1;
    }
    if (differing.empty()) {
        differing.resize(blocks);
        for_each_block(parallel, blocks, [&](std::size_t b) {
            const auto [begin, end] = parallel.range(b, m);
            Index count = 0;
            for (Index i = begin == 0 ? 1 : begin; i < end; ++i) {
                count += slots.flagged(sa[i], i) ? 0u : 1u;
            }
            differing[b] = count;
        });
    }
    std::vector<char> next_same(blocks); // whether the entry after each block's last is flagged
    Index names = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const Index end = parallel.range(b, m).second;
        next_same[b] = end < m && slots.flagged(sa[end], end);
        names += std::exchange(differing[b], names);
    }
    for_each_block(parallel, blocks, [&](std::size_t b) {
        const auto [begin, end] = parallel.range(b, m);
        write_names(slots, slot, begin, end, differing[b], next_same[b] != 0);
    });
    return names + 1;
}

// Names the LMS substrings sorted in SA[0..m): equal substrings get equal names, in order from
// 0. Writes name + 1 at SA[m + p / 2] for each LMS position p (LMS positions are at least two
// apart, so the slots differ and fit below n) and 0 in the other slots below name_slots_end().
// A name that more than one substring shares is repeated: its slots get the top bit (names take
// less than half the index), and its positions in SA[0..m) get the flag. Assumes SA[0..m)
// unflagged. The comparisons and the naming run in blocks on the threads `parallel` gives.
// Returns the number of names.
template <class Text, class Flags, class Index = typename Flags::Index>
Index name_lms_substrings(Text text, Index n, Flags slots, Index m, const Parallel& parallel)
{
    Index* const sa = slots.sa;
    clear_name_slots(sa, n, m, parallel);
    const std::size_t blocks = parallel.blocks(m);
    if (parallel.threads == 1 || blocks == 1) {
        return name_in_one_pass(text, n, slots, m);
    }

    // The order is cut into blocks, each compared and then named on its own, so that threads
    // may share them. A block reads and writes only its own entries; what it needs from its
    // neighbours is copied out before each pass.
    std::vector<Index> before(blocks); // the entry before each block's first
    for (std::size_t b = 0; b < blocks; ++b) {
        const Index begin = parallel.range(b, m).first;
        before[b] = sa[begin == 0 ? 0 : begin - 1];
    }
    std::vector<Index> differing(blocks);
    for_each_block(parallel, blocks, [&](std::size_t b) {
        const auto [begin, end] = parallel.range(b, m);
        differing[b] = flag_equal_neighbours(text, n, slots, begin, end, before[b]);
    });
    return name_flagged_lms_substrings(slots, m, parallel, std::move(differing));
}

// Over an alphabet this much smaller than the LMS positions, or smaller, these are placed a
// bucket at a time: a binary search per symbol against a random read per position.
inline constexpr std::uint64_t positions_per_symbol_for_runs = 64;

// Places the sorted LMS positions SA[0..m) (SA[0] = 0, none flagged) at the ends of their
// buckets, in order, and empties every other slot; no slot is left flagged.
template <class Text, class Flags, class Index = typename Flags::Index>
void place_sorted_lms(Text text, Index n, Flags slots, Index m, Buckets<Text, Index>& buckets)
{
    Index* const sa = slots.sa;
    slots.clear(n);
    Index* const tails = buckets.tails();
    // The i-th smallest LMS position moves to a slot at or after i, so going down from the
    // largest never overwrites one still to move.
    if (std::uint64_t{buckets.alphabet} * positions_per_symbol_for_runs <= m) {
        // In sorted order the positions of each first symbol form one run, moved as a whole.
        Index run_end = m;
        Index placed = n; // the first slot of the runs placed
        for (Index c = buckets.alphabet; c-- > 0;) {
            const Index run = static_cast<Index>(
                std::partition_point(sa + 1, sa + run_end, [&](Index p) { return text[p] < c; }) -
                sa);
            const Index to = tails[c] - (run_end - run);
            std::copy_backward(sa + run, sa + run_end, sa + tails[c]);
            std::fill(sa + tails[c], sa + placed, Index{0});
            placed = to;
            run_end = run;
        }
        std::fill(sa, sa + placed, Index{0});
        return;
    }
    std::fill(sa + m, sa + n, Index{0});
    for (Index i = m; i-- > 1;) {
        if (i > prefetch_distance) {
            prefetch_symbol(text, sa[i - prefetch_distance]);
        }
        const Index p = sa[i];
        sa[i] = 0;
        sa[--tails[text[p]]] = p;
    }
    sa[0] = 0;
}

// The final induction from the placed LMS positions, `induction` one of the last three: it
// leaves the sorted rotations in SA, unflagged; or in each slot i the last symbol of rotation i
// (Flags::value() of the entry), the word's transform, noting in `probe`, which is then not
// null, the row it asks for where the induction is transform_and_row.
template <Induction induction, class Text, class Flags, class Index = typename Flags::Index>
void induce_final(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets,
                  const Parallel& parallel, RowProbe<Index>* probe = nullptr)
{
    induce_l_types<induction>(text, n, slots, buckets, parallel, probe);
    induce_s_types<induction>(text, n, slots, buckets, parallel, probe);
}

} // namespace suffix_sort::detail
