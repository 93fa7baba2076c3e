// Differential fuzzer: the in-place transform against a brute-force rotation sort, and the
// inverse against a brute-force least rotation (on the transform) and the definition followed
// cycle by cycle (on the word itself, read as a text).
//
// The first input byte picks how the word is built from the rest, so that periodic and nearly
// periodic words, where the least-rotation scan and the root expansion matter, come up often:
//   0: the bytes as they are;
//   1: the bytes as a root, repeated (second byte) times;
//   2: as 1, with the last byte changed, so the word is nearly periodic;
//   3: the bytes folded onto a small alphabet of 1 to 4 letters.

#include "support/reference_bwt.h"

#include "cyclic_bwt.h"
#include "inverse_bwt.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::size_t longest_word = 2048;

std::string build_word(const std::uint8_t* data, std::size_t size)
{
    const unsigned mode = data[0] % 4u;
    const unsigned parameter = size > 1 ? data[1] : 0u;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string word;
    switch (mode) {
    case 0:
        word = rest;
        break;
    case 1:
    case 2:
        if (!rest.empty()) {
            const std::string root = rest.substr(1);
            const std::size_t copies = parameter % 64u + 1u;
            for (std::size_t i = 0; i < copies && word.size() + root.size() <= longest_word; ++i) {
                word += root;
            }
            if (mode == 2 && !word.empty()) {
                word.back() = static_cast<char>(word.back() ^ 1);
            }
        }
        break;
    default:
        for (const char c : rest.substr(rest.empty() ? 0 : 1)) {
            word += static_cast<char>('a' + static_cast<unsigned char>(c) % (parameter % 4u + 1u));
        }
        break;
    }
    return word.substr(0, longest_word);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string word = build_word(data, size);
    std::string transformed = word;
    cyclic_bwt(transformed);
    if (transformed != reference_bwt(word)) {
        std::fprintf(stderr, "transform of a %zu-byte word differs from the rotation sort\n",
                     word.size());
        std::abort();
    }
    if (!inverse_bwt(transformed) || transformed != reference_least_rotation(word).rotation) {
        std::fprintf(stderr, "inverse of a %zu-byte word's transform is not its least rotation\n",
                     word.size());
        std::abort();
    }
    // A text that is no transform must be rejected and left as it was.
    std::string text = word;
    const std::optional<std::string> expected = reference_inverse_bwt(word);
    if (inverse_bwt(text) ? text != expected : expected || text != word) {
        std::fprintf(stderr, "inverse of a %zu-byte text differs from the definition\n",
                     word.size());
        std::abort();
    }
    return 0;
}
