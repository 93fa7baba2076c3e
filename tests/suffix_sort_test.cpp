// The project's suffix sorter, called directly: its cyclic transform of the Lyndon roots of
// generated words of every shape against the suffix-sorting library's, against a brute-force
// rotation sort, and against hand-worked answers on the edge cases. The words of millions of
// bytes are in the suite SuffixSortLong, so that a run can leave them out.

#include "suffix_sort/compared_substrings.h"
#include "suffix_sort/keyed_substrings.h"
#include "suffix_sort/neighbours.h"
#include "suffix_sort/tabled_substrings.h"
#include "support/case_name.h"
#include "support/lyndon_transforms.h"
#include "support/reference_bwt.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Words up to this length are shown whole in a failure message, to be pasted back.
constexpr std::size_t longest_shown = 4096;

std::string shown(std::string_view word)
{
    if (word.size() <= longest_shown) {
        return printable(word);
    }
    return std::to_string(word.size()) + " bytes, starting " + printable(word.substr(0, 64));
}

// Passes when the sorter and the library give the same transform of the Lyndon root of `word`,
// and the same row for one of its rotations, about 0.618 of the way along, so that over the
// families it is of every type and in every place; every differential case goes through here.
testing::AssertionResult same_as_divbwt(std::string_view word, const SorterSetup& setup)
{
    const std::string root = lyndon_root(word);
    const std::size_t rotation = root.size() * 618 / 1000;
    std::string ours = root;
    const std::size_t row = sort_in_place(ours, setup, {}, nullptr, rotation);
    const std::string expected = divbwt_transform(root);
    if (ours == expected) {
        const std::size_t expected_row = divsufsort_row(root, rotation);
        if (row == expected_row) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << setup.name << ": the row of rotation " << rotation << " of the Lyndon root "
               << shown(root) << " is " << row << ", not " << expected_row;
    }
    const auto differs = std::mismatch(ours.begin(), ours.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(differs.first - ours.begin());
    return testing::AssertionFailure()
           << setup.name << ": the transform of the Lyndon root " << shown(root)
           << " differs from divbwt's at byte " << at << " of " << root.size() << ": "
           << shown(ours.substr(at, 16)) << " against " << shown(expected.substr(at, 16));
}

// A seeded generator per family, so that a failing word is made again by the same run.
std::mt19937 seeded(unsigned family)
{
    return std::mt19937(20261222 + family);
}

std::size_t between(std::mt19937& rng, std::size_t low, std::size_t high)
{
    return std::uniform_int_distribution<std::size_t>(low, high)(rng);
}

// A random first byte for an alphabet of `size` consecutive byte values, so that 0x00 and 0xFF
// come up as often as any other.
unsigned first_byte(std::mt19937& rng, unsigned size)
{
    return static_cast<unsigned>(between(rng, 0, 256 - size));
}

// `word` with `count` bytes at random places changed to random values.
std::string with_defects(std::mt19937& rng, std::string word, std::size_t count)
{
    for (std::size_t k = 0; k < count && !word.empty(); ++k) {
        word[between(rng, 0, word.size() - 1)] = static_cast<char>(between(rng, 0, 255));
    }
    return word;
}

// `root` repeated until the word is `length` bytes long; the last copy is cut short.
std::string periodic_word(std::string_view root, std::size_t length)
{
    std::string word = repeated(root, length / root.size() + 1);
    word.resize(length);
    return word;
}

// One byte `first`, then `count` copies of `run`: a b^k and its like.
std::string byte_then_run(char first, char run, std::size_t count)
{
    std::string word(count + 1, run);
    word.front() = first;
    return word;
}

// `count` copies of `run`, then one byte `last`: a^k b and its like.
std::string run_then_byte(char run, std::size_t count, char last)
{
    std::string word(count + 1, run);
    word.back() = last;
    return word;
}

std::string every_byte_value()
{
    std::string word;
    for (int byte = 0; byte < 256; ++byte) {
        word += static_cast<char>(byte);
    }
    return word;
}

// Runs of one byte each, of 1 to `longest_run` bytes, from `alphabet_size` values at `first`.
std::string runs(std::mt19937& rng, std::size_t length, unsigned alphabet_size, unsigned first,
                 std::size_t longest_run)
{
    std::string word;
    while (word.size() < length) {
        const auto byte = static_cast<char>(first + between(rng, 0, alphabet_size - 1));
        word.append(std::min(between(rng, 1, longest_run), length - word.size()), byte);
    }
    return word;
}

std::vector<std::string> random_alphabets()
{
    std::mt19937 rng = seeded(1);
    std::vector<std::string> words;
    for (unsigned size : {1u, 2u, 3u, 4u, 5u, 8u, 16u, 26u, 95u, 128u, 255u, 256u}) {
        for (int k = 0; k < 150; ++k) {
            words.push_back(random_word(rng, between(rng, 1, 64), size, first_byte(rng, size)));
        }
        for (int k = 0; k < 20; ++k) {
            words.push_back(random_word(rng, between(rng, 65, 4096), size, first_byte(rng, size)));
        }
        for (int k = 0; k < 2; ++k) {
            words.push_back(
                random_word(rng, between(rng, 10000, 100000), size, first_byte(rng, size)));
        }
    }
    return words;
}

// Words over `size` distinct byte values anywhere in 0..255, the ends included now and then:
// words of few distinct bytes are sorted from codes of their own, whatever the bytes' values.
std::vector<std::string> scattered_alphabets()
{
    std::mt19937 rng = seeded(5);
    std::vector<std::string> words;
    for (unsigned size : {2u, 3u, 4u, 5u, 16u, 17u}) {
        for (int k = 0; k < 40; ++k) {
            std::vector<unsigned> bytes(256);
            std::iota(bytes.begin(), bytes.end(), 0u);
            std::shuffle(bytes.begin(), bytes.end(), rng);
            if (k % 4 == 0) {
                bytes[0] = 0;
                bytes[1] = 255;
            }
            std::string word = random_word(rng, between(rng, 2, k < 30 ? 300 : 50000), size, 0);
            for (char& c : word) {
                c = static_cast<char>(bytes[static_cast<unsigned char>(c)]);
            }
            words.push_back(word);
        }
    }
    return words;
}

std::vector<std::string> runs_of_one_byte()
{
    std::mt19937 rng = seeded(2);
    std::vector<std::string> words;
    for (std::size_t longest_run : {4u, 100u, 5000u}) {
        for (int k = 0; k < 60; ++k) {
            const auto size = static_cast<unsigned>(between(rng, 2, 4));
            words.push_back(
                runs(rng, between(rng, 2, 20000), size, first_byte(rng, size), longest_run));
        }
    }
    // One byte against a run of another, on either side and either way round.
    for (std::size_t k : {1u, 2u, 3u, 7u, 100u, 4999u, 20000u}) {
        words.push_back(byte_then_run('a', 'b', k));
        words.push_back(run_then_byte('a', k, 'b'));
        words.push_back(byte_then_run('\x00', '\xFF', k));
        words.push_back(run_then_byte('\x00', k, '\xFF'));
        words.push_back(run_then_byte('a', k, 'b') + run_then_byte('a', k / 2, 'b'));
    }
    return words;
}

std::vector<std::string> periodic_words()
{
    std::mt19937 rng = seeded(3);
    std::vector<std::string> words;
    for (int k = 0; k < 300; ++k) {
        const auto size = static_cast<unsigned>(between(rng, 2, 4));
        const std::string root = k % 10 == 0 ? random_word(rng, between(rng, 1, 300), 256)
                                             : random_word(rng, between(rng, 1, 40), size, 'a');
        const std::size_t length = between(rng, root.size(), k % 30 == 0 ? 20000 : 4000);
        // Exact powers reduce to their root; cut ones are primitive, with long common prefixes.
        words.push_back(k % 3 == 0 ? repeated(root, length / root.size())
                                   : periodic_word(root, length));
    }
    return words;
}

std::vector<std::string> nearly_periodic_words()
{
    std::mt19937 rng = seeded(4);
    std::vector<std::string> words;
    for (int k = 0; k < 300; ++k) {
        const std::string root =
            random_word(rng, between(rng, 1, 60), 2 + static_cast<unsigned>(k) % 3, 'a');
        const std::size_t copies = between(rng, 2, k % 30 == 0 ? 5000 / root.size() + 2 : 100);
        words.push_back(with_defects(rng, repeated(root, copies), between(rng, 1, 3)));
    }
    return words;
}

std::vector<std::string> fibonacci_words()
{
    std::vector<std::string> words;
    for (std::size_t length = 1; length <= 200; ++length) {
        words.push_back(fibonacci_word(length));
        words.push_back(fibonacci_word(length, 'b', 'a'));
    }
    for (std::size_t previous = 144, length = 233; length <= 10946;) {
        for (std::size_t cut : {length - 1, length, length + 1}) {
            words.push_back(fibonacci_word(cut));
            words.push_back(fibonacci_word(cut, '\xFF', '\x00'));
        }
        length = std::exchange(previous, length) + length;
    }
    return words;
}

std::vector<std::string> thue_morse_words()
{
    std::vector<std::string> words;
    for (std::size_t length = 1; length <= 200; ++length) {
        words.push_back(thue_morse_word(length));
        words.push_back(thue_morse_word(length, 'b', 'a'));
    }
    for (std::size_t length = 256; length <= 16384; length *= 2) {
        for (std::size_t cut : {length - 1, length, length + 1, length + length / 2}) {
            words.push_back(thue_morse_word(cut));
            words.push_back(thue_morse_word(cut, '\x00', '\xFF'));
        }
    }
    return words;
}

std::vector<std::string> every_byte_value_words()
{
    std::mt19937 rng = seeded(5);
    std::vector<std::string> words;
    std::string order = every_byte_value();
    words.push_back(order);
    words.push_back(std::string(order.rbegin(), order.rend()));
    for (int k = 0; k < 20; ++k) {
        std::shuffle(order.begin(), order.end(), rng);
        words.push_back(order);
        words.push_back(with_defects(rng, repeated(order, between(rng, 2, 4)), 1));
        words.push_back(runs(rng, between(rng, 256, 50000), 256, 0, between(rng, 1, 50)));
    }
    for (int k = 0; k < 20; ++k) {
        words.push_back(random_word(rng, between(rng, 256, 65536), 256));
    }
    return words;
}

std::vector<std::string> words_with_repeats()
{
    std::mt19937 rng = seeded(6);
    std::vector<std::string> words;
    for (std::size_t longest_stretch : {16u, 200u, 2000u}) {
        for (int k = 0; k < 40; ++k) {
            words.push_back(
                word_with_repeats(rng, between(rng, 100, 64000), 4, 'a', longest_stretch));
        }
        for (unsigned size : {2u, 256u}) {
            words.push_back(word_with_repeats(rng, between(rng, 100, 64000), size,
                                              first_byte(rng, size), longest_stretch));
        }
    }
    return words;
}

// Words shaped like genomes, source code and prose, 2^16 bytes long so that packed codes are
// sorted by their keys: near-identical copies of a random root over 5 to 20 letters (4-bit
// codes whose keys hold 7 symbols, and beyond 16 letters, bytes); four letters with rare others
// among them, as IUPAC codes; and text over 64 letters that repeats long stretches.
std::vector<std::string> genome_like_words()
{
    std::mt19937 rng = seeded(11);
    std::vector<std::string> words;
    for (const unsigned letters : {5u, 11u, 16u, 20u}) {
        for (const std::size_t copies : {2u, 8u, 64u}) {
            const std::string root = random_word(rng, (1u << 16) / copies, letters, 'A');
            words.push_back(near_copies(rng, root, copies, 3, letters, 'A'));
        }
    }
    const std::string bases = near_copies(rng, random_word(rng, 1u << 12, 4, 'A'), 16, 5, 4, 'A');
    words.push_back(with_rare_letters(rng, bases, "EFGHIJK", 500));
    words.push_back(with_rare_letters(rng, bases, "EFGHIJKLMNOPQRSTUVWXYZ", 50));
    for (const std::size_t longest_stretch : {200u, 5000u}) {
        words.push_back(word_with_repeats(rng, 1u << 16, 64, '!', longest_stretch));
    }
    return words;
}

// The same shapes at 2^22 bytes.
std::vector<std::string> long_genome_like_words()
{
    std::mt19937 rng = seeded(12);
    const std::string root = random_word(rng, 1u << 19, 4, 'A');
    return {with_rare_letters(rng, near_copies(rng, root, 8, 100, 4, 'A'), "EFGHIJK", 1000),
            near_copies(rng, random_word(rng, 1u << 18, 12, 'A'), 16, 50, 12, 'A'),
            word_with_repeats(rng, 1u << 22, 64, '!', 5000)};
}

// Words of millions of bytes, one per shape.
std::vector<std::string> long_dna_with_repeats()
{
    std::mt19937 rng = seeded(7);
    return {word_with_repeats(rng, 4 << 20, 4, 'a', 10000)};
}

std::vector<std::string> long_random_bytes()
{
    std::mt19937 rng = seeded(8);
    return {random_word(rng, 4 << 20, 256), random_word(rng, 3 << 20, 2, 'a')};
}

std::vector<std::string> long_fibonacci_word()
{
    return {fibonacci_word(3524578)};
}

std::vector<std::string> long_thue_morse_word()
{
    return {thue_morse_word(2 << 20)};
}

std::vector<std::string> long_runs()
{
    std::mt19937 rng = seeded(9);
    return {run_then_byte('a', 2 << 20, 'b'), byte_then_run('a', 'b', 2 << 20),
            runs(rng, 2 << 20, 256, 0, 1000)};
}

std::vector<std::string> long_nearly_periodic_word()
{
    std::mt19937 rng = seeded(10);
    return {with_defects(rng, periodic_word(random_word(rng, 1000, 256), 3 << 20), 1)};
}

struct WordFamily {
    const char* name;
    std::vector<std::string> (*words)();
};

void PrintTo(const WordFamily& family, std::ostream* out)
{
    *out << family.name;
}

// Each family of words, in each of the sorter's setups.
class SameAsDivbwt : public testing::TestWithParam<std::tuple<WordFamily, SorterSetup>> {};

std::string family_and_setup(const testing::TestParamInfo<SameAsDivbwt::ParamType>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

TEST_P(SameAsDivbwt, OnEveryWord)
{
    const auto& [family, setup] = GetParam();
    const std::vector<std::string> words = family.words();
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_TRUE(same_as_divbwt(words[i], setup)) << family.name << " word " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SuffixSort, SameAsDivbwt,
    testing::Combine(testing::Values(WordFamily{"random_alphabets", random_alphabets},
                                     WordFamily{"scattered_alphabets", scattered_alphabets},
                                     WordFamily{"runs_of_one_byte", runs_of_one_byte},
                                     WordFamily{"periodic", periodic_words},
                                     WordFamily{"nearly_periodic", nearly_periodic_words},
                                     WordFamily{"fibonacci", fibonacci_words},
                                     WordFamily{"thue_morse", thue_morse_words},
                                     WordFamily{"every_byte_value", every_byte_value_words},
                                     WordFamily{"with_repeats", words_with_repeats},
                                     WordFamily{"genome_like", genome_like_words}),
                     testing::ValuesIn(every_sorter_setup)),
    family_and_setup);

INSTANTIATE_TEST_SUITE_P(
    SuffixSortLong, SameAsDivbwt,
    testing::Combine(testing::Values(WordFamily{"dna_with_repeats", long_dna_with_repeats},
                                     WordFamily{"random_bytes", long_random_bytes},
                                     WordFamily{"fibonacci", long_fibonacci_word},
                                     WordFamily{"thue_morse", long_thue_morse_word},
                                     WordFamily{"runs", long_runs},
                                     WordFamily{"nearly_periodic", long_nearly_periodic_word},
                                     WordFamily{"genome_like", long_genome_like_words}),
                     testing::ValuesIn(every_sorter_setup)),
    family_and_setup);

// Words of a few kilobytes, of the shapes above, for the brute-force rotation sort.
std::vector<std::string> few_kilobyte_words()
{
    std::mt19937 rng = seeded(11);
    std::vector<std::string> words;
    for (int k = 0; k < 10; ++k) {
        for (unsigned size : {1u, 2u, 4u, 256u}) {
            words.push_back(
                random_word(rng, between(rng, 1000, 4096), size, first_byte(rng, size)));
        }
        const std::string root = random_word(rng, between(rng, 1, 30), 3, 'a');
        words.push_back(periodic_word(root, between(rng, 1000, 4096)));
        words.push_back(with_defects(rng, periodic_word(root, between(rng, 1000, 4096)), 1));
        words.push_back(runs(rng, between(rng, 1000, 4096), 3, first_byte(rng, 3), 300));
        words.push_back(word_with_repeats(rng, between(rng, 1000, 4096), 4, 'a', 300));
    }
    words.push_back(fibonacci_word(2584));
    words.push_back(fibonacci_word(4181, '\x00', '\xFF'));
    words.push_back(thue_morse_word(4096));
    words.push_back(thue_morse_word(3000, '\xFF', '\x00'));
    words.push_back(run_then_byte('a', 4000, 'b'));
    words.push_back(byte_then_run('a', 'b', 4000));
    return words;
}

TEST(SuffixSort, SameAsRotationSortOnWordsOfAFewKilobytes)
{
    for (const std::string& word : few_kilobyte_words()) {
        const std::string root = lyndon_root(word);
        const std::string expected = reference_bwt(root);
        for (const SorterSetup& setup : every_sorter_setup) {
            ASSERT_EQ(sorter_transform(root, setup), expected)
                << setup.name << ", Lyndon root " << shown(root);
        }
    }
}

// The row the sort returns is the one that holds the rotation asked for, for every rotation of
// short words (each type of position, and n - 1, which no entry in SA induces) and for a few of
// each word of a few kilobytes, against the rotation sort.
TEST(SuffixSort, ReturnsTheRowOfTheRotationAskedFor)
{
    std::mt19937 rng = seeded(13);
    std::vector<std::string> short_words;
    for (unsigned size : {2u, 3u, 256u}) {
        for (int k = 0; k < 30; ++k) {
            short_words.push_back(
                random_word(rng, between(rng, 2, 40), size, first_byte(rng, size)));
        }
    }
    short_words.push_back(fibonacci_word(89));
    for (const std::string& word : short_words) {
        const std::string root = lyndon_root(word);
        const std::vector<std::size_t> order = reference_rotation_order(root);
        for (std::size_t row = 0; row < order.size(); ++row) {
            for (const SorterSetup& setup : every_sorter_setup) {
                std::string sorted = root;
                ASSERT_EQ(sort_in_place(sorted, setup, {}, nullptr, order[row]), row)
                    << setup.name << ", rotation " << order[row] << " of " << shown(root);
            }
        }
    }
    for (const std::string& word : few_kilobyte_words()) {
        const std::string root = lyndon_root(word);
        const std::vector<std::size_t> order = reference_rotation_order(root);
        std::vector<std::size_t> row_of(order.size());
        for (std::size_t row = 0; row < order.size(); ++row) {
            row_of[order[row]] = row;
        }
        const std::size_t n = root.size();
        for (const std::size_t rotation : {std::size_t{1}, n / 2, n - 1, between(rng, 0, n - 1)}) {
            for (const SorterSetup& setup : every_sorter_setup) {
                std::string sorted = root;
                ASSERT_EQ(sort_in_place(sorted, setup, {}, nullptr, rotation % n),
                          row_of[rotation % n])
                    << setup.name << ", rotation " << rotation << " of " << shown(root);
            }
        }
    }
}

// Keeps each share the sort reports, in order, in the vector of doubles it is given.
void record_share(double share, void* shares)
{
    static_cast<std::vector<double>*>(shares)->push_back(share);
}

// The progress reports run from 0 to 1 without going back, in every form, on words that recurse
// deeply and on words that do not recurse at all.
TEST(SuffixSort, ReportsProgressFromStartToEnd)
{
    std::mt19937 rng = seeded(12);
    for (const std::string& word :
         {fibonacci_word(20000), random_word(rng, 20000, 256), thue_morse_word(20000)}) {
        const std::string root = lyndon_root(word);
        for (const SorterSetup& setup : every_sorter_setup) {
            std::vector<double> shares;
            sorter_transform(root, setup, {record_share, &shares});
            ASSERT_GE(shares.size(), 3u) << setup.name;
            EXPECT_EQ(shares.front(), 0.0) << setup.name;
            EXPECT_EQ(shares.back(), 1.0) << setup.name;
            EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << setup.name;
        }
    }
}

// A report that stops the sort by throwing, at any of its reports, the last included, leaves
// the word as it was, packed words (4, 2 and 1 bits) and bytes alike, in every form.
TEST(SuffixSort, StoppedSortGivesTheWordBack)
{
    struct StopAt {
        std::size_t calls_left;
    };
    const auto stop_when_due = [](double, void* context) {
        auto& stop = *static_cast<StopAt*>(context);
        if (stop.calls_left-- == 0) {
            throw StopAt{};
        }
    };
    std::mt19937 rng = seeded(13);
    for (const std::string& word : {random_word(rng, 5000, 16), random_word(rng, 5000, 4),
                                    fibonacci_word(5000), random_word(rng, 5000, 256)}) {
        const std::string root = lyndon_root(word);
        for (const SorterSetup& setup : every_sorter_setup) {
            std::vector<double> shares;
            sorter_transform(root, setup, {record_share, &shares});
            for (std::size_t stop_at : {std::size_t{0}, shares.size() / 2, shares.size() - 1}) {
                std::string stopped = root;
                StopAt stop{stop_at};
                EXPECT_THROW(sort_in_place(stopped, setup, {stop_when_due, &stop}), StopAt);
                ASSERT_EQ(stopped, root) << setup.name << ", stopped at report " << stop_at;
            }
        }
    }
}

// The masks of 64 neighbours built with vector compares (and, for packed codes, after
// unpacking) are those built one symbol at a time, at every offset into the word and its bytes.
template <class Text> void expect_same_masks(Text text, std::size_t positions, const char* form)
{
    using suffix_sort::detail::compare_64_neighbours;
    using suffix_sort::detail::compare_neighbours;
    for (std::size_t lo = 0; lo + 64 < positions; ++lo) {
        const auto fast = compare_64_neighbours(text, lo);
        const auto plain = compare_neighbours(text, lo, 64);
        ASSERT_EQ(fast.below, plain.below) << form << " at " << lo;
        ASSERT_EQ(fast.equal, plain.equal) << form << " at " << lo;
    }
}

template <unsigned bits> void expect_same_packed_masks(std::mt19937& rng)
{
    const std::string word = random_word(rng, 256, 1u << bits);
    std::vector<unsigned char> code(256);
    std::iota(code.begin(), code.end(), 0);
    std::vector<unsigned char> packed(word.size());
    suffix_sort::detail::pack_symbols<bits>(reinterpret_cast<const unsigned char*>(word.data()),
                                            std::size_t{0}, word.size(), code.data(),
                                            packed.data());
    expect_same_masks(suffix_sort::detail::PackedText<bits>{packed.data()}, word.size(), "packed");
}

TEST(SuffixSort, NeighbourMasksOfEveryFormAgree)
{
    std::mt19937 rng = seeded(13);
    for (const unsigned alphabet : {2u, 256u}) {
        const std::string word = random_word(rng, 256, alphabet);
        expect_same_masks(reinterpret_cast<const unsigned char*>(word.data()), word.size(),
                          "bytes");
    }
    expect_same_packed_masks<1>(rng);
    expect_same_packed_masks<2>(rng);
    expect_same_packed_masks<4>(rng);
    for (const std::uint32_t largest : {std::uint32_t{2}, std::uint32_t{0x7FFFFFFF}}) {
        std::uniform_int_distribution<std::uint32_t> name(0, largest);
        std::vector<std::uint32_t> names(256);
        std::generate(names.begin(), names.end(), [&] { return name(rng); });
        expect_same_masks(static_cast<const std::uint32_t*>(names.data()), names.size(), "names");
    }
    for (const std::uint32_t largest : {std::uint32_t{2}, std::uint32_t{0xFFFF}}) {
        std::uniform_int_distribution<std::uint32_t> name(0, largest);
        std::vector<std::uint16_t> names(256);
        std::generate(names.begin(), names.end(),
                      [&] { return static_cast<std::uint16_t>(name(rng)); });
        expect_same_masks(static_cast<const std::uint16_t*>(names.data()), names.size(),
                          "16-bit names");
    }
}

// The sort by bytes against a stable comparison sort, on keys of 1 to 63 bits, some with a byte
// that every key shares below or between bytes that differ, so that passes are skipped.
TEST(SuffixSort, SortByBytesIsStable)
{
    std::mt19937_64 rng(15);
    struct Entry {
        std::uint64_t key;
        std::size_t order;
    };
    const auto key = [](const Entry& entry) { return entry.key; };
    for (const unsigned key_bits : {1u, 17u, 40u, 63u}) {
        for (const std::uint64_t shared :
             {std::uint64_t{0}, std::uint64_t{0xFF}, std::uint64_t{0xFF00FF}}) {
            for (const std::size_t count : {std::size_t{1}, std::size_t{300}, std::size_t{5000}}) {
                const std::uint64_t below = (std::uint64_t{1} << key_bits) - 1;
                std::vector<Entry> entries(count);
                for (std::size_t i = 0; i < count; ++i) {
                    // Two bits a byte, so that many keys are equal and their order shows.
                    const std::uint64_t bits = rng() & 0x0303030303030303;
                    entries[i] = {(bits & ~shared & below) | (shared & below & 0x5A5A5A), i};
                }
                std::vector<Entry> expected = entries;
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const Entry& a, const Entry& b) { return a.key < b.key; });
                std::vector<Entry> scratch(count);
                const Entry* const sorted = suffix_sort::detail::sort_by_bytes(
                    entries.data(), scratch.data(), count, key_bits, key);
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(sorted[i].key, expected[i].key)
                        << key_bits << " bits, " << count << " at " << i;
                    ASSERT_EQ(sorted[i].order, expected[i].order)
                        << key_bits << " bits, " << count << " at " << i;
                }
            }
        }
    }
}

