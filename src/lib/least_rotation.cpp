#include "least_rotation.h"

#include "thread_team.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The doubled word w w, read without building it: position j < 2n holds byte j mod n. Indices
// run up to 2n - 1, which std::size_t holds for every accepted length, on 32-bit targets too.
struct DoubledWord {
    const unsigned char* bytes;
    std::size_t n;

    std::size_t offset(std::size_t j) const { return j < n ? j : j - n; }
    unsigned char operator[](std::size_t j) const { return bytes[offset(j)]; }
};

constexpr bool little_endian = std::endian::native == std::endian::little;

// A one in each byte of a 64-bit word: times a byte, that byte in each of the eight.
constexpr std::uint64_t byte_ones = 0x0101010101010101;

std::uint64_t load_word(const unsigned char* bytes)
{
    std::uint64_t x;
    std::memcpy(&x, bytes, 8);
    return x;
}

// The number of equal bytes at the start of a[0..length) and b[0..length).
std::size_t common_prefix(const unsigned char* a, const unsigned char* b, std::size_t length)
{
    std::size_t i = 0;
    if constexpr (little_endian) {
        // Eight bytes at a time; in little-endian order the lowest differing bit of the two
        // words lies in the first differing byte.
        for (; i + 8 <= length; i += 8) {
            const std::uint64_t x = load_word(a + i);
            const std::uint64_t y = load_word(b + i);
            if (x != y) {
                return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
            }
        }
    }
    while (i < length && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// The number of leading bytes, at most `most` <= n, on which the rotations starting at a and b
// agree.
std::size_t common_length(DoubledWord w, std::size_t a, std::size_t b, std::size_t most)
{
    if constexpr (little_endian) {
        // Most rotations differ within their first eight bytes.
        if (a + 8 <= w.n && b + 8 <= w.n) {
            const std::uint64_t x = load_word(w.bytes + a);
            const std::uint64_t y = load_word(w.bytes + b);
            if (x != y) {
                return std::min(most, static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8);
            }
        }
    }
    std::size_t total = 0;
    while (total < most) {
        // Compare up to where either position wraps round to the start of the word.
        const std::size_t at_a = w.offset(a + total);
        const std::size_t at_b = w.offset(b + total);
        const std::size_t run = std::min({most - total, w.n - at_a, w.n - at_b});
        const std::size_t same = common_prefix(w.bytes + at_a, w.bytes + at_b, run);
        total += same;
        if (same < run) {
            break;
        }
    }
    return total;
}

// The least byte of bytes[begin, end), begin < end.
unsigned char least_byte(const unsigned char* bytes, std::size_t begin, std::size_t end)
{
    unsigned char least = 255;
    for (std::size_t j = begin; j < end; ++j) {
        least = std::min(least, bytes[j]);
    }
    return least;
}

// The number of leading bytes of bytes[0..length) equal to `least`.
std::size_t leading_run(const unsigned char* bytes, unsigned char least, std::size_t length)
{
    std::size_t i = 0;
    if constexpr (little_endian) {
        const std::uint64_t pattern = byte_ones * least;
        for (; i + 8 <= length; i += 8) {
            const std::uint64_t other = load_word(bytes + i) ^ pattern;
            if (other != 0) {
                return i + static_cast<std::size_t>(std::countr_zero(other)) / 8;
            }
        }
    }
    while (i < length && bytes[i] == least) {
        ++i;
    }
    return i;
}

// The number of bytes equal to `least` from position j on, at most `most` <= n.
std::size_t run_length(DoubledWord w, unsigned char least, std::size_t j, std::size_t most)
{
    std::size_t run = 0;
    while (run < most) {
        const std::size_t at = w.offset(j + run);
        const std::size_t length = std::min(most - run, w.n - at);
        const std::size_t same = leading_run(w.bytes + at, least, length);
        run += same;
        if (same < length) {
            break;
        }
    }
    return run;
}

// Bit k set where bytes[k] equals `least`, for k < 64.
std::uint64_t least_mask(const unsigned char* bytes, unsigned char least)
{
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(least));
    for (unsigned k = 0; k < 64; k += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pattern)));
        mask |= std::uint64_t{equal} << k;
    }
