// The library's C interface: results against the brute-force rotation sort, the rows' round
// trips, the statuses, and that every failure leaves the caller's buffer as it was.

#include "bwt.h"

#include "support/case_name.h"
#include "support/counted_allocations.h"
#include "support/reference_bwt.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

unsigned char* bytes_of(std::string& word)
{
    return reinterpret_cast<unsigned char*>(word.data());
}

bwt_options with_threads(unsigned threads)
{
    bwt_options options = BWT_OPTIONS_INIT;
    options.threads = threads;
    return options;
}

// Words that take each of the library's routes: the table of rotations (up to 256 bytes), the
// sort of packed words (up to 16 distinct bytes) and of bytes, powers of a root, one byte
// repeated, and every byte value with white space and NUL among them.
std::vector<std::string> words_of_every_route()
{
    std::mt19937 rng(40);
    std::vector<std::string> words = {"banana", "a", "ab", std::string(1000, 'z'),
                                      std::string("\0\xFF \n\t\0", 6)};
    for (const std::size_t length :
         {std::size_t{200}, std::size_t{256}, std::size_t{257}, std::size_t{3000}}) {
        for (const unsigned alphabet : {2u, 4u, 16u, 256u}) {
            words.push_back(random_word(rng, length, alphabet));
        }
    }
    words.push_back(repeated(random_word(rng, 37, 3), 40));
    words.push_back(repeated("ab", 150));
    words.push_back(fibonacci_word(2000));
    return words;
}

// bwt_transform() and bwt_transform_row() against the rotation sort; the row's rotation, given
// back by bwt_inverse_row(), is the word; bwt_inverse() gives the least rotation.
TEST(Library, TransformsAndGivesBackEveryWord)
{
    for (const std::string& word : words_of_every_route()) {
        const std::string expected = reference_bwt(word);
        std::string transformed = word;
        ASSERT_EQ(bwt_transform(bytes_of(transformed), transformed.size(), nullptr), BWT_OK);
        ASSERT_EQ(transformed, expected) << printable(word);

        std::string with_row = word;
        std::size_t row = 12345;
        ASSERT_EQ(bwt_transform_row(bytes_of(with_row), with_row.size(), &row, nullptr), BWT_OK);
        ASSERT_EQ(with_row, expected);
        ASSERT_EQ(row, reference_row(word)) << printable(word);

        std::string back = with_row;
        ASSERT_EQ(bwt_inverse_row(bytes_of(back), back.size(), row, nullptr), BWT_OK);
        ASSERT_EQ(back, word) << "row " << row;
        ASSERT_EQ(bwt_inverse(bytes_of(with_row), with_row.size(), nullptr), BWT_OK);
        ASSERT_EQ(with_row, reference_least_rotation(word).rotation);
    }
}

// Every row of a table gives back its own rotation, on a power, whose equal rows stand side by
// side, and on a primitive word.
TEST(Library, EveryRowGivesBackItsRotation)
{
    std::mt19937 rng(41);
    for (const std::string& word : {repeated("abaab", 80), random_word(rng, 600, 3)}) {
        std::string text = word;
        ASSERT_EQ(bwt_transform(bytes_of(text), text.size(), nullptr), BWT_OK);
        std::vector<std::string> rotations;
        for (std::size_t i = 0; i < word.size(); ++i) {
            rotations.push_back(word.substr(i) + word.substr(0, i));
        }
        std::sort(rotations.begin(), rotations.end());
        for (std::size_t row = 0; row < word.size(); ++row) {
            std::string back = text;
            ASSERT_EQ(bwt_inverse_row(bytes_of(back), back.size(), row, nullptr), BWT_OK);
            ASSERT_EQ(back, rotations[row]) << "row " << row;
        }
    }
}

// One call that must fail, and the status it must give, with the buffer left as it was.
struct Refusal {
    const char* name;
    int expected;
    int (*call)(std::string& buffer);
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, LeavesTheBufferAsItWas)
{
    std::string buffer = "abracadabra";
    EXPECT_EQ(GetParam().call(buffer), GetParam().expected);
    EXPECT_EQ(buffer, "abracadabra");
}