// The LMS substrings of a Lyndon word of names below `alphabet`, sorted and named by an
// induction: SA as the naming leaves it, the number of LMS positions and of names.
struct InducedNames {
    std::vector<std::uint32_t> sa;
    std::uint32_t m;
    std::uint32_t names;
};

template <class Symbol>
InducedNames induced_names(const std::vector<Symbol>& word, std::uint32_t alphabet)
{
    using suffix_sort::detail::Buckets;
    using suffix_sort::detail::TopBitFlags;
    const auto n = static_cast<std::uint32_t>(word.size());
    const Symbol* const text = word.data();
    std::vector<std::uint32_t> counts(alphabet);
    std::vector<std::uint32_t> work(alphabet);
    std::vector<std::uint32_t> induced(n);
    Buckets<const Symbol*, std::uint32_t> buckets{text, n, alphabet, counts.data(), work.data()};
    buckets.recount();
    const std::uint32_t m = suffix_sort::detail::sort_lms_substrings(
        text, n, TopBitFlags<std::uint32_t>{induced.data()}, buckets, buckets.parallel);
    const std::uint32_t names = suffix_sort::detail::name_lms_substrings(
        text, n, TopBitFlags<std::uint32_t>{induced.data()}, m, buckets.parallel);
    return {std::move(induced), m, names};
}

