#include "filter_io.h"

#include "usable_memory.h"
#include "word_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#if defined(__unix__)
#include <sys/stat.h>
#include <unistd.h>
#endif

int run_filter(const char* name, int (*body)())
{
    // Unsynchronised streams keep their own buffers, so input arrives in whole reads.
    std::ios::sync_with_stdio(false);
    progress_begin(name);
    try {
        const int status = body();
        progress_erase();
        return status;
    } catch (const std::bad_alloc&) {
        return report_failure(name, "out of memory");
    } catch (const std::length_error&) {
        return report_failure(name, "out of memory");
    }
}

int report_failure(const char* name, const char* what, int error)
{
    progress_erase();
    std::cerr << name << ": " << what;
    if (error != 0) {
        std::cerr << ": " << std::strerror(error);
    }
    std::cerr << '\n';
    return 1;
}

namespace {

// Reserves room for a word read from a regular file, from the file's size and at most
// `memory_limit` bytes. The streams' own figure for what a file holds ready comes from a 32-bit
// count and is wrong past 2 GiB.
void reserve_for_input_file(std::string& word, std::uint64_t memory_limit)
{
#if defined(__unix__)
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at >= 0 && status.st_size > at) {
        const std::uint64_t rest = std::min(static_cast<std::uint64_t>(status.st_size - at),
                                            std::min<std::uint64_t>(memory_limit, word.max_size()));
        reserve_word(word, static_cast<std::size_t>(rest));
    }
#else
    (void)word;
    (void)memory_limit;
#endif
}

} // namespace

int read_input_word(const char* name, std::string& word, std::uint64_t memory_limit)
{
    reserve_for_input_file(word, memory_limit);
    errno = 0;
    const ReadStatus status = read_word(std::cin, word, memory_limit);
    if (status == ReadStatus::failed) {
        return report_failure(name, "read error", errno);
    }
    if (status == ReadStatus::out_of_memory) {
        return report_failure(name, "out of memory");
    }
    return 0;
}

int write_line(const char* name, std::string_view bytes)
{
    progress_erase();
    errno = 0;
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.put('\n');
    std::cout.flush();
    if (!std::cout) {
        return report_failure(name, "write error", errno);
    }
    return 0;
}

namespace {

// Shows the share of the transform done on the progress line, in thousandths.
template <ProgressPhase phase> int show_progress(double share_done, void* /*context*/)
{
    progress(phase, static_cast<std::uint64_t>(share_done * 1000), 1000);
    return 0;
}

} // namespace

int transform_input_word(const char* name, WordTransform transform, ProgressPhase phase)
{
    std::string word;
    const std::uint64_t memory = usable_memory();
    const int status = read_input_word(name, word, memory);
    if (status != 0) {
        return status;
    }
    bwt_options options = BWT_OPTIONS_INIT;
    // The reader has made sure that the word alone fits: word.size() <= memory. A limit of 0
    // would mean none.
    options.memory_limit = std::max<std::uint64_t>(memory - word.size(), 1);
    options.progress = phase == ProgressPhase::sorting ? show_progress<ProgressPhase::sorting>
                                                       : show_progress<ProgressPhase::inverting>;
    progress(phase, 0, 1);
    const int transformed =
        transform(reinterpret_cast<unsigned char*>(word.data()), word.size(), &options);
    if (transformed != BWT_OK) {
        return report_failure(name, bwt_strerror(transformed));
    }
    return write_line(name, word);
}
