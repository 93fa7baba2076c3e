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

// The cyclic transform of the Lyndon word `root` by suffix_sort::lyndon_bwt.
inline std::string sorter_transform(std::string root)
{
    std::vector<std::uint32_t> workspace(root.size());
    suffix_sort::lyndon_bwt(reinterpret_cast<unsigned char*>(root.data()), root.size(),
                            workspace.data());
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