// Whether SA as two namings leave it holds the same names in its name slots, from m on.
bool same_name_slots(const std::vector<std::uint32_t>& sa, const std::vector<std::uint32_t>& other,
                     std::uint32_t m)
{
    const auto end = suffix_sort::detail::name_slots_end(static_cast<std::uint32_t>(sa.size()), m);
    return std::equal(sa.begin() + m, sa.begin() + end, other.begin() + m);
}

// Sorts and names the LMS substrings of a Lyndon word of names by comparison and by an
// induction, and expects the same names at the same positions.
void expect_same_names_as_induction(const std::vector<std::uint32_t>& word, std::uint32_t alphabet)
{
    using suffix_sort::detail::TopBitFlags;
    const auto n = static_cast<std::uint32_t>(word.size());
    const std::uint32_t* const text = word.data();
    std::vector<std::uint32_t> work(alphabet);
    const auto [induced, m, names] = induced_names(word, alphabet);

    // With no free memory, so that the keys are read from the text; with room for the keys
    // beside the positions; and with room for the runs' two tables too (the longest run's
    // entries of 16 bytes each). The runs buffered, and with no bytes for buffers, so that each
    // run is sorted in place.
    const std::size_t tables = 2 * suffix_sort::detail::longest_buffered_run * 4;
    for (const std::size_t free_length : {std::size_t{0}, 2 * std::size_t{m}, 2 * m + tables}) {
        for (const std::uint64_t buffer_bytes :
             {suffix_sort::pass_buffer_bytes(n), std::uint64_t{0}}) {
            std::vector<std::uint32_t> compared(n);
            std::vector<std::uint32_t> free(free_length);
            const auto [compared_m, compared_names] =
                suffix_sort::detail::sort_and_name_lms_substrings_by_comparison(
                    text, n, TopBitFlags<std::uint32_t>{compared.data()}, alphabet, work.data(),
                    free.data(), static_cast<std::uint32_t>(free.size()), buffer_bytes);
            ASSERT_EQ(compared_m, m);
            EXPECT_EQ(compared_names, names)
                << "free " << free_length << ", buffers " << buffer_bytes;
            EXPECT_TRUE(same_name_slots(compared, induced, m))
                << "free " << free_length << ", buffers " << buffer_bytes;
        }
    }
}

