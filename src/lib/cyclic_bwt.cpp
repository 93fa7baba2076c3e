#include "cyclic_bwt.h"

#include "cpus.h"
#include "least_rotation.h"
#include "suffix_sort/suffix_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Rotates bytes[0..length) left by `shift` places. The shorter side waits in `scratch`, which
// holds at least min(shift, length - shift) bytes.
void rotate_left(unsigned char* bytes, std::size_t length, std::size_t shift,
                 unsigned char* scratch)
{
    if (shift <= length - shift) {
        std::memcpy(scratch, bytes, shift);
        std::memmove(bytes, bytes + shift, length - shift);
        std::memcpy(bytes + length - shift, scratch, shift);
    } else {
        std::memcpy(scratch, bytes + shift, length - shift);
        std::memmove(bytes + length - shift, bytes, shift);
        std::memcpy(bytes, scratch, length - shift);
    }
}

unsigned threads_for(std::uint64_t length, const BwtSettings& settings)
{
    if (settings.threads != 0) {
        return settings.threads;
    }
    return std::min(bwt_threads(length), settings.most_threads);
}

// The root's transform, in place, by induced sorting into a suffix array of `Entry`; returns
// the row of the root's rotation that starts `start` bytes before the root's Lyndon rotation
// where `find_row`, and otherwise 0.
template <class Entry>
std::size_t transform_root(unsigned char* bytes, std::size_t root_length, std::size_t start,
                           const BwtSettings& settings, bool find_row)
{
    const auto suffix_array = std::make_unique_for_overwrite<Entry[]>(root_length);
    // The word repeats with period root_length, so its first root_length bytes are a rotation of
    // the root. The suffix array, not in use yet, lends the scratch space.
    auto* const scratch = reinterpret_cast<unsigned char*>(suffix_array.get());
    const std::size_t shift = start % root_length;
    rotate_left(bytes, root_length, shift, scratch);
    suffix_sort::SortOptions options;
    options.report = settings.report;
    options.threads = threads_for(root_length, settings);
    options.block = settings.block;
    // The word starts `root_length - shift` bytes into the Lyndon rotation; the sort notes the
    // row of any rotation but that one, whose row is 0, only where asked to.
    const std::size_t word_start = (root_length - shift) % root_length;
    options.rotation = find_row ? word_start : 0;
    try {
        return suffix_sort::lyndon_bwt(bytes, root_length, suffix_array.get(), options);
    } catch (...) {
        // The sorter gives its text back as it was: the rotation is all there is to undo.
        rotate_left(bytes, root_length, word_start, scratch);
        throw;
    }
}

} // namespace

std::uint64_t cyclic_bwt_memory(std::uint64_t root_length, const BwtSettings& settings)
{
    if (root_length < 2) {
        return 0;
    }
    const unsigned used = threads_for(root_length, settings);
    const std::size_t block = settings.block;
    if (root_length > suffix_sort::max_length_32) {
        return 8 * root_length + suffix_sort::table_bytes(root_length, 8, used, block);
    }
    const std::uint64_t flags = root_length > suffix_sort::max_length_with_flags_in_index
                                    ? 8 * suffix_sort::flag_words(root_length)
                                    : 0;
    return 4 * root_length + flags + suffix_sort::table_bytes(root_length, 4, used, block);
}

void cyclic_bwt(unsigned char* bytes, std::size_t n, const BwtSettings& settings, std::size_t* row)
{
    if (n < 2) {
        settings.report(1);
        if (row != nullptr) {
            *row = 0;
        }
        return;
    }
    // The transform depends only on the set of rotations, so the word may start anywhere. Its
    // least rotation is root^k for a Lyndon word root, and a Lyndon word sorts its suffixes in
    // the same order as its rotations: the suffix sorter's transform of the root, which has no
    // marker byte in it, is then exactly the cyclic transform of the root.
    const std::string_view word(reinterpret_cast<const char*>(bytes), n);
    const LeastRotation least = least_rotation(word, threads_for(n, settings));
    const std::size_t root_length = least.period;
    // Linux grants more than it has and lets the process be killed later, so an allocation that
    // succeeds proves nothing: what the sort needs is weighed first.
    const std::uint64_t needed = cyclic_bwt_memory(root_length, settings);
    if (needed > settings.memory_limit || needed > std::numeric_limits<std::size_t>::max()) {
        throw std::bad_alloc();
    }
    if (root_length == 1) {
        // One byte repeated is its own transform: there is nothing to sort.
        settings.report(1);
    }
    const bool find_row = row != nullptr;
    const std::size_t root_row =
        root_length <= suffix_sort::max_length_32
            ? transform_root<std::uint32_t>(bytes, root_length, least.start, settings, find_row)
            : transform_root<std::uint64_t>(bytes, root_length, least.start, settings, find_row);

    // The k copies of each rotation of the root sort next to each other, so each byte of the
    // root's transform stands k times in a row. Spreading from the back reads every byte before
    // any write reaches it.
    const std::size_t copies = n / root_length;
    if (copies > 1) {
        for (std::size_t i = root_length; i-- > 0;) {
            std::fill_n(bytes + i * copies, copies, bytes[i]);
        }
    }
    if (find_row) {
        *row = root_row * copies;
    }
}

void cyclic_bwt(std::string& word, const BwtSettings& settings)
{
    cyclic_bwt(reinterpret_cast<unsigned char*>(word.data()), word.size(), settings);
}
