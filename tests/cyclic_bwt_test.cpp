// The in-place transform, called directly, against hand-worked answers and a brute-force
// rotation sort on generated words.

#include "cyclic_bwt.h"
#include "support/case_name.h"
#include "support/reference_bwt.h"
#include "support/words.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <string>

namespace {

// The ways the long route runs: the library's sort, and the project's on one thread and on
// several with small blocks of parallel work.
struct RouteSetup {
    const char* name;
    BwtSettings settings;
};

const RouteSetup every_route[] = {
    {"library", {.sorter = RootSorter::library}},
    {"own sorter", {.sorter = RootSorter::own, .threads = 1}},
    {"own sorter on 3 threads", {.sorter = RootSorter::own, .threads = 3, .block = 64}},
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

TEST(CyclicBwt, MatchesRotationSortOnGeneratedWords)
{
    for (const RouteSetup& route : every_route) {
        for (const std::string& word : words_of_every_shape()) {
            ASSERT_EQ(transformed(word, route.settings), reference_bwt(word))
                << route.name << ", word " << printable(word);
        }
    }
}

// A sort that would pass the usable memory is refused before anything is allocated or moved;
// one that just fits runs. A power of a short root needs little more than the word.
TEST(CyclicBwt, RefusesASortThatWouldPassTheUsableMemory)
{
    std::mt19937 rng(20261222);
    const std::string primitive = random_word(rng, 1000, 4, 'a');
    const std::string power = repeated(random_word(rng, 3, 2, 'a') + "c", 750);
    for (const RouteSetup& route : every_route) {
        for (const std::string& word : {primitive, power}) {
            const std::uint64_t root = least_rotation(word).period;
            const std::uint64_t needed = word.size() + cyclic_bwt_workspace_bytes(root);
            std::string refused = word;
            BwtSettings settings = route.settings;
            settings.usable_memory = needed - 1;
            EXPECT_THROW(cyclic_bwt(refused, settings), std::bad_alloc)
                << route.name << ", root of " << root << " bytes";
            EXPECT_EQ(refused, word);
            std::string fitting = word;
            settings.usable_memory = needed;
            cyclic_bwt(fitting, settings);
            EXPECT_EQ(fitting, reference_bwt(word)) << route.name;
        }
    }
}

TEST(LeastRotation, FindsLeastRotationAndPrimitiveRoot)
{
    for (const std::string& word : words_of_every_shape()) {
        if (word.size() > 400) {
            continue; // the brute force builds every rotation
        }
        const LeastRotation found = least_rotation(word);
        const ReferenceLeastRotation expected = reference_least_rotation(word);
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
