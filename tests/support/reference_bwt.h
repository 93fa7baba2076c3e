// The obvious transform, for checking the real one: sort the rotations, compared byte by byte
// as unsigned values, and take the last byte of each.
#pragma once

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

inline std::string reference_bwt(std::string_view word)
{
    const std::size_t n = word.size();
    // Rotation i is doubled[i, i + n): rotations are named by where they start and compared
    // in place, so that long words need no table of n * n bytes.
    const std::string doubled = std::string(word) + std::string(word);
    std::vector<std::size_t> rotations(n);
    std::iota(rotations.begin(), rotations.end(), std::size_t{0});
    std::sort(rotations.begin(), rotations.end(), [&](std::size_t a, std::size_t b) {
        // std::string compares bytes as unsigned values.
        return doubled.compare(a, n, doubled, b, n) < 0;
    });
    std::string last_column;
    for (const std::size_t rotation : rotations) {
        last_column += doubled[rotation + n - 1];
    }
    return last_column;
}
