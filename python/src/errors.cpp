#include "errors.h"

#include "bwt.h"

namespace py = pybind11;

namespace {

// bwt.NotATransformError. The reference is kept for the life of the process and never given
// back: a static object's destructor would run after the interpreter has been finalized.
PyObject* not_a_transform_error = nullptr;

} // namespace

void add_error_classes(py::module_& module)
{
    not_a_transform_error = PyErr_NewExceptionWithDoc(
        "bwt.NotATransformError",
        "No word has the text as its transform: the inverse functions raise it and leave their "
        "input as it was.",
        PyExc_ValueError, nullptr);
    if (not_a_transform_error == nullptr) {
        throw py::error_already_set();
    }
    module.add_object("NotATransformError", not_a_transform_error);
}

void raise_error(PyObject* type, const std::string& message)
{
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

void raise_for_status(int status)
{
    const char* message = bwt_strerror(status);
    switch (status) {
    case BWT_ENOTBWT:
        raise_error(not_a_transform_error, message);
    case BWT_ENOMEM:
        raise_error(PyExc_MemoryError, message);
    case BWT_EINVAL:
        raise_error(PyExc_ValueError, message);
    default:
        // BWT_ECANCELED comes only with the exception that stopped the call, raised instead.
        raise_error(PyExc_RuntimeError, std::string("libbwt: ") + message);
    }
}
