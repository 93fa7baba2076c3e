// The obvious transform, for checking the real one: build every rotation, sort them, take the
// last byte of each.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

inline std::string reference_bwt(std::string_view word)
{
    std::vector<std::string> rotations;
    for (std::size_t i = 0; i < word.size(); ++i) {
        rotations.push_back(std::string(word.substr(i)) + std::string(word.substr(0, i)));
    }
    // std::string compares bytes as unsigned values.
    std::sort(rotations.begin(), rotations.end());
    std::string last_column;
    for (const std::string& rotation : rotations) {
        last_column += rotation.back();
    }
    return last_column;
}
