#include "word_reader.h"

#include <algorithm>
#include <array>

namespace {

bool is_white(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

ReadStatus read_word(std::istream& in, std::string& word, std::size_t max_length)
{
    word.clear();
    std::array<char, 64 * 1024> chunk;
    bool in_word = false;

    // peek() waits for at least one byte and fills the stream's buffer with one read; readsome()
    // then takes only what that buffer holds. Neither waits for more input than has arrived.
    while (in.peek() != std::istream::traits_type::eof()) {
        const char* const end = chunk.data() + in.readsome(chunk.data(), chunk.size());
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
    }
    return in.bad() ? ReadStatus::failed : ReadStatus::ok;
}