// Words of names over alphabets large enough to be compared: random ones, most of whose symbols
// come from the first few so that substrings share their first symbols and run on past one
// another, and one whose symbol 1 starts more LMS substrings than a run is sorted through a
// buffer.
TEST(SuffixSort, LmsSubstringsComparedAsInducedAreNamed)
{
    std::mt19937 rng = seeded(14);
    for (const std::uint32_t alphabet : {2000u, 40000u}) {
        for (const std::uint32_t common : {3u, 10u, alphabet - 1}) {
            std::uniform_int_distribution<std::uint32_t> name(1, alphabet - 1);
            std::uniform_int_distribution<std::uint32_t> common_name(1, common);
            std::bernoulli_distribution rare(0.1);
            std::vector<std::uint32_t> word(16 * std::size_t{alphabet});
            std::generate(word.begin() + 1, word.end(),
                          [&] { return rare(rng) ? name(rng) : common_name(rng); });
            word[0] = 0;
            expect_same_names_as_induction(word, alphabet);
        }
    }
    const auto runs = static_cast<std::uint32_t>(suffix_sort::detail::longest_buffered_run + 5000);
    const std::uint32_t alphabet = 2 * runs / 16 + 3;
    std::uniform_int_distribution<std::uint32_t> name(2, alphabet - 1);
    std::vector<std::uint32_t> word{0};
    for (std::uint32_t k = 0; k < runs; ++k) {
        word.push_back(1);
        word.push_back(name(rng));
    }
    expect_same_names_as_induction(word, alphabet);
}

