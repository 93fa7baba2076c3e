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
    const auto byte = [word, n](std::size_t rotation, std::size_t offset) {
        return static_cast<unsigned char>(word[(rotation + offset) % n]);
    };
    // Rotations are named by where they start and compared in place, so that words of a
    // hundred thousand bytes need no table of n * n bytes.
    std::vector<std::size_t> rotations(n);
    std::iota(rotations.begin(), rotations.end(), std::size_t{0});
    std::sort(rotations.begin(), rotations.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t offset = 0; offset < n; ++offset) {
            if (byte(a, offset) != byte(b, offset)) {
                return byte(a, offset) < byte(b, offset);
            }
        }
        return false;
    });
    std::string last_column;
    for (const std::size_t rotation : rotations) {
        last_column += static_cast<char>(byte(rotation, n - 1));
    }
    return last_column;
}
