/*
 * libbwt: the Burrows-Wheeler transform of a word's cyclic rotations and its inverse.
 *
 * The transform of a word of n bytes is the last column of the sorted table of its n cyclic
 * rotations, bytes compared as unsigned values: n bytes, in the plain form with no end marker.
 * The row of the table that holds the word itself is given on request; without it the transform
 * fixes the word only up to rotation. Any byte values, and any length the memory holds: the
 * work takes about 5 bytes per byte of the word (9 from 2^32 bytes on).
 *
 * Every function works in place on the caller's buffer and returns a status. On every failure
 * the buffer holds exactly the bytes it held before the call. The library keeps no global state
 * and writes to no stream: calls on different buffers may run at the same time on different
 * threads.
 */
#ifndef BWT_H
#define BWT_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) || !defined(__GNUC__)
#define BWT_EXPORT
#else
#define BWT_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version; bwt_version() gives the one that is linked. */
#define BWT_VERSION_MAJOR 1
#define BWT_VERSION_MINOR 0
#define BWT_VERSION_PATCH 0

/* Statuses. Errors are negative; their values never change. */
#define BWT_OK 0
#define BWT_EINVAL (-1)    /* a NULL buffer with n > 0, a row out of range, a bad options size */
#define BWT_ENOMEM (-2)    /* the call needs more than memory_limit, or memory ran out */
#define BWT_ENOTBWT (-3)   /* no word has this text as its transform */
#define BWT_ECANCELED (-4) /* the progress function asked to stop */

/*
 * How a call runs. Start from BWT_OPTIONS_INIT and set the fields you need; `size` tells the
 * library how much of the struct the caller knows of, so that later versions can add fields.
 */
typedef struct bwt_options {
    /* sizeof(bwt_options) as the caller was built. */
    size_t size;
    /*
     * The most threads the call may use, the caller's own included: 0 for as many as help,
     * from the CPUs this process may run on (at most 8, and one for words under 2^20 bytes).
     * A thread that cannot be started means fewer threads, never a failure. Callers that make
     * many calls at the same time should pass 1.
     */
    unsigned threads;
    /*
     * The most bytes that the call's allocations may hold at once, thread stacks aside, as
     * bwt_transform_memory() and bwt_inverse_memory() count them: a call that needs more fails
     * with BWT_ENOMEM before it changes the buffer. 0 for no bound but the allocator's.
     */
    uint64_t memory_limit;
    /*
     * NULL, or a function called on the calling thread with the share of the work done, from 0
     * to 1, never going down: at the ends of the sort's phases (some tens of calls) and of the
     * inverse's pieces; on success the last call has share_done exactly 1.0. A non-zero return
     * stops the call with BWT_ECANCELED. It must return normally (no exception, no longjmp).
     */
    int (*progress)(double share_done, void* context);
    /* Passed to `progress` unchanged. */
    void* context;
} bwt_options;

#define BWT_OPTIONS_INIT                                                                           \
    {                                                                                              \
        sizeof(bwt_options), 0, 0, NULL, NULL                                                      \
    }

/*
 * Replaces word[0..n) by its transform: the last column of the sorted table of its rotations,
 * n bytes. `word` is owned by the caller and may hold any bytes. `options` may be NULL for the
 * defaults. Words of up to 256 bytes are sorted as a table of rotations; longer ones by the
 * suffix sorter on the word's primitive root, so a power of a short root costs little.
 *
 * Allocates bwt_transform_memory(n) bytes at most, all of it before the word changes. Accepts
 * any n whose need fits in memory (below 2^32 bytes on 32-bit systems).
 *
 * Returns BWT_OK; BWT_EINVAL where word is NULL and n > 0 or options->size is too small;
 * BWT_ENOMEM; BWT_ECANCELED.
 */
BWT_EXPORT int bwt_transform(unsigned char* word, size_t n, const bwt_options* options);

/*
 * As bwt_transform(), and stores in *row the row of the sorted table that holds the word itself
 * (the first of equal rows where the word is a power): the row that bwt_inverse_row() takes to
 * give the word back. `row` must not be NULL (BWT_EINVAL); it is left alone on failure. For
 * n == 0 the row is 0, and the empty word has no row to give back. The sort notes the row as
 * it goes, so this costs what bwt_transform() does.
 */
BWT_EXPORT int bwt_transform_row(unsigned char* word, size_t n, size_t* row,
                                 const bwt_options* options);

/*
 * Replaces text[0..n) by the least rotation of the word whose transform it is: row 0 of that
 * word's table, n bytes. The empty text is the transform of the empty word.
 *
 * Allocates bwt_inverse_memory(n) bytes at most, all of it before the text changes. Any n
 * whose need fits in memory.
 *
 * Returns BWT_OK; BWT_ENOTBWT where no word has this transform; BWT_EINVAL where text is NULL
 * and n > 0 or options->size is too small; BWT_ENOMEM; BWT_ECANCELED.
 */
BWT_EXPORT int bwt_inverse(unsigned char* text, size_t n, const bwt_options* options);

/*
 * As bwt_inverse(), but gives back the rotation at row `row` of the sorted table, so that the
 * row from bwt_transform_row() gives back the word itself. `row` >= n is BWT_EINVAL.
 */
BWT_EXPORT int bwt_inverse_row(unsigned char* text, size_t n, size_t row,
                               const bwt_options* options);

/*
 * The most bytes that bwt_transform() (or bwt_transform_row()) allocates for any word of n
 * bytes with these options (NULL for the defaults), the word's own buffer not counted; computed
 * in 64 bits, so it may exceed SIZE_MAX. The suffix array of 4 n (n / 8 more from 2^31
 * bytes on, 8 n from 2^32), buffers of n / 4 and at least 512 KiB, and at most about 1.1 MiB of
 * tables and 25 KiB per thread: 4.25 n + 1.6 MiB for a block of 2^20 bytes. A call on a
 * typical word takes close to it, so a limit of this figure refuses no call that would fit.
 */
BWT_EXPORT uint64_t bwt_transform_memory(size_t n, const bwt_options* options);

/*
 * The most bytes that bwt_inverse() (or bwt_inverse_row()) allocates for any text of n bytes
 * with these options (NULL for the defaults), the text's own buffer not counted: 4 n below 2^32
 * bytes, 8 n beyond, plus some MiB, about 2 more for each thread.
 */
BWT_EXPORT uint64_t bwt_inverse_memory(size_t n, const bwt_options* options);

/* A message for a status, such as "out of memory"; never NULL, and unknown statuses get one. */
BWT_EXPORT const char* bwt_strerror(int status);

/* The linked library's version, such as "1.0.0". */
BWT_EXPORT const char* bwt_version(void);

#ifdef __cplusplus
}
#endif

#endif /* BWT_H */
