#include "filter_io.h"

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
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return report_failure(name, "out of memory");
    } catch (const std::length_error&) {
        return report_failure(name, "out of memory");
    }
}

int report_failure(const char* name, const char* what, int error)
{
    std::cerr << name << ": " << what;
    if (error != 0) {
        std::cerr << ": " << std::strerror(error);
    }
    std::cerr << '\n';
    return 1;
}

int read_input_word(const char* name, std::string& word, std::uint64_t memory_limit)
{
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
    errno = 0;
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.put('\n');
    std::cout.flush();
    if (!std::cout) {
        return report_failure(name, "write error", errno);
    }
    return 0;
}
