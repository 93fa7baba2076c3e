#include "rotation_table.h"

#include <algorithm>
#include <string>

std::uint64_t rotation_table_memory(std::size_t n)
{
    // Each rotation is a string of its own, with its terminating byte, and the word is kept
    // once more to find its row.
    return (std::uint64_t{n} + 1) * (n + 1);
}

std::size_t rotation_table_bwt(const unsigned char* word, std::size_t n, unsigned char* last_column)
{
    // The rotation table: entry 0 receives the word, entries 1 to n - 1 its rotations, each made
    // from the one before it.
    std::string s[rotation_table_entries];
    s[0].assign(reinterpret_cast<const char*>(word), n);
    for (std::size_t i = 1; i < n; i++) {
        s[i].reserve(n);
        s[i].append(s[i - 1], 1);
        s[i] += s[i - 1][0];
    }
    // Rows that compare equal are equal strings: an unstable sort serves, and the word's row
    // is the first that holds it.
    const std::string unrotated = s[0];
    std::sort(s, s + n);
    for (std::size_t i = 0; i < n; i++) {
        last_column[i] = static_cast<unsigned char>(s[i][n - 1]);
    }
    return static_cast<std::size_t>(std::lower_bound(s, s + n, unrotated) - s);
}
