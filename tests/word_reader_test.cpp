// The word reader on in-memory streams: the white-space rule, the memory limit, stream errors,
// and that it never asks for input past the end of the word.

#include "support/case_name.h"
#include "support/words.h"
#include "word_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace {

struct Reading {
    const char* name;
    std::string input;
    std::string word;
    std::uint64_t memory_limit = 100;
};

void PrintTo(const Reading& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class Reads : public testing::TestWithParam<Reading> {};

TEST_P(Reads, FirstWord)
{
    std::istringstream in(GetParam().input);
    std::string word = "left over";
    EXPECT_EQ(read_word(in, word, GetParam().memory_limit), ReadStatus::ok)
        << printable(GetParam().input);
    EXPECT_EQ(word, GetParam().word) << printable(GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(
    WordReader, Reads,
    testing::Values(Reading{"empty", "", ""}, Reading{"white_only", " \t\n\v\f\r", ""},
                    Reading{"leading_white_skipped", " \t\n\v\f\rword", "word"},
                    Reading{"first_word_only", "  hello world", "hello"},
                    Reading{"space", "a b", "a"}, Reading{"tab", "a\tb", "a"},
                    Reading{"line_feed", "a\nb", "a"}, Reading{"vertical_tab", "a\vb", "a"},
                    Reading{"form_feed", "a\fb", "a"}, Reading{"carriage_return", "a\rb", "a"},
                    Reading{"bytes_that_are_not_white",
                            std::string("\x00\x1A\x1C\x1D\x1E\x1F\x7F\x85\xA0\xFF\x08\x0E", 12),
                            std::string("\x00\x1A\x1C\x1D\x1E\x1F\x7F\x85\xA0\xFF\x08\x0E", 12)},
                    Reading{"word_longer_than_a_read", std::string(200000, 'q') + " tail",
                            std::string(200000, 'q'), 200000}),
    CaseName());

// Long words are searched many bytes at a time: each white-space byte ends the word wherever it
// falls in such a stretch, and the bytes next to white space in value do not.
TEST(WordReader, EndsTheWordAtWhiteSpaceAnywhereInALongStretch)
{
    const std::string not_white("\x00\x08\x0E\x1F\x21\x7F\x80\x88\x89\x8D\xA0\xFF", 12);
    for (const char white : std::string(" \t\n\v\f\r")) {
        for (std::size_t length = 1; length <= 70; ++length) {
            std::string word;
            for (std::size_t i = 0; i < length; ++i) {
                word += not_white[(i + length) % not_white.size()];
            }
            std::istringstream in(word + white + not_white + not_white);
            std::string read;
            EXPECT_EQ(read_word(in, read, 1000), ReadStatus::ok);
            EXPECT_EQ(read, word) << "length " << length << ", white " << int{white};
        }
    }
}

// A stream that serves its text `piece` bytes per read, as a pipe does, and then blocks, as a
// terminal or pipe held open would; here "blocking" is recorded and ends the input.
class HeldOpen : public std::streambuf {
  public:
    explicit HeldOpen(std::string text, std::size_t piece = 1)
        : text_(std::move(text)), piece_(piece)
    {
    }
    bool asked_past_text = false;
    std::size_t served = 0; // bytes handed to the reader so far

  protected:
    int_type underflow() override
    {
        if (gptr() != egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (served == text_.size()) {
            asked_past_text = true;
            return traits_type::eof();
        }
        char* next = text_.data() + served;
        const std::size_t now = std::min(piece_, text_.size() - served);
        served += now;
        setg(next, next, next + now);
        return traits_type::to_int_type(*next);
    }

  private:
    std::string text_;
    std::size_t piece_;
};

TEST(WordReader, DoesNotWaitForInputAfterTheWord)
{
    HeldOpen terminal("  banana\n");
    std::istream in(&terminal);
    std::string word;
    EXPECT_EQ(read_word(in, word, 100), ReadStatus::ok);
    EXPECT_EQ(word, "banana");
    EXPECT_FALSE(terminal.asked_past_text);
}

// The memory limit: a word of up to `memory_limit` bytes is read whole, a longer one stops the
// reading with out_of_memory, and the word's buffer never grows past the limit. A regular file
// tells its size up front, and the reader reserves room from it; a pipe does not, and the word
// grows as it arrives.
struct Limit {
    const char* name;
    std::uint64_t memory_limit;
    std::size_t word_length;
    std::string after_word; // what follows the word in the input
    std::size_t piece;      // bytes per read from a pipe; 0 for a regular file
    ReadStatus status;
};

void PrintTo(const Limit& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class MemoryLimit : public testing::TestWithParam<Limit> {
  protected:
    // Reads the case's input through the kind of stream it names; returns how reading ended
    // and, for a pipe, how many bytes the reader took from it.
    ReadStatus read(std::string& word, std::size_t& taken) const
    {
        const std::string input = std::string(GetParam().word_length, 'w') + GetParam().after_word;
        taken = input.size();
        if (GetParam().piece == 0) {
            std::istringstream file(input);
            return read_word(file, word, GetParam().memory_limit);
        }
        HeldOpen pipe(input, GetParam().piece);
        std::istream in(&pipe);
        const ReadStatus status = read_word(in, word, GetParam().memory_limit);
        taken = pipe.served;
        return status;
    }
};

// Allocators may round a request up a little; anything near twice the limit is a fault.
constexpr std::size_t rounding = 64;
// The reader takes input in chunks of this many bytes.
constexpr std::size_t chunk = 65536;

TEST_P(MemoryLimit, WordFitsOrReadingStops)
{
    std::string word;
    std::size_t taken = 0;
    EXPECT_EQ(read(word, taken), GetParam().status);
    EXPECT_LE(word.capacity(), GetParam().memory_limit + rounding);
    if (GetParam().status == ReadStatus::ok) {
        EXPECT_EQ(word, std::string(GetParam().word_length, 'w'));
    } else {
        // Reading stopped once the word passed the limit, not at the end of the input.
        EXPECT_LE(taken, GetParam().memory_limit + chunk + GetParam().piece);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WordReader, MemoryLimit,
    testing::Values(
        Limit{"file_word_at_the_limit", 100000, 100000, "\n", 0, ReadStatus::ok},
        Limit{"file_word_at_the_limit_at_end_of_input", 100000, 100000, "", 0, ReadStatus::ok},
        Limit{"file_word_just_over_the_limit", 100000, 100001, "\n", 0, ReadStatus::out_of_memory},
        Limit{"file_longer_than_the_limit_word_shorter", 100000, 90000,
              std::string(" ").append(50000, 'x'), 0, ReadStatus::ok},
        Limit{"pipe_word_at_the_limit", 100000, 100000, "\n", 1000, ReadStatus::ok},
        Limit{"pipe_word_at_the_limit_at_end_of_input", 100000, 100000, "", 1000, ReadStatus::ok},
        Limit{"pipe_word_just_over_the_limit", 100000, 100001, "\n", 1000,
              ReadStatus::out_of_memory},
        Limit{"pipe_word_far_over_the_limit", 100000, 2000000, "\n", 1000,
              ReadStatus::out_of_memory},
        Limit{"pipe_word_in_large_reads_just_over", 300000, 300001, "\n", 100000,
              ReadStatus::out_of_memory},
        Limit{"pipe_word_in_large_reads_at_the_limit", 300000, 300000, "", 100000, ReadStatus::ok},
        Limit{"no_memory_no_word", 0, 0, "\n", 1, ReadStatus::ok},
        Limit{"no_memory_one_byte", 0, 1, "\n", 1, ReadStatus::out_of_memory}),
    CaseName());

// A stream whose reads fail after some bytes.
class Failing : public std::streambuf {
  protected:
    int_type underflow() override
    {
        if (!served_) {
            served_ = true;
            setg(text_, text_, text_ + 3);
            return 'a';
        }
        throw std::runtime_error("device error");
    }

  private:
    char text_[3] = {'a', 'b', 'c'};
    bool served_ = false;
};

TEST(WordReader, ReportsStreamErrors)
{
    Failing device;
    std::istream in(&device);
    std::string word;
    EXPECT_EQ(read_word(in, word, 100), ReadStatus::failed);
}

} // namespace
