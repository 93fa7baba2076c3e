// Differential fuzzer: the suffix sorter against the library's divbwt on the word's Lyndon root,
// the least-rotation search in parts against the one in one pass, and, on words of a few
// kilobytes, the sorter and the in-place transform against a brute-force rotation sort, and the
// inverse against a brute-force least rotation (on the transform) and the definition followed
// cycle by cycle (on the word itself, read as a text).
//
// The first input byte picks how the word is built from the rest, so that periodic and nearly
// periodic words, where the least-rotation scan and the root expansion matter, come up often:
//   0: the bytes as they are;
//   1: the bytes as a root, repeated (second byte) times;
//   2: as 1, with the last byte changed, so the word is nearly periodic;
//   3: the bytes folded onto a small alphabet of 1 to 4 letters;
//   4: the bytes folded onto 5 to 20 letters as a root, repeated 2 to 9 times with a few
//      bytes of each copy changed, as near-identical strains of a genome;
//   5: four letters with rare others among them, as a genome's IUPAC codes.
// Values from 6 on pick the modes again in turn.

#include "support/lyndon_transforms.h"
#include "support/reference_bwt.h"

#include "cyclic_bwt.h"
#include "inverse_bwt.h"
#include "least_rotation.h"
#include "thread_team.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Repeating a root makes words past the input's length; the brute force takes the shorter ones.
constexpr std::size_t longest_word = 16384;
constexpr std::size_t longest_brute_force = 4096;

[[noreturn]] void fail(const char* what, std::size_t length)
{
    std::fprintf(stderr, "%s, on a word of %zu bytes\n", what, length);
    std::abort();
}

std::string build_word(const std::uint8_t* data, std::size_t size)
{
    const unsigned mode = data[0] % 6u;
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
    case 3:
        for (const char c : rest.substr(rest.empty() ? 0 : 1)) {
            word += static_cast<char>('a' + static_cast<unsigned char>(c) % (parameter % 4u + 1u));
        }
        break;
    case 4:
        if (rest.size() > 1) {
            const unsigned letters = parameter % 16u + 5u;
            std::string root;
            for (const char c : rest.substr(1)) {
                root += static_cast<char>('A' + static_cast<unsigned char>(c) % letters);
            }
            // Each copy changes the bytes at a few places that the root's own bytes pick.
            const std::size_t copies = parameter / 16u % 8u + 2u;
            for (std::size_t copy = 0; copy < copies && word.size() + root.size() <= longest_word;
                 ++copy) {
                std::string strain = root;
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::size_t at = (copy * 7919 + k * 104729 +
                                            static_cast<unsigned char>(root[k % root.size()])) %
                                           strain.size();
                    strain[at] = static_cast<char>('A' + (copy + k + at) % letters);
                }
                word += strain;
            }
        }
        break;
    default:
        for (const char c : rest) {
            const auto byte = static_cast<unsigned char>(c);
            word += byte < 8 ? "NRYKMSW"[byte % 7] : "ACGT"[byte % 4];
        }
        break;
    }
    return word.substr(0, longest_word);
}

// Threads kept for the whole run and lent to every search, sort and inverse, the most that any of
// them uses: started per input they would be a dozen threads an input, and AddressSanitizer keeps
// about 190 bytes for every thread that has ended, some 1 GB an hour.
ThreadTeam& kept_threads()
{
    static ThreadTeam team(5);
    return team;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string word = build_word(data, size);
    const std::string root = lyndon_root(word);
    // The search split into parts, one per thread, finds the same rotation and root.
    const LeastRotation in_parts = least_rotation(word, 5, &kept_threads());
    if (in_parts.period != root.size() ||
        (word.substr(in_parts.start) + word.substr(0, in_parts.start))
                .compare(0, root.size(), root) != 0) {
        fail("the least-rotation search in parts differs from the one in one pass", word.size());
    }
    const std::string sorted = sorter_transform(root, every_sorter_setup[0], {}, &kept_threads());
    const std::string expected_sorted = divbwt_transform(root);
    for (const SorterSetup& setup : every_sorter_setup) {
        const std::string by_form = &setup == &every_sorter_setup[0]
                                        ? sorted
                                        : sorter_transform(root, setup, {}, &kept_threads());
        if (by_form != expected_sorted) {
            fail("the sorter's transform of the Lyndon root differs from divbwt's", word.size());
        }
    }
    if (word.size() > longest_brute_force) {
        return 0;
    }
    std::string transformed = word;
    cyclic_bwt(transformed);
    const std::string expected = reference_bwt(word);
    if (transformed != expected) {
        fail("the transform differs from the rotation sort", word.size());
    }
    // A primitive word is a rotation of its root: the two have the same transform.
    const std::string expected_for_root =
        root.size() == word.size() ? expected : reference_bwt(root);
    if (sorted != expected_for_root) {
        fail("the sorter's transform of the Lyndon root differs from the rotation sort",
             word.size());
    }
    // The inverse on one thread, and on four with pieces a few rows apart.
    InverseBwtSettings threaded;
    threaded.threads = 4;
    threaded.piece_spacing = 1 + word.size() % 7;
    threaded.team = &kept_threads();
    const std::string least_rotation = reference_least_rotation(word).rotation;
    const std::optional<std::string> inverse = reference_inverse_bwt(word);
    for (const InverseBwtSettings& settings : {InverseBwtSettings{}, threaded}) {
        std::string inverted = transformed;
        if (!inverse_bwt(inverted, settings) || inverted != least_rotation) {
            fail("the inverse of the transform is not the least rotation", word.size());
        }
        // A text that is no transform must be rejected and left as it was.
        std::string text = word;
        if (inverse_bwt(text, settings) ? text != inverse : inverse || text != word) {
            fail("the inverse of the word read as a text differs from the definition", word.size());
        }
    }
    return 0;
}
