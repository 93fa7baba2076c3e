/*
 * Frames a command-line filter: run_filter calls the program's body and turns memory exceptions
 * into a message and status 1. The reading and writing helpers report their own failures and
 * return 0 or 1, which a body can pass on as its status.
 */
#include "filter_io.h"

#include "progress.h"
#include "word_reader.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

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

// `error` is a copy of errno, so the output below cannot change it before strerror() reads it.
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

int read_input_word(const char* name, std::string& word, std::size_t max_length)
{
    // Cleared so that a stale value is not reported as the cause; 0 leaves the cause out.
    errno = 0;
    const ReadStatus status = read_word(std::cin, word, max_length);
    if (status == ReadStatus::failed) {
        return report_failure(name, "read error", errno);
    }
    if (status == ReadStatus::too_long) {
        const std::string what = "word longer than " + std::to_string(max_length) + " bytes";
        return report_failure(name, what.c_str());
    }
    return 0;
}

int write_line(const char* name, std::string_view bytes)
{
    progress_erase();
    errno = 0;
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.put('\n');
    // Brings out errors on bytes still buffered before the stream is tested.
    std::cout.flush();
    if (!std::cout) {
        return report_failure(name, "write error", errno);
    }
    return 0;
}
