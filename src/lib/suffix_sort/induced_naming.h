// The first induction of a level on one thread, naming the LMS substrings as it sorts them, so
// that equal substrings are told without reading the text again.
//
// The L scan leaves the L-type positions in the order of their prefixes up to the next LMS
// position, and the S scan the S-type ones. Positions with equal prefixes lie next to each other
// in a scan, forming a group; two positions in one bucket are in one group exactly when the
// entries that induced them are. So each entry carries, in the bit below the flag, whether it
// starts a new group: a count of these marks passed in a scan is the group of the entry scanned,
// and an induced entry starts a group where its source's group differs from the group of the
// source of the entry induced into that bucket before it; the LMS positions placed at a
// bucket's end before the scans form a group of their own. At the end the LMS positions that
// share a group share a name.
//
// n - 1, placed before the L scan from position 0, gets a group of its own, and so does every
// position whose prefix runs on to position 0. Their rotations are the smallest of any with
// their prefix, as rotation 0 is the smallest of all; so a name that differs still orders the
// rotations right, and the reduced word sorts as the LMS rotations do.
#pragma once

#include "induced_sort.h"

#include <algorithm>
#include <cstdint>

namespace suffix_sort::detail {

// The mark of an entry that starts a new group; positions then take the index's bits below it.
template <class Index> inline constexpr Index group_start = top_bit<Index> >> 1;

// Whether the positions of a word of n symbols leave the two top bits of the index free, for
// the flag and the mark.
template <class Index> bool group_marks_fit(Index n)
{
    return n <= group_start<Index>;
}

// The group recorded for a bucket that has taken no entry yet: the scans count fewer groups.
template <class Index> inline constexpr Index no_group = ~Index{0};

// The bits of an entry that hold its position.
template <class Index>
inline constexpr Index position_bits = ~(top_bit<Index> | group_start<Index>);

// Fetches the text before the position an entry holds, which a later step will read.
template <class Text, class Index>
[[gnu::always_inline]] inline void prefetch_before(Text text, Index entry)
{
    const Index p = entry & position_bits<Index>;
    prefetch_symbol(text, p != 0 ? p - 1 : 0);
}

// A bucket in the scans: where it takes its next entry, beside the group of the entry induced
// into it last; a step reads and writes both (real source code, one thread: the top level's
// scans took 148 and 214 ms against 162 and 222 with a table of each, its first level below
// the top's 116 and 122 against 123 and 125). The same layout as one table of indices, 2c and
// 2c + 1, gained nothing: the compiler's code for the struct makes the difference.
template <class Index> struct BucketGroup {
    Index next;
    Index group;
};

// Starts a scan's table of buckets: their next slots from `bounds`, and no group yet.
template <class Index>
void start_bucket_groups(BucketGroup<Index>* buckets, const Index* bounds, Index alphabet)
{
    for (Index c = 0; c < alphabet; ++c) {
        buckets[c] = {bounds[c], no_group<Index>};
    }
}

// Returns `induced`, an entry for `bucket` induced from an entry of group `group`, marked where
// it starts a new group, and records the group for the bucket. `induced` is read from the text
// before the table is written, which the compiler cannot tell from the text.
template <class Index> Index mark_group(BucketGroup<Index>& bucket, Index group, Index induced)
{
    const bool starts = bucket.group != group;
    bucket.group = group;
    return induced | (starts ? group_start<Index> : 0);
}

// The L scan from the buckets' `heads` (which it leaves as they are) in `buckets`, a table of
// `alphabet` entries: marked as above, flagged where the predecessor is S-type. Each entry kept
// for the S scan (the flagged ones) is left unflagged and marked for a scan going down: where
// its group differs from that of the next kept entry above it. Fetches ahead where
// `fetch_ahead`: the text, and the slot each bucket fills some entries on, as the last
// induction does (real source code's top level, one thread: this scan 155 ms against 168
// without the slot's fetch).
template <bool fetch_ahead, class Text, class Index>
void induce_l_groups(Text text, Index n, Index* sa, const Index* heads, BucketGroup<Index>* buckets,
                     Index alphabet)
{
    constexpr Index flag = top_bit<Index>;
    constexpr Index start = group_start<Index>;
    start_bucket_groups(buckets, heads, alphabet);
    // Group 0, the source's, is no scanned entry's: the first scanned starts group 1.
    buckets[text[n - 1]].group = 0;
    sa[buckets[text[n - 1]].next++] = (n - 1) | (s_before(text, n - 1) ? flag : 0) | start;
    Index group = 0;
    Index kept = n; // the slot of the last entry kept, none at first
    Index kept_group = 0;
    for (Index i = 0; i < n; ++i) {
        if (fetch_ahead && i + prefetch_distance < n) {
            prefetch_before(text, sa[i + prefetch_distance]);
        }
        const Index v = sa[i];
        if (v == 0) {
            continue;
        }
        group += (v & start) != 0 ? 1 : 0;
        const Index p = v & position_bits<Index>;
        if ((v & flag) == 0) {
            const Index j = p - 1;
            const auto c = text[j];
            const Index slot = buckets[c].next++;
            if (fetch_ahead) {
                prefetch_slot_ahead<true>(sa, slot);
            }
            sa[slot] = mark_group(buckets[c], group, j | (s_before(text, j) ? flag : 0));
            sa[i] = 0;
        } else {
            if (kept != n && kept_group != group) {
                sa[kept] |= start;
            }
            sa[i] = p;
            kept = i;
            kept_group = group;
        }
    }
    if (kept != n) {
        sa[kept] |= start; // the last kept entry starts a group going down
    }
}

// The S scan from the buckets' `tails` (which it leaves as they are) in `buckets`, as the L scan
// takes them: marked as above, flagged where the position is LMS. LMS positions stay, marked
// where their substring differs from that of the next LMS position above; every other entry is
// emptied once it has induced. Fetches ahead where `fetch_ahead`.
template <bool fetch_ahead, class Text, class Index>
void induce_s_groups(Text text, Index n, Index* sa, const Index* tails, BucketGroup<Index>* buckets,
                     Index alphabet)
{
    constexpr Index flag = top_bit<Index>;
    constexpr Index start = group_start<Index>;
    start_bucket_groups(buckets, tails, alphabet);
    Index group = 0;
    Index lms_group = no_group<Index>;
    for (Index i = n; i-- > 0;) {
        if (fetch_ahead && i >= prefetch_distance) {
            prefetch_before(text, sa[i - prefetch_distance]);
        }
        const Index v = sa[i];
        if (v == 0) {
            continue;
        }
        group += (v & start) != 0 ? 1 : 0;
        const Index p = v & position_bits<Index>;
        if ((v & flag) == 0) {
            const Index j = p - 1;
            const auto c = text[j];
            const Index slot = --buckets[c].next;
            if (fetch_ahead) {
                prefetch_slot_ahead<false>(sa, slot);
            }
            sa[slot] = mark_group(buckets[c], group, j | (is_lms(text, j) ? flag : 0));
            sa[i] = 0;
        } else {
            sa[i] = p | flag | (group != lms_group ? start : 0);
            lms_group = group;
        }
    }
}

// Names the m sorted LMS positions SA[0..m), each marked where its substring differs from the
// next one's, as name_lms_substrings() does, and returns the number of names.
template <class Index> Index write_group_names(Index* sa, Index n, Index m)
{
    constexpr Index flag = top_bit<Index>;
    Index* const slot = sa + m;
    std::fill(slot, sa + name_slots_end(n, m), Index{0});
    Index name = 0;
    bool differs_before = true;
    for (Index i = 0; i < m; ++i) {
        if (i + prefetch_distance < m) {
            __builtin_prefetch(slot + (sa[i + prefetch_distance] & position_bits<Index>) / 2, 1);
        }
        const Index v = sa[i];
        const bool differs_after = (v & group_start<Index>) != 0 || i + 1 == m;
        const bool repeated = !(differs_before && differs_after);
        const Index p = v & position_bits<Index>;
        sa[i] = p | (repeated ? flag : 0);
        slot[p / 2] = (name + 1) | (repeated ? flag : 0);
        name += differs_after ? 1 : 0;
        differs_before = differs_after;
    }
    return name;
}

// Sorts the LMS substrings as sort_lms_substrings() does, each entry of SA[0..m) marked where
// its substring differs from the next one's, for write_group_names(), and returns m. `groups`
// is a table of `alphabet` entries, overwritten. Assumes group_marks_fit(n); the scans run on
// the calling thread, the other passes on the threads `parallel` gives.
template <class Text, class Index>
Index sort_lms_substrings_in_groups(Text text, Index n, Index* sa, Buckets<Text, Index>& buckets,
                                    BucketGroup<Index>* groups, const Parallel& parallel)
{
    const Index alphabet = buckets.alphabet;
    for_each_range(parallel, n,
                   [sa](Index begin, Index end) { std::fill(sa + begin, sa + end, Index{0}); });
    // The lowest LMS position placed in each bucket starts the bucket's group of them.
    Index* const tails = buckets.tails();
    start_bucket_groups(groups, tails, alphabet);
    seed_lms_positions(text, n, alphabet, tails, sa, parallel);
    for (Index c = 0; c < alphabet; ++c) {
        if (tails[c] != groups[c].next) {
            sa[tails[c]] |= group_start<Index>;
        }
    }

    if (level_stays_cached<Text>(n, alphabet, parallel)) {
        induce_l_groups<false>(text, n, sa, buckets.heads(), groups, alphabet);
        induce_s_groups<false>(text, n, sa, buckets.tails(), groups, alphabet);
    } else {
        induce_l_groups<true>(text, n, sa, buckets.heads(), groups, alphabet);
        induce_s_groups<true>(text, n, sa, buckets.tails(), groups, alphabet);
    }

    return pack_entries<true>(sa, Index{0}, n, parallel, [](Index, Index v, Index& p) {
        p = v & ~top_bit<Index>;
        return (v & top_bit<Index>) != 0;
    });
}

} // namespace suffix_sort::detail