constexpr bwt_options too_small = {sizeof(bwt_options) - 1, 0, 0, nullptr, nullptr};

const Refusal refusals[] = {
    {"transform_null", BWT_EINVAL, [](std::string&) { return bwt_transform(nullptr, 5, nullptr); }},
    {"transform_row_null", BWT_EINVAL,
     [](std::string&) {
         std::size_t row = 0;
         return bwt_transform_row(nullptr, 5, &row, nullptr);
     }},
    {"transform_row_without_a_row", BWT_EINVAL,
     [](std::string& b) { return bwt_transform_row(bytes_of(b), b.size(), nullptr, nullptr); }},
    {"inverse_null", BWT_EINVAL, [](std::string&) { return bwt_inverse(nullptr, 5, nullptr); }},
    {"inverse_row_null", BWT_EINVAL,
     [](std::string&) { return bwt_inverse_row(nullptr, 5, 0, nullptr); }},
    {"row_past_the_end", BWT_EINVAL,
     [](std::string& b) { return bwt_inverse_row(bytes_of(b), b.size(), b.size(), nullptr); }},
    {"options_too_small_transform", BWT_EINVAL,
     [](std::string& b) { return bwt_transform(bytes_of(b), b.size(), &too_small); }},
    {"options_too_small_inverse", BWT_EINVAL,
     [](std::string& b) { return bwt_inverse(bytes_of(b), b.size(), &too_small); }},
    {"no_transform", BWT_ENOTBWT,
     [](std::string& b) { return bwt_inverse(bytes_of(b), b.size(), nullptr); }},
    {"no_transform_with_row", BWT_ENOTBWT,
     [](std::string& b) { return bwt_inverse_row(bytes_of(b), b.size(), 3, nullptr); }},
    {"transform_one_byte_short", BWT_ENOMEM,
     [](std::string& b) {
         bwt_options options = BWT_OPTIONS_INIT;
         options.memory_limit = bwt_transform_memory(b.size(), &options) - 1;
         return bwt_transform(bytes_of(b), b.size(), &options);
     }},
    {"inverse_one_byte_short", BWT_ENOMEM,
     [](std::string& b) {
         bwt_options options = BWT_OPTIONS_INIT;
         options.memory_limit = bwt_inverse_memory(b.size(), &options) - 1;
         return bwt_inverse(bytes_of(b), b.size(), &options);
     }},
};

INSTANTIATE_TEST_SUITE_P(Library, Refused, testing::ValuesIn(refusals), CaseName());

TEST(Library, EmptyWordAndNullBufferOfNoBytes)
{
    std::size_t row = 7;
    EXPECT_EQ(bwt_transform(nullptr, 0, nullptr), BWT_OK);
    EXPECT_EQ(bwt_transform_row(nullptr, 0, &row, nullptr), BWT_OK);
    EXPECT_EQ(row, 0u);
    EXPECT_EQ(bwt_inverse(nullptr, 0, nullptr), BWT_OK);
    EXPECT_EQ(bwt_inverse_row(nullptr, 0, 0, nullptr), BWT_EINVAL);
}

TEST(Library, NamesItsStatusesAndVersion)
{
    for (const int status : {BWT_OK, BWT_EINVAL, BWT_ENOMEM, BWT_ENOTBWT, BWT_ECANCELED, -99, 5}) {
        ASSERT_NE(bwt_strerror(status), nullptr);
    }
    EXPECT_STREQ(bwt_strerror(BWT_ENOMEM), "out of memory");
    EXPECT_STREQ(bwt_strerror(BWT_ENOTBWT), "not the transform of any word");
    EXPECT_EQ(std::string(bwt_version()), std::to_string(BWT_VERSION_MAJOR) + "." +
                                              std::to_string(BWT_VERSION_MINOR) + "." +
                                              std::to_string(BWT_VERSION_PATCH));
}

