/*
 * Builds test words, some by fixed rules and some from random draws, and quotes bytes for
 * messages. The random builders advance the generator their caller passes in, so a word depends on
 * the draws made before it. words_of_every_shape() combines several builders under a fixed seed,
 * so adding or reordering its draws changes the random words that follow.
 */
#include "words.h"

#include <algorithm>
#include <bit>
#include <cstdio>

std::string random_word(std::mt19937& rng, std::size_t length, unsigned alphabet_size,
                        unsigned first)
{
    // Both bounds are inclusive: 3 letters from 'a' (97) draw 97 to 99. alphabet_size must be at
    // least 1, and first + alphabet_size at most 256 for the values to stay distinct bytes.
    std::uniform_int_distribution<unsigned> pick(first, first + alphabet_size - 1);
    std::string word(length, '\0');
    for (char& c : word) {
        c = static_cast<char>(pick(rng));
    }
    return word;
}

std::string repeated(std::string_view root, std::size_t copies)
{
    std::string word;
    word.reserve(root.size() * copies);
    for (std::size_t i = 0; i < copies; ++i) {
        word += root;
    }
    return word;
}

std::string fibonacci_word(std::size_t length, char a, char b)
{
    std::string previous(1, a);
    std::string current = std::string(1, a) + b;
    // Each word is a prefix of the next, so the last one can be cut to size: for length 4, "ab"
    // grows to "aba" and "abaab", cut to "abaa".
    while (current.size() < length) {
        std::string next = current + previous;
        previous = std::move(current);
        current = std::move(next);
    }
    return length == 1 ? previous : current.substr(0, length);
}

std::string thue_morse_word(std::size_t length, char a, char b)
{
    std::string word(length, a);
    for (std::size_t i = 0; i < length; ++i) {
        if (std::popcount(i) % 2 == 1) {
            word[i] = b;
        }
    }
    return word;
}

std::string word_with_repeats(std::mt19937& rng, std::size_t length, unsigned alphabet_size,
                              unsigned first, std::size_t longest_stretch)
{
    std::uniform_int_distribution<unsigned> letter(first, first + alphabet_size - 1);
    std::uniform_int_distribution<std::size_t> stretch(1, longest_stretch);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string word;
    word.reserve(length);
    while (word.size() < length) {
        const std::size_t size = std::min(stretch(rng), length - word.size());
        // A copy needs `size` bytes already written, so its source lies wholly inside the word.
        // With 10 bytes written and a stretch of 4, `from` is 0 to 6. The first stretch is thus
        // always fresh letters.
        const bool copy = word.size() >= size && percent(rng) < 50;
        const std::size_t from =
            copy ? std::uniform_int_distribution<std::size_t>(0, word.size() - size)(rng) : 0;
        for (std::size_t i = 0; i < size; ++i) {
            const bool changed = !copy || percent(rng) == 0;
            word += changed ? static_cast<char>(letter(rng)) : word[from + i];
        }
    }
    return word;
}

std::string near_copies(std::mt19937& rng, std::string_view root, std::size_t copies,
                        std::size_t changes, unsigned alphabet_size, unsigned first)
{
    std::uniform_int_distribution<unsigned> letter(first, first + alphabet_size - 1);
    // `root` must not be empty, or the upper bound wraps around.
    std::uniform_int_distribution<std::size_t> place(0, root.size() - 1);
    std::string word;
    word.reserve(root.size() * copies);
    for (std::size_t copy = 0; copy < copies; ++copy) {
        // Starting again from `root` keeps changes from piling up over the copies. A place can
        // come up twice and a letter can be redrawn as itself, so a copy differs from `root` in at
        // most `changes` bytes.
        std::string strain(root);
        for (std::size_t change = 0; change < changes; ++change) {
            strain[place(rng)] = static_cast<char>(letter(rng));
        }
        word += strain;
    }
    return word;
}

std::string with_rare_letters(std::mt19937& rng, std::string word, std::string_view rare,
                              unsigned one_in)
{
    // One value in `one_in` is 0, so 1 replaces every byte. Neither `one_in` nor the length of
    // `rare` may be zero.
    std::uniform_int_distribution<unsigned> draw(0, one_in - 1);
    std::uniform_int_distribution<std::size_t> letter(0, rare.size() - 1);
    for (char& c : word) {
        if (draw(rng) == 0) {
            c = rare[letter(rng)];
        }
    }
    return word;
}

std::vector<std::string> words_of_every_shape()
{
    std::mt19937 rng(20261222);
    std::vector<std::string> words;
    std::uniform_int_distribution<std::size_t> short_length(1, 64);
    std::uniform_int_distribution<std::size_t> long_length(65, 3000);
    for (unsigned alphabet : {1u, 2u, 3u, 4u, 26u, 256u}) {
        for (int k = 0; k < 300; ++k) {
            // The 256-letter alphabet has to start at 0 to fit in a byte; the smaller ones start
            // at 'a'.
            words.push_back(
                random_word(rng, short_length(rng), alphabet, alphabet == 256 ? 0 : 'a'));
        }
        for (int k = 0; k < 20; ++k) {
            words.push_back(
                random_word(rng, long_length(rng), alphabet, alphabet == 256 ? 0 : 'a'));
        }
    }
    for (int k = 0; k < 400; ++k) {
        // Roots have 1 to 12 bytes and are repeated 1 to 40 times: a draw of 30 gives a root of 30
        // % 12 + 1 = 7 bytes.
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
    // The first three lengths are those of whole Fibonacci words, and 2585 is one byte more. 0x80
    // sorts after 0x7F as an unsigned byte but before it as a signed one, so a signed comparison
    // would show.
    for (std::size_t length : {987u, 1597u, 2584u, 2585u}) {
        words.push_back(fibonacci_word(length, '\x80', '\x7F'));
    }
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) {
        every_byte += static_cast<char>(byte);
    }
    words.push_back(every_byte);
    words.push_back(repeated(every_byte, 3));
    // Here byte 0 occurs once and every other value twice.
    words.push_back(every_byte + every_byte.substr(1));
    return words;
}

std::string printable(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Quotes and backslashes are escaped too, so an escape in the output cannot be mistaken
        // for literal text.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            // Room for the backslash, the x, two hex digits and the closing null.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + "\"";
}
