// Induced sorting of a Lyndon word's rotations, level by level, with the transform written
// during the top level's final induction.
#include "suffix_sort.h"

#include "compared_substrings.h"
#include "induced_naming.h"
#include "keyed_substrings.h"
#include "prefix_doubling.h"
#include "tabled_substrings.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace suffix_sort {
namespace {

using detail::Buckets;
using detail::Parallel;

// Memory lent to a level for its bucket tables.
template <class Index> struct Spare {
    Index* begin;
    Index length;
};

// How far the sort is, as a share of the whole, for a progress display. A level owns the span
// [begin, end] of the share and reports the ends of its phases within it; its recursion gets a
// part of the span.
struct Progress {
    ProgressReport report;
    double begin;
    double end;

    void at(double fraction) const { report(begin + (end - begin) * fraction); }

    Progress part(double from, double to) const
    {
        return {report, begin + (end - begin) * from, begin + (end - begin) * to};
    }
};

// Where a level's phases end, as shares of its time. At 2^24 bytes of DNA the first induction
// took 23%, the naming 11%, the reduced word 48%, the placing 3% and the last induction 15%.
inline constexpr double substrings_sorted = 0.23;
inline constexpr double substrings_named = 0.34;
inline constexpr double reduced_word_sorted = 0.82;
inline constexpr double lms_placed = 0.85;

template <class Index>
void sort_names(Index* word, Index n, Index names, Index* sa, Spare<Index> spare, Progress progress,
                const Parallel& parallel);

// The largest alphabet below the top level whose table of groups is allocated where the spare
// memory has no room for it: 512 KiB at 32-bit indices.
inline constexpr std::uint64_t largest_allocated_groups = 65536;

// The reduced word is worth shortening to its repeated names when at most this many quarters
// of its positions are kept.
inline constexpr std::uint64_t shortened_quarters = 3;

// Whether position j of the reduced word is kept in the shortened word: position 0, every
// repeated name, and each unique name that follows a repeated one.
template <class Index> bool kept(const Index* reduced, Index j)
{
    constexpr Index flag = detail::top_bit<Index>;
    // In arithmetic: the flags are as good as random where most names are unique.
    const Index before = j == 0 ? flag : reduced[j - 1];
    return ((reduced[j] | before) & flag) != 0;
}

// The part of a level's spare memory past its two bucket tables, where sort_rotations() keeps
// them at its front; the tables of groups, where it holds one, are not used where the LMS
// substrings are sorted by comparison, nor once they are named. Empty where the tables are
// elsewhere.
template <class Text, class Index>
Spare<Index> past_tables(Spare<Index> spare, const Buckets<Text, Index>& buckets)
{
    const std::uint64_t tables = 2 * std::uint64_t{buckets.alphabet};
    if (buckets.work != spare.begin || spare.length < tables) {
        return {nullptr, 0};
    }
    return {spare.begin + tables, static_cast<Index>(spare.length - tables)};
}

// The memory a recursion on a word of `length` symbols works in: the gap beside the word in SA
// where it is as long as the level's spare memory, which holds the level's bucket tables, or
// where it holds three tables of `length` entries, all that the recursion and the levels below
// it take (each takes at most three tables of its alphabet, at most its length, and lends on at
// least as much); otherwise the spare memory past the level's two tables where that holds three
// such tables, and else the whole spare memory. On English-like text the first level's
// recursion, of 54190 names, then works in its gap, shorter than its spare memory, and the level
// keeps its counts (2^26 bytes, one thread: 0.941 of the time); real source code's first level
// below the top keeps them past its tables.
template <class Text, class Index>
Spare<Index> recursion_memory(Spare<Index> gap, Spare<Index> spare,
                              const Buckets<Text, Index>& buckets, Index length)
{
    const std::uint64_t needed = 3 * std::uint64_t{length};
    if (gap.length >= spare.length || gap.length >= needed) {
        return gap;
    }
    const Spare<Index> past = past_tables(spare, buckets);
    return past.length >= needed ? past : spare;
}

// Counts a level's symbols again after its recursion where it worked in `lent`, the level's
// spare memory, which may hold the counts. A recursion in the gap leaves them as they are
// (English-like text, 2^26 bytes, one thread: 0.977 of the time of counting again after every
// recursion). The top level has no spare memory.
template <class Text, class Index>
void recount_if_lent(Buckets<Text, Index>& buckets, Spare<Index> spare, Spare<Index> lent)
{
    if (spare.length != 0 && lent.begin == spare.begin) {
        buckets.recount();
    }
}

// Orders the LMS positions of repeated names. A rotation of the reduced word that starts with a
// unique name already stands in its place in SA[0..m), the order of the substrings. Rotations
// that start with a repeated name are ordered by what follows, up to the first unique name,
// where they must differ; so the reduced word may drop every unique name that follows another
// one, and the shortened word, of length `shortened`, is sorted instead.
//
// Layout in SA while the shortened word is sorted: the order [0, m), the shortened word's sorted
// rotations [m, m + shortened), spare memory, and its text at the end. The relabelling table
// comes first where the sorted rotations go; afterwards one bit per pair of positions, in the
// spare memory, marks the repeated names' positions, and the kept positions take the place of
// the text. `buckets` are the level's, counted again if the recursion is lent their memory.
// Returns false, having changed nothing but SA[m..n - m), where this does not fit beside the
// recursion's two bucket tables, so that the recursion allocates none.
template <class Text, class Flags, class Index = typename Flags::Index>
bool sort_repeated_lms(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets, Index m,
                       Index names, Index shortened, Spare<Index> spare, Progress progress,
                       const Parallel& parallel)
{
    constexpr Index flag = detail::top_bit<Index>;
    Index* const sa = slots.sa;
    constexpr Index bits = sizeof(Index) * 8;
    Index* const reduced = sa + n - m;
    Index* const sub_sa = sa + m;
    Index* const sub_text = sa + n - shortened;
    if (names > n - 2 * m) {
        return false; // no room for the relabelling table beside the reduced word
    }

    // The kept names renumbered densely, in order, so that the recursion's tables stay small.
    // Blocks on different threads may mark one name at once, each with the same store.
    Index* const renamed = sub_sa;
    std::fill_n(renamed, names, Index{0});
    detail::for_each_range(parallel, m, [&](Index begin, Index end) {
        for (Index j = begin; j < end; ++j) {
            if (j + detail::prefetch_distance < end) {
                __builtin_prefetch(renamed + (reduced[j + detail::prefetch_distance] & ~flag), 1);
            }
            // A name not kept marks a variable of no use instead: no branch on the flags.
            Index unused;
            std::atomic_ref<Index>(kept(reduced, j) ? renamed[reduced[j] & ~flag] : unused)
                .store(1, std::memory_order_relaxed);
        }
    });
    Index sub_names = 0;
    for (Index c = 0; c < names; ++c) {
        const Index present = renamed[c];
        renamed[c] = sub_names;
        sub_names += present;
    }
    const std::uint64_t marks = (n / 2) / bits + 1;
    const std::uint64_t needed = std::uint64_t{m} + 2 * std::uint64_t{shortened} +
                                 std::max(2 * std::uint64_t{sub_names}, marks);
    if (needed > n) {
        return false;
    }

    // Each name of the reduced word takes its new number in place, keeping its flag, in blocks:
    // the reads of the table, which go anywhere in it, on every thread.
    detail::for_each_range(parallel, m, [&](Index begin, Index end) {
        for (Index j = begin; j < end; ++j) {
            if (j + detail::prefetch_distance < end) {
                __builtin_prefetch(renamed + (reduced[j + detail::prefetch_distance] & ~flag));
            }
            reduced[j] = renamed[reduced[j] & ~flag] | (reduced[j] & flag);
        }
    });
    // Right to left, the shortened word is written at or after the reduced position it comes
    // from, and after the relabelling table, so nothing is overwritten before it is read. Every
    // position writes its name to the next place, which moves on only where the name is kept
    // (no branch on the flags); position 0, the last, is kept, so the place stays in the word.
    Index k = shortened;
    for (Index j = m; j-- > 0;) {
        const bool keep = kept(reduced, j);
        sub_text[k - 1] = reduced[j] & ~flag;
        k -= keep ? 1 : 0;
    }
    const Spare<Index> gap{sub_sa + shortened, n - m - 2 * shortened};
    const Spare<Index> memory = recursion_memory(gap, spare, buckets, shortened);
    sort_names(sub_text, shortened, sub_names, sub_sa, memory, progress, parallel);
    recount_if_lent(buckets, spare, memory);

    // Which LMS positions have repeated names, as the order's flags tell, by position.
    Index* const repeated = gap.begin;
    std::fill_n(repeated, marks, Index{0});
    for (Index i = 0; i < m; ++i) {
        if (slots.flagged(sa[i], i)) {
            const Index pair = Flags::value(sa[i]) / 2;
            repeated[pair / bits] |= Index{1} << (pair % bits);
        }
    }
    const auto is_repeated = [&](Index p) {
        return (repeated[p / 2 / bits] >> (p / 2 % bits)) & 1;
    };

    // The kept positions in text order, flagged where repeated, in place of the shortened text.
    // Going right to left, a position is kept when it or the one before it is repeated, which
    // the next step tells.
    const Index positions = n - shortened; // the slot of the first
    k = shortened;
    Index pending = n; // the position waiting for its left neighbour, none at first
    bool pending_repeated = false;
    const auto keep = [&](Index p) {
        const bool p_repeated = is_repeated(p) != 0;
        if (pending != n && (pending_repeated || p_repeated)) {
            slots.put(positions + --k, pending, pending_repeated);
        }
        pending = p;
        pending_repeated = p_repeated;
    };
    detail::for_each_lms(text, n, keep);
    keep(0);
    slots.put(positions + --k, 0, pending_repeated); // position 0 is always kept

    // The repeated slots of the order, in turn, take the repeated positions in sorted order.
    Index r = 0;
    const auto next_sorted = [&] {
        if (r + detail::prefetch_distance < shortened) {
            __builtin_prefetch(sa + positions + sub_sa[r + detail::prefetch_distance]);
        }
        const Index slot = positions + sub_sa[r++];
        return std::pair{sa[slot], slots.flagged(sa[slot], slot)};
    };
    for (Index i = 0; i < m; ++i) {
        if (slots.flagged(sa[i], i)) {
            auto [position, repeated_here] = next_sorted();
            while (!repeated_here) {
                std::tie(position, repeated_here) = next_sorted();
            }
            slots.put(i, Flags::value(position), false);
        }
    }
    return true;
}

// Replaces each entry of SA[begin, end), a position in the reduced word, by the LMS position
// `lms` lists for it. Arguments by value, so that they stay in registers while entries are
// written.
template <class Index>
void map_to_lms_positions(Index* sa, const Index* lms, Index begin, Index end)
{
    for (Index i = begin; i < end; ++i) {
        if (i + detail::prefetch_distance < end) {
            __builtin_prefetch(lms + sa[i + detail::prefetch_distance]);
        }
        sa[i] = lms[sa[i]];
    }
}

// Whether a level of n symbols may name its LMS substrings during its first induction: where
// the threads are too few to share a scan or the level is one block, and the index has two bits
// to spare. Otherwise the substrings are compared, in blocks on several threads: on 8 threads
// naming in the induction (in the levels whose scans run on one thread) gained nothing (2^26
// bytes of DNA: 1.019 of the time of comparing).
template <class Index> bool may_name_in_induction(Index n, const Parallel& parallel)
{
    return detail::group_marks_fit(n) && !detail::threads_share_scans(n, parallel);
}

// Sorts and names the LMS substrings of text[0..n), as name_lms_substrings() leaves them, and
// returns the number of LMS positions and of names. Where compares_lms_substrings() (whose
// induction would name them where `groups` is given) they are sorted and named by comparison,
// with no induction, writing their keys into the level's `spare` memory past its tables where
// it has room. Otherwise, where the flags are in the index, those of packed symbols, and of
// 16-bit ones where keys_pay(), are sorted by their keys where that does not give way, with the
// keys' entries in SA or else in the spare memory past the tables; the rest, where `groups`, a
// table of `alphabet` entries, is given (assuming may_name_in_induction()), are named during the
// induction, or else by comparing their text.
template <class Text, class Flags, class Index = typename Flags::Index>
std::pair<Index, Index>
sort_and_name_lms_substrings(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets,
                             detail::BucketGroup<Index>* groups, Spare<Index> spare,
                             Progress progress, const Parallel& parallel)
{
    if (detail::compares_lms_substrings(n, buckets.alphabet, groups != nullptr)) {
        const Spare<Index> free = past_tables(spare, buckets);
        return detail::sort_and_name_lms_substrings_by_comparison(
            text, n, slots, buckets.alphabet, buckets.work, free.begin, free.length,
            parallel.buffer_bytes);
    }
    if constexpr (std::is_same_v<Flags, detail::TopBitFlags<Index>>) {
        if constexpr (detail::sorts_by_substring_keys<Text, Index>) {
            const std::size_t largest_buffered = detail::largest_buffered_entries<Text>(parallel);
            if (n >= detail::shortest_keyed_word &&
                detail::keys_pay<Text>(buckets.alphabet, parallel)) {
                const Spare<Index> free = past_tables(spare, buckets);
                if (const auto sorted = detail::sort_and_name_lms_substrings_by_keys(
                        text, n, slots, parallel, largest_buffered, free.begin, free.length)) {
                    return *sorted;
                }
            }
        }
        if (groups != nullptr) {
            const Index m =
                detail::sort_lms_substrings_in_groups(text, n, slots.sa, buckets, groups, parallel);
            progress.at(substrings_sorted);
            return {m, detail::write_group_names(slots.sa, n, m)};
        }
    }
    const Index m = detail::sort_lms_substrings(text, n, slots, buckets, parallel);
    progress.at(substrings_sorted);
    return {m, detail::name_lms_substrings(text, n, slots, m, parallel)};
}

// Sorts the reduced word of the m LMS positions of text[0..n), unflagged names below `names`
// in SA[n - m..n), and leaves the positions in SA[0..m) in the order of their rotations.
// `spare` may be lent to the recursion, which overwrites it.
template <class Text, class Flags, class Index = typename Flags::Index>
void sort_reduced_word(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets, Index m,
                       Index names, Spare<Index> spare, Progress recursion,
                       const Parallel& parallel)
{
    Index* const sa = slots.sa;
    Index* const reduced = sa + n - m;
    const Spare<Index> memory =
        recursion_memory(Spare<Index>{sa + m, n - 2 * m}, spare, buckets, m);
    sort_names(reduced, m, names, sa, memory, recursion, parallel);
    recount_if_lent(buckets, spare, memory);

    // Back from positions in the reduced word to LMS positions in the text.
    detail::list_lms_positions(text, n, m, reduced, parallel);
    detail::for_each_range(parallel, m, [&](Index begin, Index block_end) {
        map_to_lms_positions(sa, reduced, begin, block_end);
    });
}

// Leaves the m LMS positions of text[0..n) in SA[0..m) in the order of their rotations and
// returns m. `groups`: as sort_and_name_lms_substrings() takes it. `spare` may be lent to the
// recursion, which overwrites it.
template <class Text, class Flags, class Index = typename Flags::Index>
Index sort_lms_rotations(Text text, Index n, Flags slots, Buckets<Text, Index>& buckets,
                         detail::BucketGroup<Index>* groups, Spare<Index> spare, Progress progress,
                         const Parallel& parallel)
{
    constexpr Index flag = detail::top_bit<Index>;
    Index* const sa = slots.sa;
    const Progress recursion = progress.part(substrings_named, reduced_word_sorted);
    if constexpr (std::is_pointer_v<Text>) {
        // Few kinds of substrings are named through a table, straight into the reduced word.
        if (const auto named = detail::name_few_lms_substrings(text, n, sa)) {
            progress.at(substrings_named);
            const auto [m, names] = *named;
            if (names != m) {
                sort_reduced_word(text, n, slots, buckets, m, names, spare, recursion, parallel);
            }
            return m;
        }
    }
    const auto [m, names] =
        sort_and_name_lms_substrings(text, n, slots, buckets, groups, spare, progress, parallel);
    progress.at(substrings_named);
    if (names == m) {
        return m; // distinct substrings already order their rotations
    }

    // The names in text order form a Lyndon word of length m whose rotations sort as the LMS
    // rotations do. It goes to the end of SA.
    Index* const reduced = sa + n - m;
    detail::pack_entries_at<false>(sa, m, detail::name_slots_end(n, m), n, parallel,
                                   [](Index, Index name, Index& value) {
                                       value = name - 1;
                                       return name != 0;
                                   });

    Index shortened = 0;
    for (Index j = 0; j < m; ++j) {
        shortened += kept(reduced, j) ? 1u : 0u;
    }
    if (4 * std::uint64_t{shortened} <= shortened_quarters * m &&
        sort_repeated_lms(text, n, slots, buckets, m, names, shortened, spare, recursion,
                          parallel)) {
        return m;
    }

    // Otherwise the whole reduced word is sorted; its rotations go to the front of SA.
    for (Index j = 0; j < m; ++j) {
        reduced[j] &= ~flag;
    }
    sort_reduced_word(text, n, slots, buckets, m, names, spare, recursion, parallel);
    return m;
}

// Sorts the rotations of the Lyndon word text[0..n) over [0, alphabet) into SA[0..n).
template <class Symbol, class Index>
void sort_rotations(const Symbol* text, Index n, Index alphabet, Index* sa, Spare<Index> spare,
                    Progress progress, const Parallel& parallel)
{
    if (n == 1) {
        sa[0] = 0;
        return;
    }
    // Two tables where the spare memory holds them, one counted again each time where it holds
    // one, and an allocation only where it holds neither.
    std::unique_ptr<Index[]> owned;
    Index* counts = nullptr;
    Index* work = spare.begin;
    if (spare.length >= 2 * alphabet) {
        counts = spare.begin + alphabet;
    } else if (spare.length < alphabet) {
        owned = std::make_unique_for_overwrite<Index[]>(
            static_cast<std::size_t>(2 * std::uint64_t{alphabet}));
        work = owned.get();
        counts = work + alphabet;
    }
    Buckets<const Symbol*, Index> buckets{text, n, alphabet, counts, work, parallel};
    buckets.recount();

    // The table of groups for naming in the induction, two indices a symbol: past the two
    // tables where the spare memory holds it, or an allocation where the alphabet is small.
    using BucketGroup = detail::BucketGroup<Index>;
    std::unique_ptr<BucketGroup[]> owned_groups;
    BucketGroup* groups = nullptr;
    if (may_name_in_induction(n, parallel)) {
        const auto symbols = static_cast<std::size_t>(alphabet);
        if (spare.length >= 4 * std::uint64_t{alphabet}) {
            groups = ::new (static_cast<void*>(spare.begin + 2 * alphabet)) BucketGroup[symbols];
        } else if (alphabet <= largest_allocated_groups) {
            owned_groups = std::make_unique_for_overwrite<BucketGroup[]>(symbols);
            groups = owned_groups.get();
        }
    }

    // Names take less than half the index, so the levels below the top keep flags in the top
    // bit.
    detail::TopBitFlags<Index> slots{sa};
    const Index m = sort_lms_rotations(text, n, slots, buckets, groups, spare, progress, parallel);
    detail::place_sorted_lms(text, n, slots, m, buckets);
    progress.at(lms_placed);
    detail::induce_final<detail::Induction::rotations>(text, n, slots, buckets, parallel);
    progress.at(1);
}

// Rewrites the names of word[0..n) in place as symbols of type Symbol, which holds them, at the
// front of the word's memory, and sorts its rotations from there into SA[0..n).
template <class Symbol, class Index>
void sort_narrowed(Index* word, Index n, Index names, Index* sa, Spare<Index> spare,
                   Progress progress, const Parallel& parallel)
{
    // Each symbol is written at or before the bytes of the name it comes from, which has been
    // read; through memcpy, as the memory changes type.
    auto* const bytes = reinterpret_cast<unsigned char*>(word);
    for (Index j = 0; j < n; ++j) {
        const auto symbol = static_cast<Symbol>(word[j]);
        std::memcpy(bytes + sizeof(Symbol) * j, &symbol, sizeof(Symbol));
    }
    sort_rotations(reinterpret_cast<const Symbol*>(bytes), n, names, sa, spare, progress, parallel);
}

// Whether the names [0, names) fit in Symbol. Assumes names >= 1.
template <class Symbol, class Index> bool names_fit(Index names)
{
    return names - 1 <= std::numeric_limits<Symbol>::max();
}

// The most positions per name of a level sorted by prefix doubling instead of induction, in
// quarters of a position, for each thread that shares the doubling: the induction of such a
// level runs on one thread, its alphabet being too large to share, while the doubling's rounds
// share out.
inline constexpr std::uint64_t most_quarters_per_doubled_name_per_thread = 32;
// The same where the scans are not shared, so that the induction names the substrings itself.
inline constexpr std::uint64_t most_quarters_per_name_doubled_alone = 7;

// Whether the level of n positions over `names` names below the top is sorted by prefix
// doubling: where it has more names than the threads share the scans of, names many beside
// its length, so that few rounds sort it, and the spare memory holds a table of n entries
// (English-like text's first level below the top, 10 positions per name, 2^26 bytes, 8 threads:
// 0.77 s against 2.69 s by induction; real source code's, 34 per name: the whole process 1.16 of
// the time on 3 threads, 1.06 on 4, 0.97 on 5, 0.89 on 6 and 0.82 on 8). On one or two threads,
// where the induction names the substrings itself, only the levels of at most 1.75 positions
// per name gain (random bytes' shortened word, 1.70 per name, 2^26 bytes, one thread: 0.855 of
// the whole process's time; the real genomes' third level, 1.88 per name, by induction 0.956).
template <class Index>
bool doubling_pays(Index n, Index names, Spare<Index> spare, const Parallel& parallel)
{
    const std::uint64_t most_quarters =
        detail::threads_share_scans(n, parallel)
            ? most_quarters_per_doubled_name_per_thread * parallel.threads
            : most_quarters_per_name_doubled_alone;
    return names > detail::largest_shared_alphabet &&
           names * most_quarters >= 4 * std::uint64_t{n} && spare.length >= n;
}

// Sorts the rotations of the Lyndon word word[0..n) of `names` names into SA[0..n), as
// sort_rotations() does, overwriting the word: by prefix doubling where doubling_pays(),
// otherwise by induction. Names are first rewritten as the narrowest of bytes, 16-bit and
// (under 64-bit indices) 32-bit symbols that holds them, so that the scans' reads, which go
// anywhere in the word, come from a smaller part of the memory (2^26 bytes, one thread:
// fibonacci took 0.90 of its time with 32-bit names; with 64-bit indices, english 0.97 of its
// time with 64-bit names).
template <class Index>
void sort_names(Index* word, Index n, Index names, Index* sa, Spare<Index> spare, Progress progress,
                const Parallel& parallel)
{
    if (doubling_pays(n, names, spare, parallel)) {
        detail::sort_by_doubling(word, n, names, sa, spare.begin, parallel);
        progress.at(1);
        return;
    }
    if (names_fit<unsigned char>(names)) {
        sort_narrowed<unsigned char>(word, n, names, sa, spare, progress, parallel);
        return;
    }
    if (names_fit<std::uint16_t>(names)) {
        sort_narrowed<std::uint16_t>(word, n, names, sa, spare, progress, parallel);
        return;
    }
    if constexpr (sizeof(Index) > sizeof(std::uint32_t)) {
        if (names_fit<std::uint32_t>(names)) {
            sort_narrowed<std::uint32_t>(word, n, names, sa, spare, progress, parallel);
            return;
        }
    }
    sort_rotations(static_cast<const Index*>(word), n, names, sa, spare, progress, parallel);
}

// Copies the transform left in SA[begin, end) by the final induction over the text, each
// symbol as the byte `byte_of` gives for it.
template <class Flags, class Index = typename Flags::Index>
void copy_transform(unsigned char* text, const Index* sa, Index begin, Index end,
                    const unsigned char* byte_of)
{
    for (Index i = begin; i < end; ++i) {
        text[i] = byte_of[Flags::value(sa[i])];
    }
}

// Sorts the top level's word, read through `word` (the bytes themselves, or packed), into
// `slots` and leaves its transform in SA as the final induction does, noting in `probe` the row
// it asks for. `counts` holds the counts of the symbols of the alphabet [0, alphabet).
template <class Text, class Flags, class Index = typename Flags::Index>
void sort_top_level(Text word, Index n, Index alphabet, Index* counts, Flags slots,
                    detail::RowProbe<Index>& probe, const Progress& progress,
                    const Parallel& parallel)
{
    Index work[256];
    detail::BucketGroup<Index> group_table[256];
    detail::BucketGroup<Index>* const groups =
        may_name_in_induction(n, parallel) ? group_table : nullptr;
    Buckets<Text, Index> buckets{word, n, alphabet, counts, work, parallel};
    const Index m = sort_lms_rotations(word, n, slots, buckets, groups, Spare<Index>{nullptr, 0},
                                       progress, parallel);
    detail::place_sorted_lms(word, n, slots, m, buckets);
    progress.at(lms_placed);
    // The rotation at 0, the least, is in row 0: only another needs the compares.
    if (probe.successor > 1) {
        detail::induce_final<detail::Induction::transform_and_row>(word, n, slots, buckets,
                                                                   parallel, &probe);
    } else {
        detail::induce_final<detail::Induction::transform>(word, n, slots, buckets, parallel);
    }
}

// The top level: sorts the Lyndon word text[0..n) into `slots`, writes its transform over it
// and returns the row of the rotation at options.rotation. A word of at most 16 distinct bytes
// is first packed in place into codes of 1, 2 or 4 bits, in the bytes' order, so that the scans
// read it from an eighth to a half of the memory.
template <class Flags, class Index = typename Flags::Index>
Index transform_lyndon_word(unsigned char* text, Index n, Flags slots, const SortOptions& options)
{
    // Blocks of whole 64-bit words of a flag bit vector, so that no two threads write one word.
    const unsigned threads = std::max(options.threads, 1u);
    std::optional<ThreadTeam> own_team;
    ThreadTeam* const team = options.team != nullptr ? options.team : &own_team.emplace(threads);
    const Parallel parallel{threads, std::max<std::size_t>(64, (options.block + 63) / 64 * 64),
                            team, options.cached_level_bytes, pass_buffer_bytes(n)};
    const Progress progress{options.report, 0, 1};
    progress.at(0);
    detail::RowProbe<Index> probe{static_cast<Index>(options.rotation + 1), 0};
    Index counts[256];
    detail::count_symbols(static_cast<const unsigned char*>(text), n, counts, Index{256}, parallel);

    // The bytes that occur, numbered in order: their codes.
    unsigned char code[256];
    unsigned char byte_of[256];
    Index code_counts[256];
    Index alphabet = 0;
    for (unsigned c = 0; c < 256; ++c) {
        if (counts[c] != 0) {
            code[c] = static_cast<unsigned char>(alphabet);
            byte_of[alphabet] = static_cast<unsigned char>(c);
            code_counts[alphabet++] = counts[c];
        }
    }
    // The workspace is not in use yet: the packing's scratch on several threads.
    const auto scratch = reinterpret_cast<unsigned char*>(slots.sa);
    const auto sort_packed = [&](auto bits) {
        constexpr unsigned bits_per_symbol = decltype(bits)::value;
        const auto packed = detail::pack_text<bits_per_symbol>(text, n, code, scratch, parallel);
        try {
            sort_top_level(packed, n, alphabet, code_counts, slots, probe, progress, parallel);
            progress.at(1);
        } catch (...) {
            // The sort reads the packed text and writes only its own memory: unpacking gives
            // the text back as it was.
            detail::unpack_text(packed, n, byte_of, text);
            throw;
        }
    };
    if (alphabet <= 2) {
        sort_packed(std::integral_constant<unsigned, 1>{});
    } else if (alphabet <= 4) {
        sort_packed(std::integral_constant<unsigned, 2>{});
    } else if (alphabet <= 16) {
        sort_packed(std::integral_constant<unsigned, 4>{});
    } else {
        // The bytes are their own codes.
        std::iota(byte_of, byte_of + 256, static_cast<unsigned char>(0));
        sort_top_level(static_cast<const unsigned char*>(text), n, Index{256}, counts, slots, probe,
                       progress, parallel);
        progress.at(1);
    }
    // The last report, which may stop the sort, has come while the text could still be given
    // back: the transform left in SA now takes its place.
    detail::for_each_range(parallel, n, [&](Index begin, Index end) {
        copy_transform<Flags>(text, slots.sa, begin, end, byte_of);
    });
    return probe.row;
}

} // namespace

