// The process's one progress line: "bwt: reading 1.2 GB", then "bwt: sorting 42%", rewritten in
// place on standard error. It is shown only when standard error is a terminal (on Windows, a
// console) and only once the work has lasted about a second; otherwise nothing is ever written.
//
// The functions are free, allocate nothing and may be called at any time: before
// progress_begin(), and in a process whose standard error is not a terminal, they do nothing.
// They keep one line's state without locks: call them from one thread at a time.
#pragma once

#include <cstdint>

enum class ProgressPhase {
    reading,   // "reading": `done` counts the bytes read so far
    sorting,   // "sorting": a share of the sort done
    inverting, // "inverting": a share of the inverse transform done
};

// Starts the clock from which the line waits its second, and decides once whether standard error
// is a terminal. `program` names the program at the start of the line; it must stay valid for
// the rest of the process (a string literal). Called once, by run_filter().
void progress_begin(const char* program);

// Reports that `phase` has got `done` units of `total` done (total < 2^57; done past the total
// counts as all). The line shows the whole percentage; for reading, whose total is unknown, it
// shows `done` as bytes and `total` is not used.
//
// Cost: outside reading, a call that leaves the whole percentage unchanged costs one division
// and a comparison, so calls every few thousand units of work are cheap. The clock is read only
// when the percentage or the phase changes, and on every call for reading, which the reader
// makes once per read from the stream. The line is redrawn at most about ten times a second, at
// once when the phase changes.
void progress(ProgressPhase phase, std::uint64_t done, std::uint64_t total);

// Clears the line when one is shown, leaving the cursor at the start of the empty line, so that
// what is written next stands alone. Called before anything is written to standard output and
// before any error message, which may go to the same terminal.
void progress_erase();
