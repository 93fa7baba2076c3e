// The Python module bwt: the functions of transforms.h with their docstrings, the module's
// exception and the library's version.
#include "errors.h"
#include "transforms.h"

#include "bwt.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// Each docstring begins with the function's signature and "--", as CPython's own built-in
// functions' do, so that inspect.signature() and help() read the signature from it.

const char* const module_doc =
    R"(The Burrows-Wheeler transform of a word's cyclic rotations, and its inverse.

The transform of a word of n bytes is the last column of the sorted table of its n cyclic
rotations, bytes compared as unsigned values: n bytes, with no end marker. The row of the table
that holds the word itself is given by transform_row() and transform_into(), and inverse() takes
it to give the word back; without it the inverse is the least rotation.

Every function takes any object with a C-contiguous buffer of bytes (bytes, bytearray,
memoryview, array.array('B'), a numpy array of uint8, mmap); the *_into functions work in place
on a writable one. The keyword arguments are the C library's options: threads (0 for as many as
help), memory_limit in bytes (0 for no bound) and progress, a callable that receives the share
of the work done, from 0.0 to 1.0, and may raise to stop the call. Calls release the GIL while
they work, and Ctrl-C stops them. A call that fails leaves its input as it was.)";

// CPython cuts the signature off only when the docstring opens with the function's own name and
// "(", and the line "--" is followed by an empty one. The name here must therefore stay equal to
// the one passed to module.def(), and the blank line must stay, or inspect.signature() finds
// nothing.
const char* const transform_doc =
    R"(transform(data, /, *, threads=0, memory_limit=0, progress=None)
--

Return the Burrows-Wheeler transform of data's bytes, as bytes of the same length.

Raises MemoryError where the work needs more than memory_limit bytes (see transform_memory())
or more than there is, and TypeError where data is not a C-contiguous buffer of bytes.)";

// For b"banana" the sorted rotations are abanan, anaban, ananab, banana, nabana, nanaba, so the
// result is (b"nnbaaa", 3). For b"abab", a power of b"ab", rows 0 and 1 are equal and the row
// given is 0.
const char* const transform_row_doc =
    R"(transform_row(data, /, *, threads=0, memory_limit=0, progress=None)
--

Return (transform, row): the transform of data's bytes, and the row of the sorted table that
holds data itself (the first of equal rows where data is a power of a shorter word), which
inverse() takes to give data back. The row of the empty word is 0.

Raises as transform() does.)";

// With b"nnbaaa", row 3 gives back b"banana", while None gives the least rotation, b"abanan".
// b"ab" is the transform of no word, since both b"ab" and b"ba" transform to b"ba".
const char* const inverse_doc =
    R"(inverse(data, /, row=None, *, threads=0, memory_limit=0, progress=None)
--

Return the word whose transform is data's bytes: its rotation at row `row` of the sorted table,
or its least rotation (row 0) where row is None.

Raises NotATransformError where no word has this transform, ValueError where row is not in
range(len(data)), MemoryError where the work needs more than memory_limit bytes (see
inverse_memory()) or more than there is, and TypeError where data is not a C-contiguous buffer
of bytes.)";

// The row is the sole return value here, and the word is overwritten: a caller that drops the row
// can get back no more than the least rotation.
const char* const transform_into_doc =
    R"(transform_into(buffer, /, *, threads=0, memory_limit=0, progress=None)
--

Replace buffer's bytes by their transform, in place with no copy, and return the row of the
sorted table that holds the word, as transform_row() does. On failure the buffer is left as it
was. Raises as transform() does, and TypeError where buffer is read-only.)";

const char* const inverse_into_doc =
    R"(inverse_into(buffer, /, row=None, *, threads=0, memory_limit=0, progress=None)
--

Replace buffer's bytes by the word whose transform they are, in place with no copy: its
rotation at `row`, or its least rotation where row is None, as inverse() gives it. On failure
the buffer is left as it was. Raises as inverse() does, and TypeError where buffer is
read-only.)";

// The figure leaves out the n bytes of the new object that transform() and transform_row() fill,
// which Python allocates outside the library's memory_limit. transform_into() has no such copy.
const char* const transform_memory_doc =
    R"(transform_memory(n, /, *, threads=0)
--

Return the most bytes that a transform of any word of n bytes allocates with these threads,
the word's own buffer not counted: a memory_limit of this much is never what fails a transform.)";

const char* const inverse_memory_doc =
    R"(inverse_memory(n, /, *, threads=0)
--

Return the most bytes that an inverse of any text of n bytes allocates with these threads, the
text's own buffer not counted: a memory_limit of this much is never what fails an inverse.)";

} // namespace

// The first macro argument names the init function that Python looks up, so it must match the name
// under which the extension is imported.
PYBIND11_MODULE(bwt, module)
{
    // The docstrings carry the signatures themselves.
    py::options options;
    // Otherwise pybind11 puts a signature line of its own before each docstring, and CPython no
    // longer finds the written one. The setting lasts as long as the `options` object, which must
    // therefore live until the last def().
    options.disable_function_signatures();

    module.doc() = module_doc;
    module.attr("__version__") = bwt_version();
    add_error_classes(module);

    // Assigning a default turns it into a Python object at once, and the definitions below share
    // these objects. The bound functions take plain handles, so pybind11 lets objects of any type
    // through, and type checks are left to the functions themselves.
    const auto threads = py::arg("threads") = 0;
    const auto memory_limit = py::arg("memory_limit") = 0;
    const auto progress = py::arg("progress") = py::none();
    const auto row = py::arg("row") = py::none();

    // pybind11 pairs the py::arg entries with the C++ parameters by position, so their order must
    // follow the declaration in transforms.h. pos_only() and kw_only() are markers and take up no
    // parameter.
    module.def("transform", &transform, transform_doc, py::arg("data"), py::pos_only(),
               py::kw_only(), threads, memory_limit, progress);
    module.def("transform_row", &transform_row, transform_row_doc, py::arg("data"), py::pos_only(),
               py::kw_only(), threads, memory_limit, progress);
    // `row` stands between the two markers, so inverse(data, 3) and inverse(data, row=3) mean the
    // same, while threads and the rest need their keywords.
    module.def("inverse", &inverse, inverse_doc, py::arg("data"), py::pos_only(), row,
               py::kw_only(), threads, memory_limit, progress);
    module.def("transform_into", &transform_into, transform_into_doc, py::arg("buffer"),
               py::pos_only(), py::kw_only(), threads, memory_limit, progress);
    module.def("inverse_into", &inverse_into, inverse_into_doc, py::arg("buffer"), py::pos_only(),
               row, py::kw_only(), threads, memory_limit, progress);
    // A memory limit or a progress function is not accepted here: passing either raises TypeError.
    module.def("transform_memory", &transform_memory, transform_memory_doc, py::arg("n"),
               py::pos_only(), py::kw_only(), threads);
    module.def("inverse_memory", &inverse_memory, inverse_memory_doc, py::arg("n"), py::pos_only(),
               py::kw_only(), threads);
}
