// Induced sorting of a Lyndon word's rotations, level by level, with the transform written
// during the top level's final induction.
#include "suffix_sort.h"

#include "induced_sort.h"

#include <cstdint>
#include <memory>

namespace suffix_sort {
namespace {

using detail::Buckets;

// Memory lent to a level for its bucket tables.
template <class Index> struct Spare {
    Index* begin;
    Index length;
};

template <class Index>
void sort_rotations(const Index* text, Index n, Index alphabet, Index* sa, Spare<Index> spare);

// Leaves the m LMS positions of text[0..n) in SA[0..m) in the order of their rotations and
// returns m. `spare` may be lent to the recursion, which overwrites it.
template <class Symbol, class Index>
Index sort_lms_rotations(const Symbol* text, Index n, Index* sa, Buckets<Symbol, Index>& buckets,
                         Spare<Index> spare)
{
    const Index m = detail::sort_lms_substrings(text, n, sa, buckets);
    const Index names = detail::name_lms_substrings(text, n, sa, m);
    if (names == m) {
        return m; // distinct substrings already order their rotations
    }

    // The names in text order form a Lyndon word of length m whose rotations sort as the LMS
    // rotations do. It goes to the end of SA; its own sorted rotations to the front.
    Index* const reduced = sa + n - m;
    Index end = n;
    for (Index i = m + (n - 1) / 2 + 1; i-- > m;) {
        if (sa[i] != 0) {
            sa[--end] = sa[i] - 1;
        }
    }
    const Spare<Index> gap{sa + m, n - 2 * m};
    sort_rotations(reduced, m, names, sa, gap.length >= spare.length ? gap : spare);
    buckets.recount();

    // Back from positions in the reduced word to LMS positions in the text.
    Index k = m;
    detail::for_each_lms(text, n, [&](Index p) { reduced[--k] = p; });
    reduced[0] = 0;
    for (Index i = 0; i < m; ++i) {
        if (i + detail::prefetch_distance < m) {
            __builtin_prefetch(reduced + sa[i + detail::prefetch_distance]);
        }
        sa[i] = reduced[sa[i]];
    }
    return m;
}

// Sorts the rotations of the Lyndon word text[0..n) over [0, alphabet) into SA[0..n).
template <class Index>
void sort_rotations(const Index* text, Index n, Index alphabet, Index* sa, Spare<Index> spare)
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
        owned = std::make_unique_for_overwrite<Index[]>(2 * std::size_t{alphabet});
        work = owned.get();
        counts = work + alphabet;
    }
    Buckets<Index, Index> buckets{text, n, alphabet, counts, work};
    buckets.recount();

    const Index m = sort_lms_rotations(text, n, sa, buckets, spare);
    detail::place_sorted_lms(text, n, sa, m, buckets);
    detail::induce_final<false>(text, n, sa, buckets);
}

} // namespace

void lyndon_bwt(unsigned char* text, std::size_t n, std::uint32_t* workspace)
{
    if (n < 2) {
        return; // a word of one byte is its own transform
    }
    using Index = std::uint32_t;
    const auto length = static_cast<Index>(n);
    Index counts[256];
    Index work[256];
    detail::count_symbols(text, length, counts, Index{256});
    Buckets<unsigned char, Index> buckets{text, length, 256, counts, work};

    const Index m = sort_lms_rotations(text, length, workspace, buckets, Spare<Index>{nullptr, 0});
    detail::place_sorted_lms(text, length, workspace, m, buckets);
    detail::induce_final<true>(text, length, workspace, buckets);
    for (Index i = 0; i < length; ++i) {
        text[i] = static_cast<unsigned char>(workspace[i]);
    }
}

} // namespace suffix_sort
