/*
 * Turns Python arguments into calls of the C library and its results into Python objects. The
 * functions that transform or invert first build a LibraryCall, then take the ByteBuffer, then
 * read the row if they have one, so unusable arguments raise before any work starts. Those that
 * return bytes go through on_copy(), which works on a fresh bytes object, and the *_into ones hand
 * the caller's own memory to the library. A row found by the library comes back through a captured
 * local, to be read once the run has returned. The two memory functions need no LibraryCall and
 * keep the GIL.
 */
#include "transforms.h"

#include "arguments.h"
#include "byte_buffer.h"
#include "library_call.h"

#include "bwt.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace py = pybind11;

namespace {

// Runs `work(bytes, n, options)` on a new bytes object that starts as a copy of `source`, and
// returns it. The copy is made with the GIL released too, since a word may be gigabytes.
template <class Work> py::bytes on_copy(const ByteBuffer& source, LibraryCall& call, Work work)
{
    const std::size_t n = source.size();
    // A null source asks for a bytes object with unset contents, filled by the memcpy below.
    // reinterpret_steal takes over the new reference, so the object is freed if the run throws.
    auto result = py::reinterpret_steal<py::bytes>(
        PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(n)));
    // CPython has already set the exception, such as MemoryError; this carries it through C++
    // unchanged.
    if (!result) {
        throw py::error_already_set();
    }
    // The new object is referenced from here only, so it may be written before it is returned.
    auto* copy = reinterpret_cast<unsigned char*>(PyBytes_AsString(result.ptr()));
    // This body runs without the GIL and so keeps to raw pointers and sizes. When the work fails,
    // run() throws and the half-worked copy never reaches Python.
    call.run([&](const bwt_options* options) {
        // An empty buffer may have a null address, which memcpy must not be given even for 0
        // bytes.
        if (n > 0) {
            std::memcpy(copy, source.data(), n);
        }
        return work(copy, n, options);
    });
    return result;
}

// Replaces text[0..n) by the rotation at `row`, or by the least rotation where there is none.
int inverse_in_place(unsigned char* text, std::size_t n, std::optional<std::size_t> row,
                     const bwt_options* options)
{
    // The test asks whether a row was given, not whether it is nonzero: row 0 still goes to
    // bwt_inverse_row.
    return row ? bwt_inverse_row(text, n, *row, options) : bwt_inverse(text, n, options);
}

} // namespace

py::bytes transform(py::handle data, py::handle threads, py::handle memory_limit,
                    py::handle progress)
{
    LibraryCall call(threads, memory_limit, progress);
    const ByteBuffer source(data, Access::read, "transform");
    return on_copy(source, call, bwt_transform);
}

py::tuple transform_row(py::handle data, py::handle threads, py::handle memory_limit,
                        py::handle progress)
{
    LibraryCall call(threads, memory_limit, progress);
    const ByteBuffer source(data, Access::read, "transform_row");
    std::size_t row = 0;
    py::bytes result =
        on_copy(source, call, [&](unsigned char* word, std::size_t n, const bwt_options* options) {
            // The library writes `row` while on_copy() runs, so it holds the answer only after
            // that call has returned.
            return bwt_transform_row(word, n, &row, options);
        });
    return py::make_tuple(result, row);
}

py::bytes inverse(py::handle data, py::handle row, py::handle threads, py::handle memory_limit,
                  py::handle progress)
{
    LibraryCall call(threads, memory_limit, progress);
    const ByteBuffer source(data, Access::read, "inverse");
    // The row is checked against the length, so the buffer must come first; reading it before
    // on_copy() spares the copy when the row is out of range.
    const std::optional<std::size_t> index = row_argument(row, source.size());
    return on_copy(source, call,
                   [&](unsigned char* text, std::size_t n, const bwt_options* options) {
                       return inverse_in_place(text, n, index, options);
                   });
}

py::int_ transform_into(py::handle buffer, py::handle threads, py::handle memory_limit,
                        py::handle progress)
{
    LibraryCall call(threads, memory_limit, progress);
    const ByteBuffer target(buffer, Access::write, "transform_into");
    std::size_t row = 0;
    // `target` must outlive the run, since the library writes straight into its memory. On failure
    // run() throws, so no row is returned.
    call.run([&](const bwt_options* options) {
        return bwt_transform_row(target.data(), target.size(), &row, options);
    });
    return py::int_(row);
}

void inverse_into(py::handle buffer, py::handle row, py::handle threads, py::handle memory_limit,
                  py::handle progress)
{
    LibraryCall call(threads, memory_limit, progress);
    const ByteBuffer target(buffer, Access::write, "inverse_into");
    const std::optional<std::size_t> index = row_argument(row, target.size());
    call.run([&](const bwt_options* options) {
        return inverse_in_place(target.data(), target.size(), index, options);
    });
}

py::int_ transform_memory(py::handle n, py::handle threads)
{
    // The bound is the largest size_t, so the cast below cannot cut the number short, even where
    // size_t has 32 bits.
    const auto length = count_argument(n, "n", std::numeric_limits<std::size_t>::max());
    const bwt_options options = threads_option(threads);
    return py::int_(bwt_transform_memory(static_cast<std::size_t>(length), &options));
}

py::int_ inverse_memory(py::handle n, py::handle threads)
{
    const auto length = count_argument(n, "n", std::numeric_limits<std::size_t>::max());
    const bwt_options options = threads_option(threads);
    return py::int_(bwt_inverse_memory(static_cast<std::size_t>(length), &options));
}
