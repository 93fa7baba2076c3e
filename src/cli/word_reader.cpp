#include "word_reader.h"

#include "progress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool is_white(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first white-space byte in [begin, end), or `end`. A long word is searched 16 bytes at a
// time where the machine has SSE2 (2^26 bytes: 4.5 ms against 32 byte by byte).
const char* find_white(const char* begin, const char* end)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i after_tab = _mm_set1_epi8('\r' - '\t');
    for (; end - begin >= 16; begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        // A byte from tab to carriage return is at most '\r' - '\t' above tab; the bytes
        // below tab wrap round past it.
        const __m128i from_tab = _mm_sub_epi8(bytes, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, after_tab), from_tab);
        const __m128i white = _mm_or_si128(control, _mm_cmpeq_epi8(bytes, space));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(white));
        if (found != 0) {
            return begin + std::countr_zero(found);
        }
    }
#endif
    return std::find_if(begin, end, is_white);
}

// Moves `word` into a buffer of exactly `room` bytes: reserve() may round the request up.
void move_to_room(std::string& word, std::size_t room)
{
    std::string larger;
    larger.reserve(room);
    larger.append(word);
    word.swap(larger);
}

// Gives `word` room for `size` bytes, and never more than `longest`. The room doubles as the
// word grows, so that appending stays linear. Once doubling would pass half of `longest`, the
// room becomes `longest` at once: a later move would hold the old buffer and its copy, more than
// `longest` bytes, at the same time. Untouched room costs only address space.
void make_room(std::string& word, std::size_t size, std::size_t longest)
{
    if (size <= word.capacity()) {
        return;
    }
    const std::size_t doubled =
        word.capacity() > longest / 2 ? longest : std::max(size, 2 * word.capacity());
    if (doubled > longest / 2) {
        try {
            move_to_room(word, longest);
            return;
        } catch (const std::bad_alloc&) {
            // A 32-bit address space may have no gap that large: grow only as far as needed.
        }
    }
    move_to_room(word, doubled);
}

// Reserves room in `word` for what the stream holds ready beyond its buffer (the rest of a
// regular file), up to `longest` bytes, so that a long word is not copied again and again as it
// grows.
void reserve_for_rest(std::istream& in, std::string& word, std::size_t longest)
{
    const std::streamsize ready = in.rdbuf()->in_avail();
    if (ready > 0) {
        const std::size_t rest = std::min(static_cast<std::size_t>(ready), longest - word.size());
        reserve_word(word, word.size() + rest);
    }
}

} // namespace

void reserve_word(std::string& word, std::size_t length)
{
    try {
        if (length > word.capacity()) {
            move_to_room(word, length);
        }
    } catch (const std::bad_alloc&) {
        // Without the room the word grows as it is read, as it would have.
    }
}

ReadStatus read_word(std::istream& in, std::string& word, std::uint64_t memory_limit)
{
    word.clear();
    const auto longest =
        static_cast<std::size_t>(std::min<std::uint64_t>(memory_limit, word.max_size()));
    std::array<char, 65536> chunk;
    bool in_word = false;
    bool reserved = false;

    // peek() waits for at least one byte and fills the stream's buffer with one read; readsome()
    // then takes only what that buffer holds. Neither waits for more input than has arrived.
    while (in.peek() != std::istream::traits_type::eof()) {
        const char* const end = chunk.data() + in.readsome(chunk.data(), chunk.size());
        progress(ProgressPhase::reading, word.size(), 0);
        const char* begin = chunk.data();
        if (!in_word) {
            begin = std::find_if_not(begin, end, is_white);
            in_word = begin != end;
        }
        const char* const word_end = find_white(begin, end);

        const auto length = static_cast<std::size_t>(word_end - begin);
        if (length > longest - word.size()) {
            return ReadStatus::out_of_memory;
        }
        make_room(word, word.size() + length, longest);
        word.append(begin, length);
        if (word_end != end) {
            return ReadStatus::ok;
        }
        if (in_word && !reserved) {
            reserve_for_rest(in, word, longest);
            reserved = true;
        }
    }
    return in.bad() ? ReadStatus::failed : ReadStatus::ok;
}