std::uint64_t pass_buffer_bytes(std::uint64_t n)
{
    return std::max(n / 4, std::uint64_t{512} << 10);
}

std::uint64_t table_bytes(std::uint64_t n, unsigned index_bytes, unsigned threads,
                          std::size_t block)
{
    if (n < 2) {
        return 0;
    }
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    // The tables of levels whose spare memory is too small for them, which stay while the
    // levels below them work: 1.4 n at most, measured on words of 300 to 2^24 bytes.
    const std::uint64_t short_levels = std::min(2 * n, mib);
    // Each thread's tables of counts, of the keys' buckets and of a shared scan's symbols.
    const std::uint64_t per_thread = (4096 + 2 * 1024 + 64) * std::uint64_t{index_bytes};
    // A few words per block of the passes, and what the passes keep besides.
    const std::uint64_t per_block = 64 * (n / block + 1);
    return pass_buffer_bytes(n) + short_levels + threads * per_thread + per_block + mib / 16;
}

std::size_t lyndon_bwt(unsigned char* text, std::size_t n, std::uint32_t* workspace,
                       const SortOptions& options)
{
    if (n < 2) {
        return 0; // a word of one byte is its own transform
    }
    using Index = std::uint32_t;
    const auto length = static_cast<Index>(n);
    if (options.layout == FlagLayout::in_index && n <= max_length_with_flags_in_index) {
        detail::TopBitFlags<Index> slots{workspace};
        return transform_lyndon_word(text, length, slots, options);
    }
    const auto bits =
        std::make_unique_for_overwrite<std::uint64_t[]>(static_cast<std::size_t>(flag_words(n)));
    detail::FlagBits<Index> slots{workspace, bits.get()};
    return transform_lyndon_word(text, length, slots, options);
}

std::size_t lyndon_bwt(unsigned char* text, std::size_t n, std::uint64_t* workspace,
                       const SortOptions& options)
{
    if (n < 2) {
        return 0;
    }
    detail::TopBitFlags<std::uint64_t> slots{workspace};
    return static_cast<std::size_t>(transform_lyndon_word(text, std::uint64_t{n}, slots, options));
}

} // namespace suffix_sort
