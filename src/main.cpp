// bwt: writes the Burrows-Wheeler transform of the first word on standard input: the last column
// of the sorted table of the word's cyclic rotations, as one line.

#include "cyclic_bwt.h"
#include "word_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Prints "bwt: what: why" (the reason from errno, when the system gave one) and returns the
// failure status.
int fail(const char* what, int error = 0)
{
    std::cerr << "bwt: " << what;
    if (error != 0) {
        std::cerr << ": " << std::strerror(error);
    }
    std::cerr << '\n';
    return 1;
}

} // namespace

int main()
{
    // Unsynchronised streams keep their own buffers, so input arrives in whole reads.
    std::ios::sync_with_stdio(false);
    try {
        // The rotation table: entry 0 receives the word, entries 1 to n - 1 its rotations.
        std::string s[256];

        errno = 0;
        const ReadStatus status = read_word(std::cin, s[0], cyclic_bwt_max_length);
        if (status == ReadStatus::failed) {
            return fail("read error", errno);
        }
        if (status == ReadStatus::too_long) {
            return fail("word longer than 2147483647 bytes");
        }
        const auto n = static_cast<std::int32_t>(s[0].size());

        if (n <= 256) {
            for (std::int32_t i = 1; i < n; i++) {
                s[i] = s[i - 1].substr(1);
                s[i] += s[i - 1][0];
            }
            std::sort(s, s + n);
            errno = 0;
            for (std::int32_t i = 0; i < n; i++) {
                std::cout.put(s[i][static_cast<std::size_t>(n - 1)]);
            }
        } else {
            // The table would need n * n bytes: transform the word in place instead.
            cyclic_bwt(s[0]);
            errno = 0;
            std::cout.write(s[0].data(), n);
        }

        std::cout.put('\n');
        std::cout.flush();
        if (!std::cout) {
            return fail("write error", errno);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::length_error&) {
        return fail("out of memory");
    }
}
