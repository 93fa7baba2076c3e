// Naming the LMS substrings of a level that has few kinds of them, as the levels of a periodic
// word have, without sorting the substrings: each is looked up, in text order, in a table of
// the kinds met so far, and only the kinds are sorted. That reads the text once, in order,
// where an induction steps over every position and reads the text and SA anywhere, and it
// writes each name straight into the reduced word. The table gives way as soon as it would
// hold more kinds than stay in the cache.
#pragma once

#include "compared_substrings.h"
#include "induced_sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

// The most kinds of LMS substrings a level names through a table.
inline constexpr std::uint64_t most_tabled_kinds = 4096;

// The fewest positions of a level's word for each kind of substring the table takes: with more
// kinds, as most short words and every level of a random word have, the substrings are sorted.
inline constexpr std::uint64_t fewest_positions_per_tabled_kind = 32;

// The kinds of the LMS substrings of text[0..n) met so far, each numbered in the order met and
// kept as its first position and length, found by a hash of the symbols.
template <class Symbol, class Index> class SubstringKinds {
  public:
    // Takes at most `most_kinds` kinds, at least 1.
    SubstringKinds(const Symbol* text, Index n, std::size_t most_kinds)
        : text_(text), n_(n), most_kinds_(most_kinds),
          slots_(std::bit_ceil(2 * most_kinds), Slot{0, no_kind}), mask_(slots_.size() - 1)
    {
        positions_.reserve(most_kinds);
        lengths_.reserve(most_kinds);
    }

    // The number of the kind of the LMS substring at p, of `length` symbols, which is added
    // where it is new; nothing where it is new and the table is full.
    std::optional<Index> kind_of(Index p, Index length)
    {
        const std::uint32_t hash = hash_of(p, length);
        for (std::size_t s = hash & mask_;; s = (s + 1) & mask_) {
            const Slot slot = slots_[s];
            if (slot.kind == no_kind) {
                if (positions_.size() == most_kinds_) {
                    return std::nullopt;
                }
                const auto kind = static_cast<Index>(positions_.size());
                slots_[s] = Slot{hash, kind};
                positions_.push_back(p);
                lengths_.push_back(length);
                return kind;
            }
            const auto kind = static_cast<std::size_t>(slot.kind);
            if (slot.hash == hash && lengths_[kind] == length &&
                same_lms_substrings(text_, n_, p, positions_[kind], length)) {
                return slot.kind;
            }
        }
    }

    // The number of kinds met.
    Index count() const { return static_cast<Index>(positions_.size()); }

    // The first position met of each kind.
    const std::vector<Index>& positions() const { return positions_; }

    // The rank of each kind in the order of the substrings (lms_substring_less()).
    std::vector<Index> ranks() const
    {
        std::vector<std::size_t> order(positions_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            const Index p = positions_[a];
            const Index q = positions_[b];
            if (text_[p] != text_[q]) {
                return text_[p] < text_[q];
            }
            return lms_substring_less(text_, n_, p, lengths_[a], q, lengths_[b]);
        });
        std::vector<Index> rank(order.size());
        for (std::size_t r = 0; r < order.size(); ++r) {
            rank[order[r]] = static_cast<Index>(r);
        }
        return rank;
    }

  private:
    static constexpr Index no_kind = ~Index{0};

    struct Slot {
        std::uint32_t hash;
        Index kind;
    };

    // All but the last symbol lie inside [0, n); the last is position n for the last
    // substring, which is position 0.
    std::uint32_t hash_of(Index p, Index length) const
    {
        std::uint64_t hash = length;
        for (Index k = 0; k + 1 < length; ++k) {
            hash = (hash ^ text_[p + k]) * 0x9E3779B97F4A7C15ull;
        }
        const Index end = p + length - 1;
        hash = (hash ^ text_[end == n_ ? 0 : end]) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::uint32_t>(hash >> 32);
    }

    const Symbol* text_;
    Index n_;
    std::size_t most_kinds_;
    std::vector<Slot> slots_;
    std::size_t mask_;
    std::vector<Index> positions_;
    std::vector<Index> lengths_;
};

// Names the LMS substrings of text[0..n) where they are of few kinds: at most
// most_tabled_kinds, and at most one for every fewest_positions_per_tabled_kind positions.
// Equal substrings get equal names, in their order from 0, as name_lms_substrings() gives
// them. Writes the reduced word, the names of the m LMS positions in text order, unflagged, to
// SA[n - m..n), and returns m and the number of names; where every substring is of a kind of
// its own, SA[0..m) holds the positions in their order as well. Otherwise returns nothing,
// having written only SA. On the calling thread; the table takes a few hundred KiB.
template <class Symbol, class Index>
std::optional<std::pair<Index, Index>> name_few_lms_substrings(const Symbol* text, Index n,
                                                               Index* sa)
{
    const std::uint64_t most_kinds =
        std::min(most_tabled_kinds, std::uint64_t{n} / fewest_positions_per_tabled_kind);
    if (most_kinds == 0) {
        return std::nullopt;
    }
    SubstringKinds<Symbol, Index> kinds(text, n, static_cast<std::size_t>(most_kinds));

    // From the right, so that the LMS position after each is known; the last one's substring
    // runs on to position n, which is position 0.
    Index k = n;
    Index next = n;
    // Where the kind numbered `half` comes while the kinds met still come at more than one per
    // fewest_positions_per_tabled_kind positions read, the rest of the text is not likely to
    // repeat them: the table gives way at once rather than fill (real source code in blocks of
    // 2^16 bytes: 0.96 of the time).
    const auto half = static_cast<Index>(most_kinds / 2);
    const auto name = [&](Index p) {
        const std::optional<Index> kind = kinds.kind_of(p, next - p + 1);
        if (!kind ||
            (*kind == half &&
             std::uint64_t{n - p} < std::uint64_t{half} * fewest_positions_per_tabled_kind)) {
            return false;
        }
        sa[--k] = *kind;
        next = p;
        return true;
    };
    bool full = false;
    for_each_lms(text, n, [&](Index p) {
        full = !name(p);
        return !full;
    });
    if (full || !name(Index{0})) {
        return std::nullopt;
    }

    const Index m = n - k;
    const std::vector<Index> rank = kinds.ranks();
    for (Index j = k; j < n; ++j) {
        sa[j] = rank[static_cast<std::size_t>(sa[j])];
    }
    const Index names = kinds.count();
    if (names == m) {
        for (std::size_t kind = 0; kind < rank.size(); ++kind) {
            sa[rank[kind]] = kinds.positions()[kind];
        }
    }
    return std::pair{m, names};
}

} // namespace suffix_sort::detail
