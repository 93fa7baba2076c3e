// Sorting the LMS substrings of a level by comparing them, for levels whose names are so many
// beside their length that most substrings differ in their first symbol or two: a counting sort
// by the first symbol, and a comparison sort of each run of positions that share it. Over such
// alphabets each step of an induction misses the cache at its bucket table as well as at the
// text and the slot, and it steps over every position, where this reads each LMS substring's
// text once or a few times. Not linear: a run of k positions takes O(k log k) comparisons, each
// of up to the shorter substring's length, and the substrings' lengths sum to at most 2n.
#pragma once

#include "induced_sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

// The most positions per symbol of a level whose LMS substrings are sorted by comparison.
inline constexpr std::uint64_t most_positions_per_symbol_compared = 16;

// Whether the LMS substrings of a level of n positions over `alphabet` symbols are sorted by
// comparison rather than by an induction: alphabets larger than any the scans share, of at most
// most_positions_per_symbol_compared positions per symbol. 2^26 bytes on CPU 8, clocks around
// the sorting and naming of the substrings: english's first level below the top (21.7 million
// names of 2.1 million kinds) 0.84-0.90 s against 1.27 s; dna's second (6.3 million of 2.8
// million) 0.17 s against 0.34 s, its third 0.02 s against 0.05 s.
template <class Index> bool compares_lms_substrings(Index n, Index alphabet)
{
    return alphabet > largest_shared_alphabet &&
           std::uint64_t{alphabet} * most_positions_per_symbol_compared >= n;
}

// The longest run of a first symbol sorted through a buffer of keys beside the positions; a
// longer one is sorted in place, reading its substrings at every comparison.
inline constexpr std::size_t longest_buffered_run = 65536;

// Whether the LMS substring at a, of a_length symbols, sorts before the one at b, of b_length,
// both starting with the same symbol. Symbols first; where one runs on past the other's end
// with the same symbols, it is the smaller: its symbol at the other's last, an LMS position, is
// L-type, and an L-type rotation is smaller than an S-type one starting with the same symbol.
// The last symbol of the last substring is position n, read cyclically as position 0.
template <class Text, class Index>
bool lms_substring_less(Text text, Index n, Index a, Index a_length, Index b, Index b_length)
{
    const auto at = [&](Index i) { return text[i == n ? 0 : i]; };
    const Index shorter = std::min(a_length, b_length);
    for (Index k = 1; k < shorter; ++k) {
        const auto x = at(a + k);
        const auto y = at(b + k);
        if (x != y) {
            return x < y;
        }
    }
    return a_length > b_length;
}

// An LMS position with its substring's length and second and third symbols, which every LMS
// substring has (the next LMS position is at least two on) and which settle most comparisons.
template <class Text, class Index> struct KeyedSubstring {
    // The longest substrings that their first symbol and these keys tell apart.
    static constexpr Index keyed_length = 3;

    SymbolOf<Text> second;
    SymbolOf<Text> third;
    Index length;
    Index position;
};