#else
    for (unsigned k = 0; k < 64; ++k) {
        mask |= std::uint64_t{bytes[k] == least} << k;
    }
#endif
    return mask;
}

// The longest run a window of 128 bytes decides for each of its first 64 starts.
constexpr std::size_t longest_masked_run = 65;

// Given the masks of `least` in the 128 bytes from some start j, bit k set where the `run` bytes
// from j + k, run <= longest_masked_run, all equal `least`. Each step ands the mask with itself
// shifted, so that a set bit covers up to twice as many bytes.
std::uint64_t run_starts(std::uint64_t low, std::uint64_t high, std::size_t run)
{
    for (std::size_t covered = 1; covered < run;) {
        const auto shift = static_cast<unsigned>(std::min(covered, run - covered)); // <= 32
        low &= low >> shift | high << (64 - shift);
        high &= high >> shift; // bytes past the window, read as not `least`, decide no start
        covered += shift;
    }
    return low;
}

// The first start in [j, end) whose rotation begins with `run` >= 1 bytes equal to `least`, or
// a position at or after `end`. Away from the word's end and for runs of at most
// longest_masked_run, 64 starts are decided at once from masks of the bytes equal to `least`
// (DNA's blocks of 2^16 bytes: 1.4 ms a 2^24 bytes against 9.2 read window by window). Otherwise
// the bytes of the window [p, p + run) are read right to left:
// where one of them, at p + r - 1, is not `least`, no start in [p, p + r) has so long a run,
// and the window jumps past it, so most starts are passed over unread. Short runs, which jump
// little, look at the window ends of eight starts at once.
std::size_t next_run_start(DoubledWord w, unsigned char least, std::size_t run, std::size_t j,
                           std::size_t end)
{
    if (run <= longest_masked_run && j < end && j + 128 <= w.n) {
        std::uint64_t low = least_mask(w.bytes + j, least);
        while (true) {
            const std::uint64_t high = least_mask(w.bytes + j + 64, least);
            const std::uint64_t starts = run_starts(low, high, run);
            if (starts != 0) {
                return j + static_cast<std::size_t>(std::countr_zero(starts));
            }
            j += 64;
            if (j >= end || j + 128 > w.n) {
                break;
            }
            low = high;
        }
    }
    const std::uint64_t pattern = byte_ones * least;
    while (j < end) {
        if (little_endian && run < 8 && j + run + 7 <= w.n) {
            // The bytes equal to `least` among the eight from j + run - 1 are the zero bytes of
            // `other`; the lowest flagged in `zeros` is the first of them.
            const std::uint64_t other = load_word(w.bytes + j + run - 1) ^ pattern;
            const std::uint64_t zeros = (other - byte_ones) & ~other & (byte_ones * 0x80);
            if (zeros == 0) {
                j += run + 7; // each start in [j, j + run + 7) has one of them in its window
                continue;
            }
            j += static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
        }
        std::size_t r = run;
        while (r > 0 && w[j + r - 1] == least) {
            --r;
        }
        if (r == 0) {
            return j;
        }
        j += r;
    }
    return j;
}

// Where a search gave up: two rotations agreed on as many bytes as it may compare.
constexpr std::size_t undecided = static_cast<std::size_t>(-1);