// Words long enough that the sort runs on several threads.
std::vector<std::string> threaded_words()
{
    std::mt19937 rng(42);
    const std::size_t length = (std::size_t{1} << 20) + 4099;
    return {random_word(rng, length, 4), random_word(rng, length, 256),
            word_with_repeats(rng, length, 20, 'a', 5000)};
}

// Whether a word is no power of a shorter root.
bool primitive(const std::string& word)
{
    return (word + word).find(word, 1) == word.size();
}

// A memory limit of what bwt_transform_memory() or bwt_inverse_memory() gives is enough, and
// what the calls allocate stays within it; a byte less is refused with the word unchanged (a
// power of a shorter root needs less, and may go on). On one thread and several.
TEST(Library, MemoryLimitIsWhatTheMemoryFunctionsGive)
{
    if (!counted_allocations::counting()) {
        GTEST_SKIP() << "the sanitizer's runtime owns operator new: allocations are not counted";
    }
    std::vector<std::string> words = words_of_every_route();
    for (std::string& word : threaded_words()) {
        words.push_back(std::move(word));
    }
    for (const unsigned threads : {1u, 4u}) {
        for (const std::string& word : words) {
            bwt_options options = with_threads(threads);
            const std::uint64_t needed = bwt_transform_memory(word.size(), &options);
            std::string refused = word;
            options.memory_limit = needed - 1;
            if (needed > 0 && primitive(word)) {
                ASSERT_EQ(bwt_transform(bytes_of(refused), refused.size(), &options), BWT_ENOMEM);
                ASSERT_EQ(refused, word);
            }
            std::string text = word;
            options.memory_limit = needed;
            counted_allocations::restart();
            ASSERT_EQ(bwt_transform(bytes_of(text), text.size(), &options), BWT_OK);
            EXPECT_LE(counted_allocations::peak(), needed)
                << word.size() << " bytes, " << threads << " threads";

            const std::uint64_t inverse_needed = bwt_inverse_memory(word.size(), &options);
            std::string transformed = text;
            options.memory_limit = inverse_needed - 1;
            ASSERT_EQ(bwt_inverse(bytes_of(text), text.size(), &options), BWT_ENOMEM);
            ASSERT_EQ(text, transformed);
            options.memory_limit = inverse_needed;
            counted_allocations::restart();
            ASSERT_EQ(bwt_inverse(bytes_of(text), text.size(), &options), BWT_OK);
            EXPECT_LE(counted_allocations::peak(), inverse_needed) << word.size() << " bytes";
        }
    }
}

// The bound predicts what a call takes: for blocks of a compressor's sizes, on one thread and
// on eight, each word's peak is within the bound and within 4.25 bytes per byte and 2 MiB, and
// the bound is within 1.1 times the largest peak and 1 MiB, so that a limit of the bound refuses
// no call that would fit. A limit of the bound is enough; a byte less is refused.
TEST(Library, MemoryBoundIsCloseToThePeak)
{
    if (!counted_allocations::counting()) {
        GTEST_SKIP() << "the sanitizer's runtime owns operator new: allocations are not counted";
    }
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    std::mt19937 rng(44);
    for (const std::size_t n : {std::size_t{1} << 16, std::size_t{1} << 20, std::size_t{1} << 22}) {
        // Two letters, whose keys' buffers fill; four, and the bytes; text that repeats.
        const std::vector<std::string> words = {random_word(rng, n, 2), random_word(rng, n, 4),
                                                random_word(rng, n, 256),
                                                word_with_repeats(rng, n, 20, 'a', 5000)};
        for (const unsigned threads : {1u, 8u}) {
            bwt_options options = with_threads(threads);
            const std::uint64_t bound = bwt_transform_memory(n, &options);
            std::uint64_t largest_peak = 0;
            for (const std::string& word : words) {
                std::string refused = word;
                options.memory_limit = bound - 1;
                ASSERT_EQ(bwt_transform(bytes_of(refused), n, &options), BWT_ENOMEM);
                ASSERT_EQ(refused, word);
                std::string text = word;
                std::size_t row = 0;
                options.memory_limit = bound;
                counted_allocations::restart();
                ASSERT_EQ(bwt_transform_row(bytes_of(text), n, &row, &options), BWT_OK);
                const std::uint64_t peak = counted_allocations::peak();
                EXPECT_LE(peak, bound) << n << " bytes, " << threads << " threads";
                EXPECT_LE(peak, 4.25 * static_cast<double>(n) + 2.0 * mib)
                    << n << " bytes, " << threads << " threads";
                largest_peak = std::max(largest_peak, peak);
            }
            EXPECT_LE(static_cast<double>(bound), 1.1 * static_cast<double>(largest_peak) + mib)
                << n << " bytes, " << threads << " threads";
        }
    }
}

