#include "word_reader.h"

#include "huge_pages.h"
#include "progress.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

namespace {

bool is_white(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reserves room in `word` for what the stream holds ready beyond its buffer (the rest of a
// regular file), so that a long word is not copied again and again as it grows. The stream's
// figure is only a hint: when the room cannot be had, the word grows as it goes.
void reserve_for_rest(std::istream& in, std::string& word, std::size_t max_length)
{
    const std::streamsize ready = in.rdbuf()->in_avail();
    if (ready <= 0) {
        return;
    }
    const std::size_t rest = std::min(static_cast<std::size_t>(ready), max_length - word.size());
    try {
        word.reserve(word.size() + rest);
        // A long word is transformed in place, at random: ask for huge pages before it is read.
        advise_huge_pages(word.data() + word.size(), word.capacity() - word.size());
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

} // namespace

ReadStatus read_word(std::istream& in, std::string& word, std::size_t max_length)
{
    word.clear();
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
        const char* const word_end = std::find_if(begin, end, is_white);

        const auto length = static_cast<std::size_t>(word_end - begin);
        if (length > max_length - word.size()) {
            word.append(begin, max_length - word.size());
            return ReadStatus::too_long;
        }
        word.append(begin, length);
        if (word_end != end) {
            return ReadStatus::ok;
        }
        if (in_word && !reserved) {
            reserve_for_rest(in, word, max_length);
            reserved = true;
        }
    }
    return in.bad() ? ReadStatus::failed : ReadStatus::ok;
}
