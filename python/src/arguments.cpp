#include "arguments.h"

#include "errors.h"

#include <string>

namespace py = pybind11;

namespace {

// `value` as a Python int, through __index__ as Python's own functions read ints: TypeError for
// a float, a str or anything else that is not one.
py::int_ as_int(py::handle value)
{
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::int_>(index);
}

} // namespace

std::uint64_t count_argument(py::handle value, const char* name, std::uint64_t most)
{
    const py::int_ count = as_int(value);
    if (count < py::int_(0)) {
        raise_error(PyExc_ValueError, std::string(name) + " must not be negative");
    }
    if (count > py::int_(most)) {
        raise_error(PyExc_OverflowError,
                    std::string(name) + " must be at most " + std::to_string(most));
    }
    return count.cast<std::uint64_t>();
}

std::optional<std::size_t> row_argument(py::handle row, std::size_t n)
{
    if (row.is_none()) {
        return std::nullopt;
    }
    const py::int_ index = as_int(row);
    if (index < py::int_(0) || index >= py::int_(n)) {
        raise_error(PyExc_ValueError, "row " + py::repr(index).cast<std::string>() +
                                          " is out of range for a text of " + std::to_string(n) +
                                          " bytes");
    }
    return index.cast<std::size_t>();
}
