// The word reader on in-memory streams: the white-space rule, the length limit, stream errors,
// and that it never asks for input past the end of the word.

#include "support/case_name.h"
#include "support/words.h"
#include "word_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace {

struct Reading {
    const char* name;
    std::string input;
    std::string word;
    std::size_t max_length = 100;
    ReadStatus status = ReadStatus::ok;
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
    EXPECT_EQ(read_word(in, word, GetParam().max_length), GetParam().status)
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
                    Reading{"at_the_limit", "abcd\n", "abcd", 4},
                    Reading{"at_the_limit_at_end_of_input", "abcd", "abcd", 4},
                    Reading{"past_the_limit", "abcde", "abcd", 4, ReadStatus::too_long},
                    Reading{"word_longer_than_a_read", std::string(200000, 'q') + " tail",
                            std::string(200000, 'q'), 200000}),
    CaseName());

// A stream that serves its text one byte per read and then blocks, as a terminal or pipe
// held open would; here "blocking" is recorded and ends the input.
class HeldOpen : public std::streambuf {
  public:
    explicit HeldOpen(std::string text) : text_(std::move(text)) {}
    bool asked_past_text = false;

  protected:
    int_type underflow() override
    {
        if (gptr() != egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (served_ == text_.size()) {
            asked_past_text = true;
            return traits_type::eof();
        }
        char* next = text_.data() + served_++;
        setg(next, next, next + 1);
        return traits_type::to_int_type(*next);
    }

  private:
    std::string text_;
    std::size_t served_ = 0;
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
