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

// Some 3000 words of every shape the transforms treat differently: alphabets of 1 to 256
// letters, short and long, periodic and nearly periodic, Fibonacci words, every byte value.
std::vector<std::string> words_of_every_shape();

// `bytes` with every byte that is not printable ASCII written as \xNN, quoted.
std::string printable(std::string_view bytes);