// Sorts and names, one run at a time in the order of SA, the LMS positions that the counting
// sort has left in runs of a first symbol. Keeps two fetches ahead in SA: the text of the
// positions that runs will sort and the name slots that the naming will write.
template <class Text, class Flags, class Index = typename Flags::Index> class LmsRuns {
  public:
    // `slot`: SA + m, zeroed. SA[0] holds position 0, named at once.
    LmsRuns(Text text, Index n, Flags slots, Index m, Index* slot)
        : text_(text), n_(n), sa_(slots.sa), m_(m), slot_(slot), namer_(slots, slot, 0)
    {
    }

    // Sorts and names SA[begin, end), the run of one first symbol; `after_zero` where it is
    // that of position 0, which comes before it (begin = 1) and may share its substring.
    void sort_and_name(Index begin, Index end, bool after_zero)
    {
        const bool buffered = end - begin > 1 && end - begin <= longest_buffered_run;
        if (buffered) {
            sort_buffered(begin, end);
        } else if (end - begin > 1) {
            std::sort(sa_ + begin, sa_ + end, [&](Index a, Index b) {
                return lms_substring_less(text_, n_, a, lms_length(text_, n_, a), b,
                                          lms_length(text_, n_, b));
            });
        }
        // The first of a run other than position 0's differs from the last of the run before it,
        // so that a run of one of them needs no length.
        const bool compared = after_zero || end - begin > 1;
        const auto length_at = [&](Index i) {
            return buffered   ? buffer_[static_cast<std::size_t>(i - begin)].length
                   : compared ? lms_length(text_, n_, sa_[i])
                              : Index{0};
        };
        Index previous = 0;
        Index previous_length = after_zero ? lms_length(text_, n_, Index{0}) : 0;
        for (Index i = begin; i < end; ++i) {
            fetch_to(slot_ahead_, i, [this](Index p) { __builtin_prefetch(slot_ + p / 2, 1); });
            fetch_text_to(i);
            const Index p = sa_[i];
            const Index length = length_at(i);
            const bool keyed = buffered && i > begin;
            const bool same = compared && length == previous_length &&
                              (!keyed || same_keys(i - begin)) &&
                              ((keyed && length <= keyed_length) ||
                               same_lms_substrings(text_, n_, p, previous, length));
            namer_.name(i, p, same);
            previous = p;
            previous_length = length;
        }
    }

    Index names() const { return namer_.names(); }

  private:
    // Fetches, for the entries of SA from `next` up to prefetch_distance past slot i, what
    // `fetch` does for their positions, and moves `next` on.
    template <class Fetch> void fetch_to(Index& next, Index i, Fetch fetch)
    {
        const Index end = i + std::min<Index>(m_ - i, prefetch_distance);
        for (; next < end; ++next) {
            fetch(sa_[next]);
        }
    }

    void fetch_text_to(Index i)
    {
        fetch_to(text_ahead_, i, [this](Index p) { prefetch_symbol(text_, p); });
    }

    void sort_buffered(Index begin, Index end)
    {
        const auto at = [&](Index i) { return text_[i == n_ ? 0 : i]; };
        buffer_.clear();
        for (Index i = begin; i < end; ++i) {
            fetch_text_to(i);
            const Index p = sa_[i];
            buffer_.push_back({at(p + 1), at(p + 2), lms_length(text_, n_, p), p});
        }
        std::sort(buffer_.begin(), buffer_.end(), [&](const auto& a, const auto& b) {
            if (a.second != b.second) {
                return a.second < b.second;
            }
            if (a.third != b.third) {
                return a.third < b.third;
            }
            if (std::min(a.length, b.length) <= keyed_length) {
                return a.length > b.length;
            }
            return lms_substring_less(text_, n_, a.position, a.length, b.position, b.length);
        });
        for (Index i = begin; i < end; ++i) {
            sa_[i] = buffer_[static_cast<std::size_t>(i - begin)].position;
        }
    }

    // Whether the buffer's entries k - 1 and k have the same second and third symbols.
    bool same_keys(Index k) const
    {
        const auto& entry = buffer_[static_cast<std::size_t>(k)];
        const auto& before = buffer_[static_cast<std::size_t>(k - 1)];
        return entry.second == before.second && entry.third == before.third;
    }

    Text text_;
    Index n_;
    Index* sa_;
    Index m_;
    Index* slot_;
    NamesInOrder<Flags> namer_;
    using Keyed = KeyedSubstring<Text, Index>;
    static constexpr Index keyed_length = Keyed::keyed_length;
    std::vector<Keyed> buffer_;
    Index text_ahead_ = 1;
    Index slot_ahead_ = 1;
};

// Sorts and names the LMS substrings, leaving what sort_lms_substrings() and then
// name_lms_substrings() leave, and returns the number of LMS positions and of names. The
// positions are counted by first symbol into `work`, a table of `alphabet` entries that is
// overwritten, and placed by it; each run of a first symbol is then sorted by comparing its
// substrings and named while their text is still in the cache. Position 0 needs no comparison:
// its rotation is the smallest, so no substring sorts before its own. On the calling thread.
template <class Text, class Flags, class Index = typename Flags::Index>
std::pair<Index, Index> sort_and_name_lms_substrings_by_comparison(Text text, Index n, Flags slots,
                                                                   Index alphabet, Index* work)
{
    Index* const sa = slots.sa;
    slots.clear(n);
    std::fill(work, work + alphabet, Index{0});
    const Index m = for_each_lms(text, n, [&](Index p) { ++work[text[p]]; });
    Index end = 1;
    for (Index c = 0; c < alphabet; ++c) {
        end += work[c];
        work[c] = end;
    }
    sa[0] = 0;
    seed_lms_positions_in_turn(text, n, work, sa);

    // work[c] is now where the run of first symbol c starts.
    Index* const slot = sa + m;
    std::fill(slot, sa + n, Index{0});
    LmsRuns<Text, Flags> runs(text, n, slots, m, slot);
    const auto first_symbol = text[Index{0}];
    for (Index c = 0; c < alphabet; ++c) {
        runs.sort_and_name(work[c], c + 1 < alphabet ? work[c + 1] : m, c == first_symbol);
    }
    return {m, runs.names()};
}

} // namespace suffix_sort::detail