// `length` symbols below `symbols`, at random but for runs of 30 to 50 zeros starting at one
// place in `run_gap`: LMS substrings longer than a key, of which those that start on a run tie
// on their keys.
std::string random_with_zero_runs(std::mt19937& rng, std::size_t length, unsigned symbols,
                                  std::size_t run_gap)
{
    std::string word = random_word(rng, length, symbols);
    for (std::size_t at = 0; at + 50 < length; at += between(rng, 1, 2 * run_gap)) {
        std::fill_n(word.begin() + static_cast<std::ptrdiff_t>(at), between(rng, 30, 50), '\0');
    }
    return word;
}

// Sorts and names the LMS substrings of the Lyndon root of `word`, of symbols below 2^bits,
// packed, by their keys on the threads `parallel` gives, through buffers of at most
// `largest_buffered` entries, and by an induction; expects the same names at the same positions
// where the keys sorted them, and returns whether they did.
template <unsigned bits>
bool same_names_by_keys(const std::string& word, const suffix_sort::detail::Parallel& parallel,
                        std::size_t largest_buffered)
{
    using suffix_sort::detail::Buckets;
    using suffix_sort::detail::PackedText;
    using suffix_sort::detail::TopBitFlags;
    const std::string root = lyndon_root(word);
    const auto n = static_cast<std::uint32_t>(root.size());
    std::vector<unsigned char> code(256);
    std::iota(code.begin(), code.end(), 0);
    std::vector<unsigned char> packed(root.size());
    suffix_sort::detail::pack_symbols<bits>(reinterpret_cast<const unsigned char*>(root.data()),
                                            std::uint32_t{0}, n, code.data(), packed.data());
    const PackedText<bits> text{packed.data()};

    constexpr std::uint32_t alphabet = 1u << bits;
    std::vector<std::uint32_t> work(alphabet);
    std::vector<std::uint32_t> induced(n);
    Buckets<PackedText<bits>, std::uint32_t> buckets{text, n, alphabet, nullptr, work.data()};
    const std::uint32_t m = suffix_sort::detail::sort_lms_substrings(
        text, n, TopBitFlags<std::uint32_t>{induced.data()}, buckets, buckets.parallel);
    const std::uint32_t names = suffix_sort::detail::name_lms_substrings(
        text, n, TopBitFlags<std::uint32_t>{induced.data()}, m, buckets.parallel);

    std::vector<std::uint32_t> keyed(n);
    const auto sorted = suffix_sort::detail::sort_and_name_lms_substrings_by_keys(
        text, n, TopBitFlags<std::uint32_t>{keyed.data()}, parallel, largest_buffered);
    if (!sorted) {
        return false;
    }
    const auto setup = [&] {
        return std::to_string(bits) + " bits, " + std::to_string(parallel.threads) +
               " threads, buffer " + std::to_string(largest_buffered);
    };
    EXPECT_EQ(sorted->first, m) << setup();
    EXPECT_EQ(sorted->second, names) << setup();
    EXPECT_TRUE(same_name_slots(keyed, induced, m)) << setup() << ": " << shown(root);
    return true;
}

