// One call of the C library from Python: the options read from the keyword arguments, the GIL
// released while the library works, and at each of its progress reports Ctrl-C and the
// caller's progress function, either of which stops the call.
#pragma once

#include "bwt.h"

#include <pybind11/pybind11.h>

#include <exception>

// The options of a call that only counts memory: `threads` read as bwt_options.threads.
bwt_options threads_option(pybind11::handle threads);

class LibraryCall {
  public:
    // Reads the keyword arguments: threads (0 for as many as help), memory_limit in bytes (0 for
    // no bound) and progress (None, or a callable that takes the share of the work done).
    LibraryCall(pybind11::handle threads, pybind11::handle memory_limit, pybind11::handle progress);
    // The options point at this object: it stays where it was made.
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

    // Calls `work(options)`, which returns a status of bwt.h, with the GIL released, then raises
    // the exception that stopped it (KeyboardInterrupt, or what the progress function raised)
    // or the one that fits its status. `work` must not touch Python objects.
    template <class Work> void run(Work work)
    {
        int status = BWT_OK;
        {
            pybind11::gil_scoped_release released;
            status = work(&options_);
        }
        finish(status);
    }

  private:
    // The library's progress function: called on the calling thread, it takes the GIL back.
    static int report(double share_done, void* context);
    void finish(int status);

    bwt_options options_ = BWT_OPTIONS_INIT;
    pybind11::object progress_;
    // What a report caught, raised once the call has returned.
    std::exception_ptr stopped_by_;
};
