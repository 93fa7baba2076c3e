#include "cyclic_bwt.h"

#include "cpus.h"
#include "least_rotation.h"
#include "progress.h"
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

} // namespace

std::uint64_t cyclic_bwt_workspace_bytes(std::uint64_t root_length)
{
    if (root_length < 2) {
        return 0;
    }
    if (root_length > suffix_sort::max_length_32) {
        return 8 * root_length;
    }
    const std::uint64_t flags = root_length > suffix_sort::max_length_with_flags_in_index
                                    ? 8 * suffix_sort::flag_words(root_length)
                                    : 0;
    return 4 * root_length + flags;
}

namespace {

// Words shorter than this are searched, and roots shorter than this sorted, on one thread:
// starting others costs more than they save.
constexpr std::size_t min_threaded_length = std::size_t{1} << 20;

// More threads than this stop helping.
constexpr unsigned max_sort_threads = 8;

// The threads for a pass over `length` bytes.
unsigned sort_threads(std::size_t length)
{
    if (length < min_threaded_length) {
        return 1;
    }
    return std::min(available_cpus(), max_sort_threads);
}

// Shows the share of the sort done on the progress line, in thousandths.
void report_sort_progress(double share_done)
{
    progress(ProgressPhase::sorting, static_cast<std::uint64_t>(share_done * 1000), 1000);
}

// The root's transform, in place, by induced sorting into a suffix array of `Entry`.
template <class Entry>
void transform_root(unsigned char* bytes, std::size_t root_length, std::size_t start,
                    const BwtSettings& settings)
{
    // On the system's usual pages: asking for huge pages on 2^26 bytes of DNA saved 0.06 s in
    // the sort and cost 0.6 s in the kernel, clearing the newly faulted 2 MiB pages.
    const auto suffix_array = std::make_unique_for_overwrite<Entry[]>(root_length);
    // The word repeats with period root_length, so its first root_length bytes are a rotation of
    // the root. The suffix array, not in use yet, lends the scratch space.
    rotate_left(bytes, root_length, start % root_length,
                reinterpret_cast<unsigned char*>(suffix_array.get()));
    progress(ProgressPhase::sorting, 0, 1);
    suffix_sort::SortOptions options;
    options.report = report_sort_progress;
    options.threads = settings.threads != 0 ? settings.threads : sort_threads(root_length);
    options.block = settings.block;
    suffix_sort::lyndon_bwt(bytes, root_length, suffix_array.get(), options);
}

} // namespace

void cyclic_bwt(std::string& word, const BwtSettings& settings)
{
    const std::size_t n = word.size();
    if (n < 2) {
        return;
    }
    auto* const bytes = reinterpret_cast<unsigned char*>(word.data());

    // The transform depends only on the set of rotations, so the word may start anywhere. Its
    // least rotation is root^k for a Lyndon word root, and a Lyndon word sorts its suffixes in
    // the same order as its rotations: the suffix sorter's transform of the root, which has no
    // marker byte in it, is then exactly the cyclic transform of the root.
    const unsigned threads = settings.threads != 0 ? settings.threads : sort_threads(n);
    const LeastRotation least = least_rotation(word, threads);
    const std::size_t root_length = least.period;
    // Linux grants more than it has and lets the process be killed later, so an allocation that
    // succeeds proves nothing: what the sort needs is weighed first.
    const std::uint64_t workspace = cyclic_bwt_workspace_bytes(root_length);
    if (workspace > settings.usable_memory || n > settings.usable_memory - workspace ||
        workspace > std::numeric_limits<std::size_t>::max()) {
        throw std::bad_alloc();
    }
    if (root_length <= suffix_sort::max_length_32) {
        transform_root<std::uint32_t>(bytes, root_length, least.start, settings);
    } else {
        transform_root<std::uint64_t>(bytes, root_length, least.start, settings);
    }

    // The k copies of each rotation of the root sort next to each other, so each byte of the
    // root's transform stands k times in a row. Spreading from the back reads every byte before
    // any write reaches it.
    const std::size_t copies = n / root_length;
    if (copies > 1) {
        for (std::size_t i = root_length; i-- > 0;) {
            std::fill_n(bytes + i * copies, copies, bytes[i]);
        }
    }
}
