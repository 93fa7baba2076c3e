// The obvious transform and its inverse, for checking the real ones: sort the rotations,
// compared byte by byte as unsigned values, and take the last byte of each; and follow the
// cycles of the permutation that sorts a transform stably.
#pragma once

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The starts of the word's rotations in sorted order, equal rotations by their starts: the
// sorted table, each row named by where its rotation starts.
inline std::vector<std::size_t> reference_rotation_order(std::string_view word)
{
    const std::size_t n = word.size();
    // Rotation i is doubled[i, i + n): rotations are named by where they start and compared
    // in place, so that long words need no table of n * n bytes.
    const std::string doubled = std::string(word) + std::string(word);
    std::vector<std::size_t> rotations(n);
    std::iota(rotations.begin(), rotations.end(), std::size_t{0});
    std::stable_sort(rotations.begin(), rotations.end(), [&](std::size_t a, std::size_t b) {
        // std::string compares bytes as unsigned values.
        return doubled.compare(a, n, doubled, b, n) < 0;
    });
    return rotations;
}

// The row of the sorted table that holds the word itself, the first of equal rows (equal
// rotations sort by their starts, and the word starts at 0); 0 for the empty word.
inline std::size_t reference_row(std::string_view word)
{
    const std::vector<std::size_t> order = reference_rotation_order(word);
    const auto found = std::find(order.begin(), order.end(), std::size_t{0});
    return found == order.end() ? 0 : static_cast<std::size_t>(found - order.begin());
}

inline std::string reference_bwt(std::string_view word)
{
    std::string last_column;
    for (const std::size_t rotation : reference_rotation_order(word)) {
        last_column += word[(rotation + word.size() - 1) % word.size()];
    }
    return last_column;
}

struct ReferenceLeastRotation {
    std::string rotation; // the least rotation
    std::size_t period;   // the length of its primitive root
};

// The least rotation of `word` and the length of its primitive root, found by trying every
// rotation and every period.
inline ReferenceLeastRotation reference_least_rotation(std::string_view word)
{
    const std::size_t n = word.size();
    const std::string doubled = std::string(word) + std::string(word);
    std::size_t least = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (doubled.compare(i, n, doubled, least, n) < 0) {
            least = i;
        }
    }
    const std::string rotation = doubled.substr(least, n);
    const std::string twice = rotation + rotation;
    std::size_t period = 1;
    while (period < n && (n % period != 0 || twice.compare(period, n, rotation) != 0)) {
        ++period;
    }
    return {rotation, n == 0 ? 0 : period};
}

// The word whose transform `last_column` is, as its least rotation, or nothing when there is
// none: the text is a transform exactly when the permutation that sorts it stably splits into
// cycles that all spell the same primitive root.
inline std::optional<std::string> reference_inverse_bwt(std::string_view last_column)
{
    const std::size_t n = last_column.size();
    // Row j begins with the byte that the stable sort brings to place j, from place order[j];
    // the rotation in row j moved left by one byte is the one in row order[j].
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return static_cast<unsigned char>(last_column[a]) <
               static_cast<unsigned char>(last_column[b]);
    });
    std::vector<bool> seen(n);
    std::string root;
    std::size_t cycles = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (seen[start]) {
            continue;
        }
        std::string spelled;
        for (std::size_t row = start; !seen[row]; row = order[row]) {
            seen[row] = true;
            spelled += last_column[order[row]];
        }
        const ReferenceLeastRotation least = reference_least_rotation(spelled);
        if (least.period != spelled.size() || (cycles > 0 && least.rotation != root)) {
            return std::nullopt;
        }
        root = least.rotation;
        ++cycles;
    }
    std::string word;
    for (std::size_t copy = 0; copy < cycles; ++copy) {
        word += root;
    }
    return word;
}
