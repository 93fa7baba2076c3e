// bwt: writes the Burrows-Wheeler transform of the first word on standard input: the last column
// of the sorted table of the word's cyclic rotations, as one line.

#include "cyclic_bwt.h"
#include "filter_io.h"
#include "usable_memory.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr char program[] = "bwt";

int bwt()
{
    // The rotation table: entry 0 receives the word, entries 1 to n - 1 its rotations.
    std::string s[256];
    const std::uint64_t memory = usable_memory();
    const int status = read_input_word(program, s[0], memory);
    if (status != 0) {
        return status;
    }
    if (s[0].size() > 256) {
        // The table would need n * n bytes: transform the word in place instead.
        cyclic_bwt(s[0], {.usable_memory = memory});
        return write_line(program, s[0]);
    }
    const auto n = static_cast<std::int32_t>(s[0].size());
    for (std::int32_t i = 1; i < n; i++) {
        s[i] = s[i - 1].substr(1);
        s[i] += s[i - 1][0];
    }
    std::sort(s, s + n);
    std::string last_column;
    for (std::int32_t i = 0; i < n; i++) {
        last_column += s[i][static_cast<std::size_t>(n - 1)];
    }
    return write_line(program, last_column);
}

} // namespace

int main()
{
    return run_filter(program, bwt);
}
