// The in-place transform, called directly, against hand-worked answers and a brute-force
// rotation sort on generated words.

#include "cyclic_bwt.h"
#include "least_rotation.h"
#include "support/case_name.h"
#include "support/reference_bwt.h"
#include "support/words.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// The ways the long route runs: on one thread, and on several with small blocks of parallel
// work.
struct RouteSetup {
    const char* name;
    BwtSettings settings;
};

const RouteSetup every_route[] = {
    {"one thread", {.threads = 1}},
    {"3 threads", {.threads = 3, .block = 64}},
};

std::string transformed(std::string word, const BwtSettings& settings)
{
    cyclic_bwt(word, settings);
    return word;
}

class WorkedOut : public testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedOut, MatchesHandWorkedAnswer)
{
    for (const RouteSetup& route : every_route) {
        EXPECT_EQ(transformed(GetParam().word, route.settings), GetParam().transform) << route.name;
    }
}

INSTANTIATE_TEST_SUITE_P(CyclicBwt, WorkedOut, testing::ValuesIn(worked_examples()), CaseName());

// The transform, and the row that holds the word itself (the first of equal rows, where the word
// is a power), against the rotation sort, on each route: the table of rotations, roots of
// every shape in every rotation, powers, one thread and several with small blocks.
TEST(CyclicBwt, MatchesRotationSortOnGeneratedWords)
{
    for (const std::string& word : words_of_every_shape()) {
        const std::size_t expected_row = reference_row(word);
        const std::string expected = reference_bwt(word);
        for (const RouteSetup& route : every_route) {
            std::string text = word;
            std::size_t row = 0;
            cyclic_bwt(reinterpret_cast<unsigned char*>(text.data()), text.size(), route.settings,
                       &row);
            ASSERT_EQ(text, expected) << route.name << ", word " << printable(word);
            ASSERT_EQ(row, expected_row) << route.name << ", word " << printable(word);
        }
    }
}

// A sort that would pass the memory limit is refused before anything is allocated or moved;
// one that just fits runs. A power of a short root needs little.
TEST(CyclicBwt, RefusesASortThatWouldPassTheMemoryLimit)
{
    std::mt19937 rng(20261222);
    const std::string primitive = random_word(rng, 1000, 4, 'a');
    const std::string power = repeated(random_word(rng, 3, 2, 'a') + "c", 750);
    for (const RouteSetup& route : every_route) {
        for (const std::string& word : {primitive, power}) {
            const std::uint64_t root = least_rotation(word).period;
            BwtSettings settings = route.settings;
            const std::uint64_t needed = cyclic_bwt_memory(root, settings);
            std::string refused = word;
            settings.memory_limit = needed - 1;
            EXPECT_THROW(cyclic_bwt(refused, settings), std::bad_alloc)
                << route.name << ", root of " << root << " bytes";
            EXPECT_EQ(refused, word);
            std::string fitting = word;
            settings.memory_limit = needed;
            cyclic_bwt(fitting, settings);
            EXPECT_EQ(fitting, reference_bwt(word)) << route.name;
        }
    }
}

// The search runs in parts, one per thread, on words of every shape; on powers, whose equal
// rotations the parts cannot tell apart, it falls back to one pass over the whole word, and on
// powers with one byte changed, whose rotations agree on more bytes than a part holds. Words
// of runs of their least byte, some as long as a part or split by the word's end, try the rule
// that a least rotation starts with a longest run, and the search for the next start with one.
TEST(LeastRotation, FindsLeastRotationAndPrimitiveRoot)
{
    std::vector<std::string> words = words_of_every_shape();
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<std::size_t> root_length(1, 40);
    for (std::size_t copies = 2; copies <= 9; ++copies) {
        for (int k = 0; k < 30; ++k) {
            const std::string power = repeated(random_word(rng, root_length(rng), 2, 'a'), copies);
            const std::size_t shift = rng() % power.size();
            std::string word = power.substr(shift) + power.substr(0, shift);
            words.push_back(word);
            word[rng() % word.size()] ^= 3; // 'a' and 'b' to 'b' and 'a'
            words.push_back(word);
        }
    }
    std::uniform_int_distribution<std::size_t> run_length(1, 12);
    for (int k = 0; k < 200; ++k) {
        std::string word;
        while (word.size() < 300) {
            word += std::string(k % 10 == 0 ? 60 + rng() % 20 : run_length(rng), 'a');
            word += random_word(rng, 1 + rng() % 3, 3, 'a' + 1);
        }
        const std::size_t shift = rng() % word.size();
        words.push_back(word.substr(shift) + word.substr(0, shift));
    }
    // Two equal runs of the least byte, the second the lesser rotation, every distance apart: the
    // second run starts at every place of the 64 starts that one search step decides at once,
    // with runs on both sides of the longest such a step handles.
    for (const std::size_t run : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 66u, 67u}) {
        for (std::size_t gap = 0; gap < 140; ++gap) {
            const std::string least(run, 'a');
            words.push_back(least + 'd' + random_word(rng, gap, 3, 'b') + least + 'b' +
                            random_word(rng, 40, 3, 'b'));
        }
    }
    for (const std::string& word : words) {
        if (word.size() > 400) {
            continue; // the brute force builds every rotation
        }
        const ReferenceLeastRotation expected = reference_least_rotation(word);
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
            const LeastRotation found = least_rotation(word, threads);
            ASSERT_LT(found.start, word.size()) << printable(word) << ", " << threads;
            EXPECT_EQ(word.substr(found.start) + word.substr(0, found.start), expected.rotation)
                << printable(word) << ", " << threads << " threads";
            ASSERT_EQ(found.period, expected.period) << printable(word) << ", " << threads;
        }
    }
}

TEST(LeastRotation, EmptyWord)
{
    const LeastRotation found = least_rotation("");
    EXPECT_EQ(found.start, 0u);
    EXPECT_EQ(found.period, 0u);
}

} // namespace