// Words of packed symbols, on one thread and on three with blocks of 64 slots, through a buffer
// as large as the sort's and through one so small that buckets are split in place down to
// stretches of one key: random words, whose substrings the keys hold whole; powers of a Lyndon
// word ended by the largest symbol, where the substring of position 0, which the sort does not
// key, recurs (over 4 bits the keys of 7 symbols leave too many of their substrings tied); with
// runs that tie on their keys and are compared by their text, and more of them than the keys
// may leave open; and the Fibonacci word, whose LMS positions are too many. At most 6 symbols,
// so that well under a third of the positions of a random word are LMS ones.
template <unsigned bits> void expect_same_names_by_keys(std::mt19937& rng)
{
    const unsigned symbols = std::min(1u << bits, 6u);
    for (const suffix_sort::detail::Parallel parallel :
         {suffix_sort::detail::Parallel{1, std::size_t{1} << 16},
          suffix_sort::detail::Parallel{3, 64}}) {
        for (const std::size_t largest_buffered :
             {suffix_sort::detail::largest_buffered_bucket / parallel.threads, std::size_t{16},
              std::size_t{2}}) {
            const auto same_names = [&](const std::string& word) {
                return same_names_by_keys<bits>(word, parallel, largest_buffered);
            };
            for (const std::size_t length :
                 {std::size_t{2000}, std::size_t{20000}, std::size_t{100000}}) {
                EXPECT_TRUE(same_names(random_word(rng, length, symbols)))
                    << "random, " << bits << " bits, " << length << " symbols";
                EXPECT_TRUE(same_names(random_with_zero_runs(rng, length, symbols, 400)))
                    << "sparse runs, " << bits << " bits, " << length << " symbols";
                if (bits <= 2) {
                    const std::string root = lyndon_root(random_word(rng, 300, symbols));
                    EXPECT_TRUE(same_names(periodic_word(root, length - 1) +
                                           static_cast<char>(symbols - 1)))
                        << "periodic, " << bits << " bits, " << length << " symbols";
                }
                EXPECT_FALSE(same_names(random_with_zero_runs(rng, length, symbols, 40)))
                    << "dense runs, " << bits << " bits, " << length << " symbols";
                EXPECT_FALSE(same_names(fibonacci_word(length, '\0', '\1')))
                    << "fibonacci, " << bits << " bits, " << length << " symbols";
            }
        }
    }
}

