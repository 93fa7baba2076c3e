// The C interface of bwt.h over the library's transforms: the options read, the work's
// exceptions turned into statuses.
#include "bwt.h"

#include "cyclic_bwt.h"
#include "inverse_bwt.h"
#include "rotation_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// Thrown through the work when the caller's progress function asks it to stop.
struct Canceled {};

// The caller's progress function behind the transforms' reports: shares that never go down,
// and a stop where the function returns non-zero.
struct ProgressRelay {
    int (*function)(double share_done, void* context) = nullptr;
    void* context = nullptr;
    double last = 0;

    static void relay(double share_done, void* self)
    {
        auto& relay = *static_cast<ProgressRelay*>(self);
        relay.last = std::clamp(share_done, relay.last, 1.0);
        if (relay.function(relay.last, relay.context) != 0) {
            throw Canceled{};
        }
    }

    ProgressReport report()
    {
        if (function == nullptr) {
            return {};
        }
        return {relay, this};
    }
};

// A call's options, read from the caller's struct.
struct Call {
    unsigned threads = 0;
    std::uint64_t memory_limit = std::numeric_limits<std::uint64_t>::max();
    ProgressRelay progress;

    BwtSettings transform_settings()
    {
        BwtSettings settings;
        settings.memory_limit = memory_limit;
        if (threads != 0) {
            settings.most_threads = threads;
        }
        settings.report = progress.report();
        return settings;
    }

    InverseBwtSettings inverse_settings(std::size_t row)
    {
        InverseBwtSettings settings;
        settings.memory_limit = memory_limit;
        settings.row = row;
        if (threads != 0) {
            settings.most_threads = threads;
        }
        settings.report = progress.report();
        return settings;
    }
};

// Reads `options` (NULL for the defaults) into `call`. False where its size is smaller than
// any version of the struct.
bool read_options(const bwt_options* options, Call& call)
{
    if (options == nullptr) {
        return true;
    }
    // Every field of this version lies within the first version's size; fields that later
    // versions add past it are not read.
    if (options->size < sizeof(bwt_options)) {
        return false;
    }
    call.threads = options->threads;
    if (options->memory_limit != 0) {
        call.memory_limit = options->memory_limit;
    }
    call.progress.function = options->progress;
    call.progress.context = options->context;
    return true;
}

// Runs `work` and turns what it throws into a status.
template <class Work> int status_of(Work work)
{
    try {
        return work();
    } catch (const Canceled&) {
        return BWT_ECANCELED;
    } catch (const std::bad_alloc&) {
        return BWT_ENOMEM;
    } catch (const std::length_error&) {
        return BWT_ENOMEM;
    } catch (...) {
        // Nothing else is thrown; were it so, no exception may cross the interface.
        return BWT_ENOMEM;
    }
}

// Tells the caller's progress function that the work is done, while the buffer is still as it
// was, for work that has no reports of its own.
void report_done(Call& call)
{
    call.progress.report()(1);
}

int transform(unsigned char* word, size_t n, size_t* row, const bwt_options* options)
{
    Call call;
    if ((word == nullptr && n > 0) || !read_options(options, call)) {
        return BWT_EINVAL;
    }
    return status_of([&] {
        if (n <= rotation_table_entries) {
            if (rotation_table_memory(n) > call.memory_limit) {
                return BWT_ENOMEM;
            }
            if (n == 0) {
                report_done(call);
                if (row != nullptr) {
                    *row = 0;
                }
                return BWT_OK;
            }
            unsigned char last_column[rotation_table_entries];
            const std::size_t table_row = rotation_table_bwt(word, n, last_column);
            report_done(call);
            std::memcpy(word, last_column, n);
            if (row != nullptr) {
                *row = table_row;
            }
            return BWT_OK;
        }
        // The row is stored only once the transform has succeeded.
        cyclic_bwt(word, n, call.transform_settings(), row);
        return BWT_OK;
    });
}

int inverse(unsigned char* text, size_t n, size_t row, const bwt_options* options)
{
    Call call;
    if ((text == nullptr && n > 0) || !read_options(options, call)) {
        return BWT_EINVAL;
    }
    return status_of([&] {
        if (n == 0) {
            report_done(call);
            return BWT_OK;
        }
        return inverse_bwt(text, n, call.inverse_settings(row)) ? BWT_OK : BWT_ENOTBWT;
    });
}

} // namespace

extern "C" {

int bwt_transform(unsigned char* word, size_t n, const bwt_options* options)
{
    return transform(word, n, nullptr, options);
}

int bwt_transform_row(unsigned char* word, size_t n, size_t* row, const bwt_options* options)
{
    if (row == nullptr) {
        return BWT_EINVAL;
    }
    return transform(word, n, row, options);
}

int bwt_inverse(unsigned char* text, size_t n, const bwt_options* options)
{
    return inverse(text, n, 0, options);
}

int bwt_inverse_row(unsigned char* text, size_t n, size_t row, const bwt_options* options)
{
    if (row >= n) {
        return BWT_EINVAL;
    }
    return inverse(text, n, row, options);
}

uint64_t bwt_transform_memory(size_t n, const bwt_options* options)
{
    Call call;
    read_options(options, call);
    if (n <= rotation_table_entries) {
        return rotation_table_memory(n);
    }
    return cyclic_bwt_memory(n, call.transform_settings());
}

uint64_t bwt_inverse_memory(size_t n, const bwt_options* options)
{
    Call call;
    read_options(options, call);
    return inverse_bwt_memory(n, call.inverse_settings(0));
}

const char* bwt_strerror(int status)
{
    switch (status) {
    case BWT_OK:
        return "success";
    case BWT_EINVAL:
        return "invalid argument";
    case BWT_ENOMEM:
        return "out of memory";
    case BWT_ENOTBWT:
        return "not the transform of any word";
    case BWT_ECANCELED:
        return "canceled";
    default:
        return "unknown status";
    }
}

// The version's numbers as text, once the macros have been expanded.
#define BWT_TEXT(number) #number
#define BWT_VERSION_TEXT(major, minor, patch)                                                      \
    BWT_TEXT(major) "." BWT_TEXT(minor) "." BWT_TEXT(patch)

const char* bwt_version(void)
{
    return BWT_VERSION_TEXT(BWT_VERSION_MAJOR, BWT_VERSION_MINOR, BWT_VERSION_PATCH);
}

} // extern "C"
