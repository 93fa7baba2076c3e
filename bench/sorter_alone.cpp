// sorter_alone < FILE: the project's suffix sorter as a whole process, for bench/compare.sh
// (BENCH_PROGRAM=build-bench/sorter_alone) until bwt's long route uses it. Takes all of standard
// input as one word, white space included, and transforms it as that route does: least rotation,
// its Lyndon root rotated to the front, suffix_sort::lyndon_bwt, the root's transform spread over
// the copies. Writes the transform and a line end, as bwt does.
#include "cyclic_bwt.h"
#include "suffix_sort/suffix_sort.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

// Reads all of standard input; false on a read error. A regular file's size reserves the room
// at once, so that the word is not copied as it grows.
bool read_all(std::string& word)
{
    struct stat status {};
    if (fstat(fileno(stdin), &status) == 0 && S_ISREG(status.st_mode)) {
        word.reserve(static_cast<std::size_t>(status.st_size));
    }
    static char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
        word.append(chunk, got);
    }
    return !std::ferror(stdin);
}

void transform(std::string& word)
{
    if (word.size() < 2) {
        return;
    }
    auto* const bytes = reinterpret_cast<unsigned char*>(word.data());
    const LeastRotation least = least_rotation(word);
    const std::size_t root_length = least.period;
    // The word repeats with period root_length, so its first root_length bytes are a rotation
    // of the root.
    std::rotate(bytes, bytes + least.start % root_length, bytes + root_length);
    {
        const auto workspace = std::make_unique_for_overwrite<std::uint32_t[]>(root_length);
        suffix_sort::lyndon_bwt(bytes, root_length, workspace.get());
    }
    // Each byte of the root's transform stands once for each copy; from the back, every byte
    // is read before a write reaches it.
    const std::size_t copies = word.size() / root_length;
    for (std::size_t i = root_length; copies > 1 && i-- > 0;) {
        std::fill_n(bytes + i * copies, copies, bytes[i]);
    }
}

} // namespace

int main()
{
    std::string word;
    if (!read_all(word)) {
        std::perror("sorter_alone: read error");
        return 1;
    }
    if (word.size() > suffix_sort::max_length) {
        std::fprintf(stderr, "sorter_alone: word longer than %zu bytes\n", suffix_sort::max_length);
        return 1;
    }
    try {
        transform(word);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "sorter_alone: out of memory\n");
        return 1;
    }
    if (std::fwrite(word.data(), 1, word.size(), stdout) != word.size() ||
        std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
        std::perror("sorter_alone: write error");
        return 1;
    }
    return 0;
}
