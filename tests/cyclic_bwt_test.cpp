// The in-place transform, called directly, against hand-worked answers and a brute-force
// rotation sort on generated words.

#include "cyclic_bwt.h"
#include "support/case_name.h"
#include "support/reference_bwt.h"
#include "support/words.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string transformed(std::string word, RootSorter sorter = RootSorter::library)
{
    cyclic_bwt(word, sorter);
    return word;
}

const char* name(RootSorter sorter)
{
    return sorter == RootSorter::own ? "own sorter" : "library";
}

class WorkedOut : public testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedOut, MatchesHandWorkedAnswer)
{
    for (const RootSorter sorter : {RootSorter::library, RootSorter::own}) {
        EXPECT_EQ(transformed(GetParam().word, sorter), GetParam().transform) << name(sorter);
    }
}

INSTANTIATE_TEST_SUITE_P(CyclicBwt, WorkedOut, testing::ValuesIn(worked_examples()), CaseName());

// The least rotation and the length of its primitive root, found by trying every rotation and
// every period.
struct BruteLeast {
    std::string rotation;
    std::size_t period;
};

BruteLeast brute_least_rotation(const std::string& word)
{
    const std::size_t n = word.size();
    const auto rotated = [](const std::string& w, std::size_t i) {
        return w.substr(i) + w.substr(0, i);
    };
    std::string least = word;
    for (std::size_t i = 1; i < n; ++i) {
        least = std::min(least, rotated(word, i));
    }
    std::size_t period = 1;
    while (period < n && (n % period != 0 || rotated(least, period) != least)) {
        ++period;
    }
    return {least, period};
}

// Words of every shape the least-rotation scan treats differently.
std::vector<std::string> generated_words()
{
    std::mt19937 rng(20261222);
    std::vector<std::string> words;
    std::uniform_int_distribution<std::size_t> short_length(1, 64);
    std::uniform_int_distribution<std::size_t> long_length(65, 3000);
    for (unsigned alphabet : {1u, 2u, 3u, 4u, 26u, 256u}) {
        for (int k = 0; k < 300; ++k) {
            words.push_back(
                random_word(rng, short_length(rng), alphabet, alphabet == 256 ? 0 : 'a'));
        }
        for (int k = 0; k < 20; ++k) {
            words.push_back(
                random_word(rng, long_length(rng), alphabet, alphabet == 256 ? 0 : 'a'));
        }
    }
    for (int k = 0; k < 400; ++k) {
        const std::string root = random_word(rng, short_length(rng) % 12 + 1, 3, 'a');
        std::string word = repeated(root, short_length(rng) % 40 + 1);
        words.push_back(word);
        // Nearly periodic: the last copy differs in one byte.
        word.back() = static_cast<char>(word.back() + 1);
        words.push_back(word);
    }
    for (std::size_t length = 1; length <= 300; ++length) {
        words.push_back(fibonacci_word(length));
        words.push_back(std::string(length, '\xFF'));
    }
    for (std::size_t length : {987u, 1597u, 2584u, 2585u}) {
        words.push_back(fibonacci_word(length, '\x80', '\x7F'));
    }
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) {
        every_byte += static_cast<char>(byte);
    }
    words.push_back(every_byte);
    words.push_back(repeated(every_byte, 3));
    words.push_back(every_byte + every_byte.substr(1));
    return words;
}

TEST(CyclicBwt, MatchesRotationSortOnGeneratedWords)
{
    for (const RootSorter sorter : {RootSorter::library, RootSorter::own}) {
        for (const std::string& word : generated_words()) {
            ASSERT_EQ(transformed(word, sorter), reference_bwt(word))
                << name(sorter) << ", word " << printable(word);
        }
    }
}

TEST(LeastRotation, FindsLeastRotationAndPrimitiveRoot)
{
    for (const std::string& word : generated_words()) {
        if (word.size() > 400) {
            continue; // the brute force builds every rotation
        }
        const LeastRotation found = least_rotation(word);
        const BruteLeast expected = brute_least_rotation(word);
        ASSERT_LT(found.start, word.size()) << printable(word);
        EXPECT_EQ(word.substr(found.start) + word.substr(0, found.start), expected.rotation)
            << printable(word);
        ASSERT_EQ(found.period, expected.period) << printable(word);
    }
}

TEST(LeastRotation, EmptyWord)
{
    const LeastRotation found = least_rotation("");
    EXPECT_EQ(found.start, 0u);
    EXPECT_EQ(found.period, 0u);
}

} // namespace