// Rules out the starts in [begin, end), 0 <= begin < end <= n and end - begin <= most, that
// cannot begin a least rotation, until one is left, and returns it with period n, or
// `undecided` where two rotations agree on their first `most` < n bytes. `least` is the least
// byte of bytes[begin, end). A start whose run of it is shorter than that of the start i kept
// so far is greater than i's, and is passed over unread where it can be. Two starts i < j are
// compared: where their rotations first differ, k bytes in, the greater one's rotation, and those
// of the k starts after it, are each greater than the rotation k' <= k places after the other one,
// so none of them is least. A least rotation is never ruled out: the start left begins one wherever
// [begin, end) holds one. With `most` = n, equal rotations can be met, i and j: the word is then
// periodic, the part holds a whole period and so a least rotation, and the starts left between i
// and j are greater, so i begins a least rotation and j - i is the primitive period.
LeastRotation least_in_part(DoubledWord w, unsigned char least, std::size_t begin, std::size_t end,
                            std::size_t most)
{
    std::size_t i = static_cast<std::size_t>(
        static_cast<const unsigned char*>(std::memchr(w.bytes + begin, least, end - begin)) -
        w.bytes);
    std::size_t run = run_length(w, least, i, most);
    if (run == most) {
        // Every later start of the part lies in this run, with a shorter run of its own; where
        // the run is as long as the word, the word is one byte repeated.
        return {i, most < w.n ? w.n : 1};
    }
    std::size_t j = i + 1;
    while (true) {
        j = next_run_start(w, least, run, j, end);
        if (j >= end) {
            return {i, w.n};
        }
        const std::size_t k = common_length(w, i, j, most);
        if (k == most) {
            return {most < w.n ? undecided : i, j - i};
        }
        if (w[i + k] < w[j + k]) {
            j += k + 1;
        } else {
            const std::size_t next = std::max(j + 1, i + k + 1);
            i = j;
            j = next;
            run = run_length(w, least, i, most);
        }
    }
}

// The least rotation found by searching parts of `part_length` < n bytes on several threads, or
// nothing where a comparison reached part_length bytes. Each comparison stops there, so no part
// costs more than about twice its length, and the merge of the parts' starts at most
// part_length per part. A word with two equal rotations always gives up here: comparing them
// takes n bytes. Where none gave up, no two rotations compared were equal, and every least
// rotation is among the parts' starts: there is one, and the word is primitive. Leaves the
// word's least byte in `least_of_word` either way.
std::optional<LeastRotation> least_in_parts(DoubledWord w, std::size_t part_length,
                                            std::size_t parts, unsigned threads, ThreadTeam* team,
                                            unsigned char& least_of_word)
{
    std::vector<std::size_t> found(parts);
    std::vector<unsigned char> least_of_part(parts);
    for_each_part(team, threads, parts, [&](std::size_t part) {
        const std::size_t begin = part * part_length;
        const std::size_t end = std::min(w.n, begin + part_length);
        least_of_part[part] = least_byte(w.bytes, begin, end);
        found[part] = least_in_part(w, least_of_part[part], begin, end, part_length).start;
    });
    least_of_word = *std::min_element(least_of_part.begin(), least_of_part.end());
    if (std::find(found.begin(), found.end(), undecided) != found.end()) {
        return std::nullopt;
    }
    std::size_t least = found[0];
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t start = found[part];
        const std::size_t k = common_length(w, least, start, part_length);
        if (k == part_length) {
            return std::nullopt;
        }
        if (w[start + k] < w[least + k]) {
            least = start;
        }
    }
    return LeastRotation{least, w.n};
}

} // namespace

LeastRotation least_rotation(std::string_view word, unsigned threads)
{
    return least_rotation(word, threads, nullptr);
}

LeastRotation least_rotation(std::string_view word, unsigned threads, ThreadTeam* team)
{
    const DoubledWord w{reinterpret_cast<const unsigned char*>(word.data()), word.size()};
    if (w.n == 0) {
        return {0, 0};
    }
    const std::size_t part_length = (w.n - 1) / std::clamp<std::size_t>(threads, 1, w.n) + 1;
    const std::size_t parts = (w.n - 1) / part_length + 1;
    if (parts == 1) {
        return least_in_part(w, least_byte(w.bytes, 0, w.n), 0, w.n, w.n);
    }
    unsigned char least = 0;
    if (const auto found = least_in_parts(w, part_length, parts, threads, team, least)) {
        return *found;
    }
    // The parts could not tell: one pass over the whole word, which compares rotations in full.
    return least_in_part(w, least, 0, w.n, w.n);
}
