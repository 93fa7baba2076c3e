// A word's Lyndon root, and its cyclic transform by the project's sorter and by the suffix-sorting
// library, for checking the one against the other.
#pragma once

#include "cyclic_bwt.h"
#include "least_rotation.h"
#include "suffix_sort/suffix_sort.h"

#include <divsufsort.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// The primitive root of the least rotation of `word`: a Lyndon word with the same rotations, each
// as often as the word's period divides its length. Empty for an empty word.
inline std::string lyndon_root(std::string_view word)
{
    const LeastRotation least = least_rotation(word);
    std::string root(word.substr(least.start));
    root += word.substr(0, least.start);
    root.resize(least.period);
    return root;
}

// The sorter's three forms: 32-bit indices with flags in their top bit (words under 2^31 bytes),
// 32-bit indices with flags in a bit vector (words from 2^31 to 2^32 - 1 bytes), and 64-bit
// indices (longer words).
enum class SorterForm { flags_in_index, flag_bit_vector, wide_index };

// One way to run the sorter: a form, the threads sharing its parallel passes in blocks of
// `block` slots, and the most bytes of a level whose scans on one thread fetch nothing ahead.
struct SorterSetup {
    const char* name;
    SorterForm form;
    unsigned threads;
    std::size_t block;
    std::uint64_t cached_level_bytes = suffix_sort::largest_cached_level_bytes;
};

// Tests run each form on one thread with the programs' blocks, and on several threads with
// blocks of a few cache lines, so that every block boundary and every thread's share of a pass
// is crossed on words of a few hundred bytes. Two threads share the other passes but not the
// scans. Short words stay in the cache; two setups fetch ahead all the same, so that the scans
// long words take run on them too.
inline constexpr SorterSetup every_sorter_setup[] = {
    {"flags_in_index", SorterForm::flags_in_index, 1, suffix_sort::SortOptions{}.block},
    {"flag_bit_vector_fetching", SorterForm::flag_bit_vector, 1, suffix_sort::SortOptions{}.block,
     0},
    {"wide_index", SorterForm::wide_index, 1, suffix_sort::SortOptions{}.block},
    {"flags_in_index_4_threads", SorterForm::flags_in_index, 4, 64},
    {"flag_bit_vector_3_threads", SorterForm::flag_bit_vector, 3, 128},
    {"wide_index_3_threads", SorterForm::wide_index, 3, 64},
    {"flags_in_index_2_threads_fetching", SorterForm::flags_in_index, 2, 64, 0},
};

// Replaces the Lyndon word `root` by its cyclic transform by suffix_sort::lyndon_bwt, run as
// `setup` says, reporting its progress to `report`, and returns the row of the rotation that
// starts at `rotation`.
inline std::size_t sort_in_place(std::string& root, const SorterSetup& setup,
                                 suffix_sort::ProgressReport report = {},
                                 ThreadTeam* team = nullptr, std::size_t rotation = 0)
{
    auto* const bytes = reinterpret_cast<unsigned char*>(root.data());
    suffix_sort::SortOptions options;
    options.report = report;
    options.rotation = rotation;
    options.threads = setup.threads;
    options.block = setup.block;
    options.team = team;
    options.cached_level_bytes = setup.cached_level_bytes;
    if (setup.form == SorterForm::wide_index) {
        std::vector<std::uint64_t> workspace(root.size());
        return suffix_sort::lyndon_bwt(bytes, root.size(), workspace.data(), options);
    }
    options.layout = setup.form == SorterForm::flag_bit_vector
                         ? suffix_sort::FlagLayout::in_bit_vector
                         : suffix_sort::FlagLayout::in_index;
    std::vector<std::uint32_t> workspace(root.size());
    return suffix_sort::lyndon_bwt(bytes, root.size(), workspace.data(), options);
}

// The cyclic transform of the Lyndon word `root` by sort_in_place().
inline std::string sorter_transform(std::string root,
                                    const SorterSetup& setup = every_sorter_setup[0],
                                    suffix_sort::ProgressReport report = {},
                                    ThreadTeam* team = nullptr)
{
    sort_in_place(root, setup, report, team);
    return root;
}

// The cyclic transform of the Lyndon word `root` by the library's divbwt. Its suffixes sort as
// its rotations do and the whole word is the least suffix, so divbwt's transform, which leaves
// out the row of the whole word and starts with the byte before its end marker, is exactly the
// cyclic one.
inline std::string divbwt_transform(std::string root)
{
    std::vector<saidx_t> suffix_array(root.size());
    auto* const bytes = reinterpret_cast<unsigned char*>(root.data());
    if (divbwt(bytes, bytes, suffix_array.data(), static_cast<saidx_t>(root.size())) < 0) {
        throw std::bad_alloc();
    }
    return root;
}

// The row of the rotation at `rotation` in the sorted table of the rotations of the Lyndon word
// `root`, from the library's suffix array: its suffixes sort as its rotations do.
inline std::size_t divsufsort_row(const std::string& root, std::size_t rotation)
{
    if (root.size() < 2) {
        return 0;
    }
    std::vector<saidx_t> suffix_array(root.size());
    const auto* const bytes = reinterpret_cast<const unsigned char*>(root.data());
    if (divsufsort(bytes, suffix_array.data(), static_cast<saidx_t>(root.size())) < 0) {
        throw std::bad_alloc();
    }
    const auto found =
        std::find(suffix_array.begin(), suffix_array.end(), static_cast<saidx_t>(rotation));
    return static_cast<std::size_t>(found - suffix_array.begin());
}
