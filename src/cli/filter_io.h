// What the filter programs share: reading the word, transforming it, writing the line, and
// reporting a failure as one line on standard error, "NAME: what" or "NAME: what: why", with
// status 1.
#pragma once

#include "bwt.h"
#include "progress.h"

#include <cstdint>
#include <string>
#include <string_view>

// Runs a filter's `body` and returns the exit status it returns. The standard streams are first
// made to work in whole blocks. Running out of memory anywhere in the body (std::bad_alloc or
// std::length_error) is reported as "NAME: out of memory", with status 1.
int run_filter(const char* name, int (*body)());

// Writes "NAME: what" and, when `error` is not 0, ": " and the system's text for that errno
// value, as one line on standard error. Returns the failure status, 1.
int report_failure(const char* name, const char* what, int error = 0);

// Reads the first word of standard input into `word` with read_word(), which stops once the word
// is longer than `memory_limit` bytes. Returns 0, or reports "read error: ..." or "out of
// memory" and returns 1.
int read_input_word(const char* name, std::string& word, std::uint64_t memory_limit);

// Writes `bytes` and a line end to standard output and flushes it. Returns 0, or reports
// "write error: ..." and returns 1.
int write_line(const char* name, std::string_view bytes);

// A transform of bwt.h: bwt_transform or bwt_inverse.
using WordTransform = int (*)(unsigned char* bytes, size_t n, const bwt_options* options);

// The filter's whole run: reads the first word of standard input, replaces it by what
// `transform` makes of it and writes it as a line. The transform may use what memory the process
// may use beside the word, and shows its progress on the line as `phase`. Returns 0, or reports
// the failure (the library's message for the transform's) and returns 1.
int transform_input_word(const char* name, WordTransform transform, ProgressPhase phase);
