// The in-place transform, called directly, against hand-worked answers and a brute-force
// rotation sort on generated words.

#include "cyclic_bwt.h"
#include "support/case_name.h"
#include "support/reference_bwt.h"
#include "support/words.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string transformed(std::string word, RootSorter sorter = RootSorter::library)
{
    cyclic_bwt(word, {.sorter = sorter});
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

TEST(CyclicBwt, MatchesRotationSortOnGeneratedWords)
{
    for (const RootSorter sorter : {RootSorter::library, RootSorter::own}) {
        for (const std::string& word : words_of_every_shape()) {
            ASSERT_EQ(transformed(word, sorter), reference_bwt(word))
                << name(sorter) << ", word " << printable(word);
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
