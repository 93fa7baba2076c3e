#include "errors.h"

#include "bwt.h"

namespace py = pybind11;

void add_error_classes(py::module_& module)
{
    auto& not_a_transform =
        py::register_exception<NotATransform>(module, "NotATransformError", PyExc_ValueError);
    not_a_transform.attr("__doc__") = "No word has the text as its transform: the inverse "
                                      "functions raise it and leave their input as it was.";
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
        throw NotATransform(message);
    case BWT_ENOMEM:
        raise_error(PyExc_MemoryError, message);
    case BWT_EINVAL:
        raise_error(PyExc_ValueError, message);
    default:
        // BWT_ECANCELED comes only with the exception that stopped the call, raised instead.
        raise_error(PyExc_RuntimeError, std::string("libbwt: ") + message);
    }
}
