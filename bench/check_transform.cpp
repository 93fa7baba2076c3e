// check_transform WORD TRANSFORM [INVERSE]: checks the files that bwt (TRANSFORM) and unbwt
// (INVERSE) wrote for the word in the file WORD against divbwt. The transform must be the word's
// cyclic transform and a line end: divbwt's transform of the word's Lyndon root, each byte
// repeated as many times as the root goes into the word, as the long route makes it. The
// inverse must be the word's least rotation, which is the root repeated, and a line end. Exits
// 1 with a message on the first difference, 2 on a file that cannot be read.
#include "support/lyndon_transforms.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::string> read_file(const char* path)
{
    std::FILE* const in = std::fopen(path, "rb");
    if (in == nullptr) {
        return std::nullopt;
    }
    std::string bytes;
    std::size_t length = 0;
    do {
        bytes.resize(length + (std::size_t{1} << 20));
        length += std::fread(&bytes[length], 1, bytes.size() - length, in);
    } while (length == bytes.size());
    bytes.resize(length);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

// Whether `actual`, the file at `path`, is `expected`; where not, tells the first byte at which
// they differ and their lengths, line ends counted.
bool same(const char* what, const char* path, std::string_view actual, std::string_view expected)
{
    if (actual == expected) {
        return true;
    }
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    std::fprintf(stderr, "check_transform: %s %s is wrong from byte %zu on (%zu bytes, not %zu)\n",
                 what, path, at, actual.size(), expected.size());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: check_transform WORD TRANSFORM [INVERSE]\n");
        return 2;
    }
    std::optional<std::string> files[3];
    for (int i = 1; i < argc; ++i) {
        files[i - 1] = read_file(argv[i]);
        if (!files[i - 1]) {
            std::fprintf(stderr, "check_transform: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    const std::string& word = *files[0];
    const std::string root = lyndon_root(word);
    const std::size_t copies = root.empty() ? 0 : word.size() / root.size();

    std::string expected;
    expected.reserve(word.size() + 1);
    for (const char byte : divbwt_transform(root)) {
        expected.append(copies, byte);
    }
    expected += '\n';
    bool passed = same("the transform", argv[2], *files[1], expected);
    if (argc == 4) {
        expected.clear();
        for (std::size_t i = 0; i < copies; ++i) {
            expected += root;
        }
        expected += '\n';
        passed = same("the inverse", argv[3], *files[2], expected) && passed;
    }
    return passed ? 0 : 1;
}
