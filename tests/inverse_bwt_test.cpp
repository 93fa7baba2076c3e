// The inverse transform, called directly: round trips through the transform on generated words,
// and which texts it accepts, against every word's transform for short texts and against the
// definition, followed cycle by cycle, for longer ones. Every case runs in each form of the rows,
// the wide ones forced on short texts, and on one thread and several; memory past the limit is
// refused before it is taken, and a stopped inverse gives its text back.

#include "cyclic_bwt.h"
#include "inverse_bwt.h"
#include "least_rotation.h"
#include "support/case_name.h"
#include "support/reference_bwt.h"
#include "support/words.h"
#include "support/worked_examples.h"
#include "thread_team.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A form of the rows, and the threads and the spacing of the walks' pieces: 0 for the
// programs' own.
struct InverseSetup {
    const char* name;
    InverseBwtRows rows;
    std::size_t row_bytes;
    unsigned threads;
    std::size_t piece_spacing;

    // The settings, with threads lent from one team for all cases: the cases make thousands of
    // calls on a few bytes each, and starting threads for every call would take most of their
    // time.
    InverseBwtSettings settings() const
    {
        static ThreadTeam team(4);
        InverseBwtSettings settings;
        settings.narrowest_rows = rows;
        settings.threads = threads;
        settings.piece_spacing = piece_spacing;
        settings.team = threads > 1 ? &team : nullptr;
        return settings;
    }
};

void PrintTo(const InverseSetup& setup, std::ostream* out)
{
    *out << setup.name;
}

// Each case runs with the rows in each form, on one thread with the programs' spacing and on
// several with pieces a few rows apart, so that short texts run many pieces on every thread.
class InverseBwt : public testing::TestWithParam<InverseSetup> {
  protected:
    // What inverse_bwt() makes of `text`: the word, or nothing when it rejects the text. A
    // rejected text must be left as it was.
    static std::optional<std::string> inverted(const std::string& text)
    {
        std::string word = text;
        if (!inverse_bwt(word, GetParam().settings())) {
            EXPECT_EQ(word, text) << "a rejected text was changed";
            return std::nullopt;
        }
        return word;
    }
};

INSTANTIATE_TEST_SUITE_P(
    Setups, InverseBwt,
    testing::Values(InverseSetup{"marked_32", InverseBwtRows::marked_32, 4, 1, 0},
                    InverseSetup{"full_32", InverseBwtRows::full_32, 4, 1, 0},
                    InverseSetup{"wide_64", InverseBwtRows::wide_64, 8, 1, 0},
                    InverseSetup{"marked_32_4_threads", InverseBwtRows::marked_32, 4, 4, 3},
                    InverseSetup{"full_32_3_threads", InverseBwtRows::full_32, 4, 3, 5},
                    InverseSetup{"wide_64_2_threads", InverseBwtRows::wide_64, 8, 2, 7}),
    CaseName());

std::string transformed(std::string word)
{
    cyclic_bwt(word);
    return word;
}

TEST_P(InverseBwt, WorkedExamplesGiveLeastRotation)
{
    for (const WorkedExample& example : worked_examples()) {
        EXPECT_EQ(inverted(example.transform), reference_least_rotation(example.word).rotation)
            << example.name;
    }
}

TEST_P(InverseBwt, RoundTripGivesLeastRotation)
{
    for (const std::string& word : words_of_every_shape()) {
        ASSERT_EQ(inverted(transformed(word)), reference_least_rotation(word).rotation)
            << "word " << printable(word);
    }
}

// Words long enough that the walks run in thousands of pieces, over thousands of chunks, the
// pieces 65 rows apart and, in the longest word, 193. The least rotation comes from the
// transform's own scan, which its tests hold to brute force.
TEST_P(InverseBwt, RoundTripOnLongWords)
{
    std::mt19937 rng(26);
    std::string nearly_square = repeated(random_word(rng, 1 << 19, 2, 'a'), 2);
    nearly_square.back() = 'c';
    const std::vector<std::pair<const char*, std::string>> words = {
        {"random bytes", random_word(rng, 1 << 20, 256)},
        {"four letters", random_word(rng, (1 << 20) + 12345, 4, 'a')},
        {"two letters", random_word(rng, (3 << 20) + 1, 2, 'a')},
        {"fibonacci", fibonacci_word(1 << 20)},
        {"1000th power", repeated(random_word(rng, 1000, 3, 'a'), 1000)},
        {"power of ab", repeated("ab", 1 << 19)},
        {"one byte", std::string(1 << 20, 'x')},
        {"nearly a square", nearly_square},
    };
    for (const auto& [name, word] : words) {
        const std::size_t start = least_rotation(word).start;
        ASSERT_EQ(inverted(transformed(word)), word.substr(start) + word.substr(0, start)) << name;
    }
}

// Every word of `length` letters, the first `letters` small letters.
std::vector<std::string> all_words(std::size_t length, unsigned letters)
{
    std::vector<std::string> words = {""};
    for (std::size_t i = 0; i < length; ++i) {
        std::vector<std::string> longer;
        for (const std::string& word : words) {
            for (unsigned letter = 0; letter < letters; ++letter) {
                longer.push_back(word + static_cast<char>('a' + letter));
            }
        }
        words = std::move(longer);
    }
    return words;
}

