#include "library_call.h"

#include "arguments.h"
#include "errors.h"

#include <cstdint>
#include <limits>

namespace py = pybind11;

bwt_options threads_option(py::handle threads)
{
    bwt_options options = BWT_OPTIONS_INIT;
    options.threads = static_cast<unsigned>(
        count_argument(threads, "threads", std::numeric_limits<unsigned>::max()));
    return options;
}

LibraryCall::LibraryCall(py::handle threads, py::handle memory_limit, py::handle progress)
    : options_(threads_option(threads)), progress_(py::reinterpret_borrow<py::object>(progress))
{
    options_.memory_limit =
        count_argument(memory_limit, "memory_limit", std::numeric_limits<std::uint64_t>::max());
    if (!progress_.is_none() && PyCallable_Check(progress_.ptr()) == 0) {
        raise_error(PyExc_TypeError, "progress must be callable or None");
    }
    // The library reports even where the caller has no progress function, so that Ctrl-C is
    // seen during the call and not only once it has ended.
    options_.progress = report;
    options_.context = this;
}

int LibraryCall::report(double share_done, void* context)
{
    auto& call = *static_cast<LibraryCall*>(context);
    py::gil_scoped_acquire held;
    try {
        // Runs Python's signal handlers, which raise KeyboardInterrupt for SIGINT; only the
        // main thread runs them, so on other threads this finds nothing.
        if (PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
        if (!call.progress_.is_none()) {
            call.progress_(share_done);
        }
        return 0;
    } catch (...) {
        // No exception may cross the C library: it is kept, and the non-zero return stops the
        // call with the buffer as it was.
        call.stopped_by_ = std::current_exception();
        return 1;
    }
}

void LibraryCall::finish(int status)
{
    if (stopped_by_) {
        std::rethrow_exception(stopped_by_);
    }
    if (status != BWT_OK) {
        raise_for_status(status);
    }
}
