// A word's Lyndon root, and its cyclic transform by the project's sorter and by the suffix-sorting
// library, for checking the one against the other.
#pragma once

#include "cyclic_bwt.h"
#include "suffix_sort/suffix_sort.h"

#include <divsufsort.h>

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
// indices (longer words). Tests run each on words of every length.
enum class SorterForm { flags_in_index, flag_bit_vector, wide_index };

inline constexpr SorterForm every_sorter_form[] = {
    SorterForm::flags_in_index, SorterForm::flag_bit_vector, SorterForm::wide_index};

inline const char* form_name(SorterForm form)
{
    switch (form) {
    case SorterForm::flags_in_index:
        return "flags_in_index";
    case SorterForm::flag_bit_vector:
        return "flag_bit_vector";
    case SorterForm::wide_index:
        return "wide_index";
    }
    return "unknown";
}

// The cyclic transform of the Lyndon word `root` by suffix_sort::lyndon_bwt in the given form,
// reporting its progress to `report` when that is not null.
inline std::string sorter_transform(std::string root, SorterForm form = SorterForm::flags_in_index,
                                    suffix_sort::ProgressReport report = nullptr)
{
    auto* const bytes = reinterpret_cast<unsigned char*>(root.data());
    if (form == SorterForm::wide_index) {
        std::vector<std::uint64_t> workspace(root.size());
        suffix_sort::lyndon_bwt(bytes, root.size(), workspace.data(), report);
        return root;
    }
    std::vector<std::uint32_t> workspace(root.size());
    suffix_sort::lyndon_bwt(bytes, root.size(), workspace.data(), report,
                            form == SorterForm::flag_bit_vector
                                ? suffix_sort::FlagLayout::in_bit_vector
                                : suffix_sort::FlagLayout::in_index);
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