TEST(SuffixSort, LmsSubstringsSortedByKeysAsInducedAreNamed)
{
    std::mt19937 rng = seeded(15);
    expect_same_names_by_keys<1>(rng);
    expect_same_names_by_keys<2>(rng);
    expect_same_names_by_keys<4>(rng);
}

#if defined(__SIZEOF_INT128__)
// Sorts and names the LMS substrings of a Lyndon word of 16-bit names by their keys on the
// threads `parallel` gives, through buffers of at most `largest_buffered` entries, and by an
// induction. The keys' entries go in SA where they fit beside the sorted positions, and
// otherwise in a room of memory that holds them where `room_fits`, or is one word short of
// them. Expects the same names at the same positions where the keys sorted them, and returns
// whether they did.
bool same_names_by_wide_keys(const std::vector<std::uint16_t>& word, std::uint32_t alphabet,
                             const suffix_sort::detail::Parallel& parallel,
                             std::size_t largest_buffered, bool room_fits)
{
    using suffix_sort::detail::TopBitFlags;
    const auto n = static_cast<std::uint32_t>(word.size());
    const std::uint16_t* const text = word.data();
    const auto [induced, m, names] = induced_names(word, alphabet);

    std::vector<std::uint32_t> keyed(n);
    std::vector<std::uint32_t> room(4 * std::size_t{m - 1} - (room_fits ? 0 : 1));
    const auto sorted = suffix_sort::detail::sort_and_name_lms_substrings_by_keys(
        text, n, TopBitFlags<std::uint32_t>{keyed.data()}, parallel, largest_buffered, room.data(),
        room.size());
    if (!sorted) {
        return false;
    }
    const auto setup = [&] {
        return std::to_string(alphabet) + " names, " + std::to_string(parallel.threads) +
               " threads, buffer " + std::to_string(largest_buffered);
    };
    EXPECT_EQ(sorted->first, m) << setup();
    EXPECT_EQ(sorted->second, names) << setup();
    EXPECT_TRUE(same_name_slots(keyed, induced, m)) << setup();
    return true;
}

// `length` names below `alphabet` after a 0, so that the word is a Lyndon word: most of them
// from the first `common`, so that substrings share their first symbols, and a run of 5 to 12
// ones every `run_gap` names on average (none where it is 0), so that substrings run on past
// their keys' 6 symbols and tie on them.
std::vector<std::uint16_t> names_with_runs(std::mt19937& rng, std::size_t length,
                                           std::uint32_t alphabet, std::uint32_t common,
                                           std::size_t run_gap)
{
    std::uniform_int_distribution<std::uint32_t> name(1, alphabet - 1);
    std::uniform_int_distribution<std::uint32_t> common_name(1, common);
    std::bernoulli_distribution rare(0.1);
    std::vector<std::uint16_t> word(length);
    std::generate(word.begin() + 1, word.end(), [&] {
        return static_cast<std::uint16_t>(rare(rng) ? name(rng) : common_name(rng));
    });
    word[0] = 0;
    for (std::size_t at = 1; run_gap != 0 && at + 12 < length; at += between(rng, 1, 2 * run_gap)) {
        std::fill_n(word.begin() + static_cast<std::ptrdiff_t>(at), between(rng, 5, 12), 1);
    }
    return word;
}

// Words of 16-bit names, on one thread and on three with blocks of 64 slots, through buffers as
// large as the sort's and so small that buckets are split in place down to one key: random
// ones over a few common names or over all, whose keys hold most substrings whole, with the
// entries in a room that holds them and in one a word too small; with runs that tie on their
// keys and are compared by their text, and more of them than the keys may leave open; and
// runs of each name of 3 or 4, whose few LMS positions leave room for the entries in SA.
TEST(SuffixSort, LmsSubstringsOfNamesSortedByKeysAsInducedAreNamed)
{
    using suffix_sort::detail::Parallel;
    std::mt19937 rng = seeded(16);
    for (const Parallel parallel : {Parallel{1, std::size_t{1} << 16}, Parallel{3, 64}}) {
        for (const std::size_t largest_buffered :
             {suffix_sort::detail::largest_buffered_entries<const std::uint16_t*>(parallel),
              std::size_t{16}, std::size_t{2}}) {
            const auto same_names = [&](const std::vector<std::uint16_t>& word,
                                        std::uint32_t alphabet, bool room_fits) {
                return same_names_by_wide_keys(word, alphabet, parallel, largest_buffered,
                                               room_fits);
            };
            for (const std::uint32_t alphabet : {1500u, 32768u}) {
                for (const std::uint32_t common : {10u, alphabet - 1}) {
                    const auto word = names_with_runs(rng, 20000, alphabet, common, 0);
                    EXPECT_TRUE(same_names(word, alphabet, true))
                        << "random, " << alphabet << " names, " << common << " common";
                    EXPECT_FALSE(same_names(word, alphabet, false))
                        << "random, short room, " << alphabet << " names, " << common << " common";
                }
                EXPECT_TRUE(
                    same_names(names_with_runs(rng, 20000, alphabet, 10, 400), alphabet, true))
                    << "sparse runs, " << alphabet << " names";
                EXPECT_FALSE(
                    same_names(names_with_runs(rng, 20000, alphabet, 10, 20), alphabet, true))
                    << "dense runs, " << alphabet << " names";
                std::vector<std::uint16_t> runs{0};
                std::uniform_int_distribution<std::uint32_t> name(1, alphabet - 1);
                while (runs.size() < 20000) {
                    runs.insert(runs.end(), between(rng, 3, 4),
                                static_cast<std::uint16_t>(name(rng)));
                }
                EXPECT_TRUE(same_names(runs, alphabet, false)) << "runs, " << alphabet << " names";
            }
        }
    }
}
#endif