// Each allocation in turn is made to fail: the call either fails with BWT_ENOMEM and the
// buffer as it was, or, where only a thread could not be started, succeeds on fewer threads.
TEST(Library, AllocationThatFailsLeavesTheBufferAsItWas)
{
    if (!counted_allocations::counting()) {
        GTEST_SKIP() << "the sanitizer's runtime owns operator new: allocations cannot be failed";
    }
    std::mt19937 rng(43);
    const std::string long_word = word_with_repeats(rng, (std::size_t{1} << 20) + 3, 6, 'a', 900);
    for (const std::string& word :
         {random_word(rng, 3000, 4), random_word(rng, 3000, 256), std::string(long_word)}) {
        const bwt_options options = with_threads(word.size() > 100000 ? 4 : 1);
        std::string expected = word;
        ASSERT_EQ(bwt_transform(bytes_of(expected), expected.size(), &options), BWT_OK);
        for (const bool inverse : {false, true}) {
            const std::string& input = inverse ? expected : word;
            const std::string& output =
                inverse ? reference_least_rotation(word).rotation : expected;
            for (std::uint64_t allowed = 0;; ++allowed) {
                std::string buffer = input;
                counted_allocations::restart();
                counted_allocations::fail_after(allowed);
                const int status = inverse
                                       ? bwt_inverse(bytes_of(buffer), buffer.size(), &options)
                                       : bwt_transform(bytes_of(buffer), buffer.size(), &options);
                const bool every_allocation_made = counted_allocations::made() <= allowed;
                counted_allocations::restart();
                if (status == BWT_OK) {
                    ASSERT_EQ(buffer, output) << "allocation " << allowed << " failed";
                    if (every_allocation_made) {
                        break;
                    }
                    continue;
                }
                ASSERT_EQ(status, BWT_ENOMEM);
                ASSERT_EQ(buffer, input) << "allocation " << allowed << " failed";
            }
        }
    }
}

// Records the shares a call reports and stops it at a given report.
struct ProgressLog {
    std::vector<double> shares;
    std::size_t stop_at = SIZE_MAX;

    static int record(double share, void* context)
    {
        auto& log = *static_cast<ProgressLog*>(context);
        log.shares.push_back(share);
        return log.shares.size() - 1 == log.stop_at ? 1 : 0;
    }
};

