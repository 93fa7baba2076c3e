/*
 * Builds benchmark words of an exact length, with a generator chosen by the kind's name. Each call
 * seeds its own engine with the same constant, so a word does not depend on what was made before
 * it; the draws themselves follow the standard library's distributions. A kind added to the list
 * needs a branch in the dispatch too, or callers that walk the list get an exception.
 */
#include "inputs.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

// Four letters; stretches of 1 to 10 kB are copied from earlier in the word with about 1% of
// their letters changed, as in genomes with repeats.
std::string dna(std::size_t length, std::mt19937_64& rng)
{
    const char letters[] = "ACGT";
    std::uniform_int_distribution<int> letter(0, 3);
    std::uniform_int_distribution<std::size_t> stretch(1000, 10000);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string word;
    word.reserve(length);
    while (word.size() < length) {
        const std::size_t size = std::min(stretch(rng), length - word.size());
        // While the word is under 20000 bytes, stretches are random, so a later copy of at most
        // 10000 fits in what is there and the bound below cannot wrap.
        if (word.size() < 20000 || percent(rng) < 50) {
            for (std::size_t i = 0; i < size; ++i) {
                word += letters[letter(rng)];
            }
        } else {
            std::uniform_int_distribution<std::size_t> from(0, word.size() - size);
            const std::size_t start = from(rng);
            for (std::size_t i = 0; i < size; ++i) {
                word += percent(rng) == 0 ? letters[letter(rng)] : word[start + i];
            }
        }
    }
    return word;
}

// Every byte value but white space, uniformly.
std::string random_bytes(std::size_t length, std::mt19937_64& rng)
{
    std::string values;
    for (int byte = 0; byte < 256; ++byte) {
        // Leaves out 9 to 13 and 32: 250 values remain, the zero byte among them.
        if (byte != ' ' && (byte < '\t' || byte > '\r')) {
            values += static_cast<char>(byte);
        }
    }
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    std::string word(length, '\0');
    for (char& c : word) {
        c = values[pick(rng)];
    }
    return word;
}

// Lower-case letters with English frequencies, words joined by underscores.
std::string english(std::size_t length, std::mt19937_64& rng)
{
    const std::string letters = "etaoinshrdlcumwfgypbvkjxqz_";
    // Matched to the letters by position, 27 of each. The weights are relative and add up to
    // 118.3, so an underscore comes up 18 / 118.3, about 15% of the time.
    const std::vector<double> weights = {12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0,
                                         4.3,  4.0, 2.8, 2.8, 2.4, 2.4, 2.2, 2.0, 2.0,
                                         1.9,  1.5, 1.0, 0.8, 0.2, 0.2, 0.1, 0.1, 18.0};
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::string word(length, '\0');
    for (char& c : word) {
        c = letters[pick(rng)];
    }
    return word;
}

std::string fibonacci(std::size_t length)
{
    std::string previous = "a";
    std::string current = "ab";
    while (current.size() < length) {
        // Each word is the last one followed by the one before it: ab, aba, abaab, abaababa.
        // Length 6 stops at these 8 letters and keeps abaaba.
        std::string next = current + previous;
        previous = std::move(current);
        current = std::move(next);
    }
    current.resize(length);
    return current;
}

// A 1000-byte random root, repeated.
std::string periodic(std::size_t length, std::mt19937_64& rng)
{
    const std::string root = random_bytes(1000, rng);
    std::string word;
    word.reserve(length);
    while (word.size() < length) {
        // The last copy is cut to fit: length 1024 gives the root and its first 24 bytes, which is
        // no power of the root.
        word.append(root, 0, std::min(root.size(), length - word.size()));
    }
    return word;
}

} // namespace

// Built on the first call: the benchmarks ask for it during static initialisation, when a
// namespace-scope list might not be built yet.
const std::vector<std::string_view>& input_kinds()
{
    static const std::vector<std::string_view> kinds = {"dna",       "random",   "english",
                                                        "fibonacci", "periodic", "one-byte"};
    return kinds;
}

std::string make_input(std::string_view kind, std::size_t length)
{
    std::mt19937_64 rng(12345);
    if (kind == "dna") {
        return dna(length, rng);
    }
    if (kind == "random") {
        return random_bytes(length, rng);
    }
    if (kind == "english") {
        return english(length, rng);
    }
    if (kind == "fibonacci") {
        return fibonacci(length);
    }
    if (kind == "periodic") {
        return periodic(length, rng);
    }
    if (kind == "one-byte") {
        return std::string(length, 'a');
    }
    throw std::invalid_argument("unknown input kind");
}