// Names the LMS substrings of the Lyndon root of `word` through the table of their kinds and by
// an induction; expects the same reduced word, and the same order of the positions where every
// substring is of a kind of its own, where the table named them, and returns whether it did.
bool same_names_through_table(const std::string& word)
{
    const std::string root = lyndon_root(word);
    const std::vector<unsigned char> bytes(root.begin(), root.end());
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // Named, not bound: the lambda below reads them.
    const InducedNames induced_result = induced_names(bytes, 256);
    const std::vector<std::uint32_t>& induced = induced_result.sa;
    const std::uint32_t m = induced_result.m;
    const std::uint32_t names = induced_result.names;
    std::vector<std::uint32_t> tabled(n);
    const auto named = suffix_sort::detail::name_few_lms_substrings(bytes.data(), n, tabled.data());
    if (!named) {
        return false;
    }
    EXPECT_EQ(named->first, m) << shown(root);
    EXPECT_EQ(named->second, names) << shown(root);
    std::vector<std::uint32_t> positions(m);
    suffix_sort::detail::list_lms_positions(bytes.data(), n, m, positions.data(),
                                            suffix_sort::detail::Parallel{1, 64});
    std::vector<std::uint32_t> reduced(m);
    std::transform(positions.begin(), positions.end(), reduced.begin(), [&](std::uint32_t p) {
        const std::uint32_t slot = induced[m + p / 2];
        return (slot & ~suffix_sort::detail::top_bit<std::uint32_t>)-1;
    });
    EXPECT_TRUE(std::equal(reduced.begin(), reduced.end(), tabled.end() - m)) << shown(root);
    if (names == m) {
        EXPECT_TRUE(std::equal(tabled.begin(), tabled.begin() + m, induced.begin())) << shown(root);
    }
    return true;
}

// Periodic words, cut and with a few defects, whose substrings are of few kinds; blocks of a
// long run and a short one of each length, every substring of a kind of its own; and words the
// table gives way on: random ones, a random middle between periodic parts (found full only
// after the part on the right, as the table is filled from the right), and a root whose kinds
// are more than the table holds though each recurs often.
TEST(SuffixSort, FewKindsOfLmsSubstringsAreNamedThroughATable)
{
    std::mt19937 rng = seeded(17);
    for (const std::size_t root_length : {3u, 40u, 1000u}) {
        const std::string root = random_word(rng, root_length, 256);
        // Cut inside a copy of the root, so that the word is not a power of it.
        const std::string word =
            periodic_word(root, 100 * root_length + between(rng, 1, root_length - 1));
        EXPECT_TRUE(same_names_through_table(word)) << "periodic, root of " << root_length;
        EXPECT_TRUE(same_names_through_table(with_defects(rng, word, 3)))
            << "defects, root of " << root_length;
    }
    std::string blocks;
    for (std::size_t k = 1; k <= 200; ++k) {
        blocks += std::string(40, 'a') + std::string(k, 'b');
    }
    EXPECT_TRUE(same_names_through_table(blocks)) << "distinct blocks";

    EXPECT_FALSE(same_names_through_table(random_word(rng, 20000, 256))) << "random";
    // Its own Lyndon root: the periodic part on the left, from its first copy, is the least.
    const std::string periodic_part =
        repeated(std::string("\x00\x01", 2) + random_word(rng, 8, 253, '\x02'), 5000);
    EXPECT_FALSE(same_names_through_table(periodic_part + random_word(rng, 20000, 253, '\x02') +
                                          periodic_part + '\xFF'))
        << "random middle";
    const std::string many_kinds =
        periodic_word(random_word(rng, 20000, 256),
                      suffix_sort::detail::fewest_positions_per_tabled_kind * 20000);
    EXPECT_FALSE(same_names_through_table(many_kinds)) << "more kinds than the table holds";
}

struct EdgeCase {
    const char* name;
    std::string word; // a Lyndon word
    std::string transform;
};

void PrintTo(const EdgeCase& edge_case, std::ostream* out)
{
    *out << edge_case.name;
}

class EdgeCases : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeCases, MatchesHandWorkedAnswer)
{
    const std::string& word = GetParam().word;
    ASSERT_EQ(lyndon_root(word), word) << "not a Lyndon word: " << shown(word);
    for (const SorterSetup& setup : every_sorter_setup) {
        EXPECT_EQ(sorter_transform(word, setup), GetParam().transform)
            << setup.name << ": " << shown(word);
        EXPECT_TRUE(same_as_divbwt(word, setup));
    }
}

// The rotations of a b^k end in b except b^k a; those of a^k b end in a except a^k b, the least.
// The rotation starting at byte value v ends in v - 1.
INSTANTIATE_TEST_SUITE_P(
    SuffixSort, EdgeCases,
    testing::Values(
        EdgeCase{"empty", "", ""}, EdgeCase{"one_byte", "x", "x"},
        EdgeCase{"nul_byte", std::string(1, '\0'), std::string(1, '\0')},
        EdgeCase{"two_bytes", "ab", "ba"}, EdgeCase{"three_bytes", "abc", "cab"},
        EdgeCase{"three_bytes_two_equal", "aab", "baa"},
        EdgeCase{"three_bytes_two_equal_last", "abb", "bba"},
        EdgeCase{"one_letter_then_a_run", byte_then_run('a', 'b', 5000),
                 run_then_byte('b', 5000, 'a')},
        EdgeCase{"a_run_then_one_letter", run_then_byte('a', 5000, 'b'),
                 byte_then_run('b', 'a', 5000)},
        EdgeCase{"every_byte_value", every_byte_value(),
                 every_byte_value().substr(255) + every_byte_value().substr(0, 255)},
        EdgeCase{"lowest_and_highest_byte", std::string("\x00\xFF", 2), std::string("\xFF\x00", 2)},
        EdgeCase{"runs_of_lowest_and_highest_byte", std::string("\x00\x00\xFF\xFF", 4),
                 std::string("\xFF\x00\xFF\x00", 4)},
        EdgeCase{"lowest_byte_then_a_run_of_highest", byte_then_run('\x00', '\xFF', 300),
                 run_then_byte('\xFF', 300, '\x00')}),
    CaseName());

} // namespace