// The shares never go down and end at exactly 1; a stop at any report, the first and the last
// included, gives BWT_ECANCELED with the buffer as it was. Both transforms, on every route.
TEST(Library, ProgressRisesToOneAndStopsAnywhere)
{
    std::vector<std::string> words = words_of_every_route();
    words.push_back(threaded_words()[0]);
    for (const std::string& word : words) {
        std::string transformed = word;
        ASSERT_EQ(bwt_transform(bytes_of(transformed), transformed.size(), nullptr), BWT_OK);
        for (const bool inverse : {false, true}) {
            const std::string& input = inverse ? transformed : word;
            const auto run = [&](std::string& buffer, ProgressLog& log) {
                bwt_options options = with_threads(4);
                options.progress = ProgressLog::record;
                options.context = &log;
                return inverse ? bwt_inverse(bytes_of(buffer), buffer.size(), &options)
                               : bwt_transform(bytes_of(buffer), buffer.size(), &options);
            };
            ProgressLog full;
            std::string buffer = input;
            ASSERT_EQ(run(buffer, full), BWT_OK);
            ASSERT_FALSE(full.shares.empty());
            EXPECT_TRUE(std::is_sorted(full.shares.begin(), full.shares.end()));
            EXPECT_GE(full.shares.front(), 0.0);
            EXPECT_EQ(full.shares.back(), 1.0) << word.size() << " bytes";
            const std::size_t reports = full.shares.size();
            for (const std::size_t stop_at : {std::size_t{0}, reports / 2, reports - 1}) {
                ProgressLog stopping;
                stopping.stop_at = stop_at;
                std::string stopped = input;
                ASSERT_EQ(run(stopped, stopping), BWT_ECANCELED);
                ASSERT_EQ(stopped, input) << "stopped at report " << stop_at << " of " << reports;
            }
        }
    }
}

// The caller's own threads, 8 at once, each on words of its own with the library's threads
// too: every result is the one a lone call gives, and the row gives the word back.
TEST(Library, CallsFromManyThreadsAtOnce)
{
    std::mt19937 rng(44);
    std::vector<std::string> words;
    for (unsigned t = 0; t < 8; ++t) {
        words.push_back(t % 2 == 0 ? random_word(rng, 100000 + t, 4 + t)
                                   : word_with_repeats(rng, (1u << 20) + t, 4 + t, 'a', 3000));
    }
    std::vector<std::string> expected = words;
    for (std::string& word : expected) {
        ASSERT_EQ(bwt_transform(bytes_of(word), word.size(), nullptr), BWT_OK);
    }
    std::vector<int> mismatches(words.size(), 0);
    std::vector<std::thread> callers;
    for (std::size_t t = 0; t < words.size(); ++t) {
        callers.emplace_back([&, t] {
            const bwt_options options = with_threads(static_cast<unsigned>(t % 3));
            for (int round = 0; round < 2; ++round) {
                std::string text = words[t];
                std::size_t row = 0;
                if (bwt_transform_row(bytes_of(text), text.size(), &row, &options) != BWT_OK ||
                    text != expected[t] ||
                    bwt_inverse_row(bytes_of(text), text.size(), row, &options) != BWT_OK ||
                    text != words[t]) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(words.size(), 0));
}

// The bytes of this process's memory that are resident now.
std::uint64_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

// Calls that follow one another keep the resident memory where the first left it: 10,000 on
// words of 64 KiB, and 100 on words of 2 MiB with threads, transforms and inverses in turn.
TEST(LibraryMemory, RepeatedCallsKeepResidentMemoryFlat)
{
    std::mt19937 rng(45);
    struct Series {
        std::string word;
        unsigned threads;
        int calls;
    };
    for (const Series& series : {Series{random_word(rng, 1 << 16, 20), 0, 10000},
                                 Series{random_word(rng, 1 << 21, 4), 4, 100}}) {
        const bwt_options options = with_threads(series.threads);
        std::string text = series.word;
        ASSERT_EQ(bwt_transform(bytes_of(text), text.size(), &options), BWT_OK);
        ASSERT_EQ(bwt_inverse(bytes_of(text), text.size(), &options), BWT_OK);
        const std::uint64_t before = resident_bytes();
        for (int call = 0; call < series.calls; call += 2) {
            ASSERT_EQ(bwt_transform(bytes_of(text), text.size(), &options), BWT_OK);
            ASSERT_EQ(bwt_inverse(bytes_of(text), text.size(), &options), BWT_OK);
        }
        const std::uint64_t after = resident_bytes();
        EXPECT_LT(after, before + (16u << 20))
            << series.calls << " calls on " << series.word.size() << " bytes: " << before
            << " bytes resident before, " << after << " after";
    }
}

} // namespace
