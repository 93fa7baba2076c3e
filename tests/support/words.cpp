#include "words.h"

#include <cstdio>

std::string random_word(std::mt19937& rng, std::size_t length, unsigned alphabet_size,
                        unsigned first)
{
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
    while (current.size() < length) {
        std::string next = current + previous;
        previous = std::move(current);
        current = std::move(next);
    }
    return length == 1 ? previous : current.substr(0, length);
}

std::string printable(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + "\"";
}
