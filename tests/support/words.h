// Generated words for tests, and a printable form of any bytes for failure messages.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// `length` bytes drawn uniformly from the `alphabet_size` byte values starting at `first`.
std::string random_word(std::mt19937& rng, std::size_t length, unsigned alphabet_size,
                        unsigned first = 0);

// The word `root` repeated `copies` times.
std::string repeated(std::string_view root, std::size_t copies);

// The first `length` bytes of the Fibonacci word over `a` and `b` (a, ab, aba, abaab, ...).
std::string fibonacci_word(std::size_t length, char a = 'a', char b = 'b');

// The first `length` bytes of the Thue-Morse word over `a` and `b` (a, ab, abba, abbabaab, ...):
// byte i is `b` when i has an odd number of one bits.
std::string thue_morse_word(std::size_t length, char a = 'a', char b = 'b');

// `length` bytes drawn from the `alphabet_size` byte values starting at `first`, in stretches of
// 1 to `longest_stretch` bytes; after the first stretch, about half the stretches are copies of
// earlier bytes with about one in a hundred changed, as in genomes with repeats.
std::string word_with_repeats(std::mt19937& rng, std::size_t length, unsigned alphabet_size,
                              unsigned first, std::size_t longest_stretch);

// `copies` copies of `root`, each with `changes` of its bytes, at random places, drawn again
// from the `alphabet_size` byte values starting at `first`: near-identical strains of one genome,
// whose long repeats leave most LMS substrings tied on their first symbols.
std::string near_copies(std::mt19937& rng, std::string_view root, std::size_t copies,
                        std::size_t changes, unsigned alphabet_size, unsigned first);

// `word` with about one byte in `one_in` replaced by one of `rare`'s, as a genome's rare IUPAC
// codes among its four bases.
std::string with_rare_letters(std::mt19937& rng, std::string word, std::string_view rare,
                              unsigned one_in);

// Some 3000 words of every shape the transforms treat differently: alphabets of 1 to 256
// letters, short and long, periodic and nearly periodic, Fibonacci words, every byte value.
std::vector<std::string> words_of_every_shape();

// `bytes` with every byte that is not printable ASCII written as \xNN, quoted.
std::string printable(std::string_view bytes);