// Every text of 1 to 14 letters over two letters, 9 over three, 7 over four: accepted
// exactly when some word of its length has it as its transform, found by transforming every
// such word, and then turned into that word's least rotation. The test's own reading of the
// definition must agree, so that it can judge the longer texts below. On several threads, whose
// every call wakes its helpers a few times, texts of up to 12, 7 and 6 letters.
TEST_P(InverseBwt, AcceptsExactlyTheTransforms)
{
    struct Texts {
        unsigned letters;
        std::size_t longest;
    };
    const bool threaded = GetParam().threads > 1;
    const std::vector<Texts> tables = threaded
                                          ? std::vector{Texts{2, 12}, Texts{3, 7}, Texts{4, 6}}
                                          : std::vector{Texts{2, 14}, Texts{3, 9}, Texts{4, 7}};
    for (const Texts texts : tables) {
        for (std::size_t length = 1; length <= texts.longest; ++length) {
            const std::vector<std::string> words = all_words(length, texts.letters);
            // Rotations of one word share their transform and their least rotation.
            std::map<std::string, std::string> transforms;
            for (const std::string& word : words) {
                transforms.emplace(reference_bwt(word), reference_least_rotation(word).rotation);
            }
            for (const std::string& text : words) {
                const auto found = transforms.find(text);
                const std::optional<std::string> expected =
                    found == transforms.end() ? std::nullopt : std::optional(found->second);
                ASSERT_EQ(inverted(text), expected) << "text " << printable(text);
                ASSERT_EQ(reference_inverse_bwt(text), expected) << "text " << printable(text);
            }
        }
    }
}

// Longer texts against the definition, followed cycle by cycle: random texts, which are seldom
// transforms; transforms of random words and of powers, which always are; and those with two
// bytes swapped, which mostly are not.
TEST_P(InverseBwt, AcceptsExactlyTheTransformsOnSampledTexts)
{
    std::mt19937 rng(9);
    // Up to 600 bytes, so that the walks run in several pieces.
    std::uniform_int_distribution<std::size_t> root_length(1, 100);
    std::uniform_int_distribution<std::size_t> copies(1, 6);
    std::uniform_int_distribution<unsigned> letters(2, 4);
    for (int k = 0; k < 3000; ++k) {
        const unsigned alphabet = k % 50 == 0 ? 256 : letters(rng);
        const unsigned first = alphabet == 256 ? 0 : 'a';
        std::string text;
        if (k % 3 == 0) {
            text = random_word(rng, root_length(rng) * copies(rng) + 8, alphabet, first);
        } else {
            text = reference_bwt(
                repeated(random_word(rng, root_length(rng), alphabet, first), copies(rng)));
        }
        if (k % 3 == 2) {
            std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
            std::swap(text[at(rng)], text[at(rng)]);
        }
        ASSERT_EQ(inverted(text), reference_inverse_bwt(text)) << "text " << printable(text);
    }
}

// A limit below what the rows take is refused before anything is allocated or changed; one that
// leaves a MiB for the rest is enough.
TEST_P(InverseBwt, RefusesMemoryPastTheLimit)
{
    std::mt19937 rng(5);
    const std::string word = random_word(rng, 1 << 16, 4, 'a');
    const std::string text = transformed(word);
    const std::size_t rows = text.size() * GetParam().row_bytes;
    InverseBwtSettings settings = GetParam().settings();
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1000}, rows - 1}) {
        std::string refused = text;
        settings.memory_limit = limit;
        EXPECT_THROW(inverse_bwt(refused, settings), std::bad_alloc) << limit;
        EXPECT_EQ(refused, text) << "the text was changed with a limit of " << limit;
    }
    std::string accepted = text;
    settings.memory_limit = rows + (1 << 20);
    ASSERT_TRUE(inverse_bwt(accepted, settings));
    const std::size_t start = least_rotation(word).start;
    EXPECT_EQ(accepted, word.substr(start) + word.substr(0, start));
}

// A report that throws stops the inverse at its first call, at its first in the walks and at
// its last, and the text is given back as it was, whichever threads were walking.
TEST_P(InverseBwt, StoppedInverseGivesTheTextBack)
{
    struct Stop {};
    enum class At { first, walks, last };
    struct Stopper {
        At at;
        bool first_call = true;
    };
    std::mt19937 rng(12);
    const std::string text = transformed(random_word(rng, 20000, 3, 'a'));
    for (const At at : {At::first, At::walks, At::last}) {
        Stopper stopper{at};
        InverseBwtSettings settings = GetParam().settings();
        settings.report = {[](double share_done, void* context) {
                               auto& state = *static_cast<Stopper*>(context);
                               const bool first = std::exchange(state.first_call, false);
                               if ((state.at == At::first && first) ||
                                   (state.at == At::walks && share_done > 0 && share_done < 1) ||
                                   (state.at == At::last && share_done == 1)) {
                                   throw Stop{};
                               }
                           },
                           &stopper};
        std::string stopped = text;
        EXPECT_THROW(inverse_bwt(stopped, settings), Stop) << "at " << static_cast<int>(at);
        EXPECT_EQ(stopped, text) << "stopped at " << static_cast<int>(at);
    }
}

} // namespace
