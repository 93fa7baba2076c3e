#include "byte_buffer.h"

#include "errors.h"

#include <string>
#include <string_view>

namespace py = pybind11;

namespace {

// Whether the buffer's items are single bytes: the format 'B' (unsigned char, also meant by no
// format at all) or 'c' (char), with or without a byte-order mark.
bool holds_bytes(const Py_buffer& view)
{
    if (view.itemsize != 1) {
        return false;
    }
    if (view.format == nullptr) {
        return true;
    }
    std::string_view format = view.format;
    if (!format.empty() &&
        std::string_view("@=<>!").find(format.front()) != std::string_view::npos) {
        format.remove_prefix(1);
    }
    return format == "B" || format == "c";
}

std::string type_name(py::handle object)
{
    return Py_TYPE(object.ptr())->tp_name;
}

} // namespace

ByteBuffer::ByteBuffer(py::handle object, Access access, const char* function)
{
    const std::string wanted =
        access == Access::write ? "a writable bytes-like object" : "a bytes-like object";
    const std::string refused = std::string(function) + "() argument must be " + wanted + ", not ";
    if (PyObject_CheckBuffer(object.ptr()) == 0) {
        raise_error(PyExc_TypeError, refused + "'" + type_name(object) + "'");
    }
    // Strides and format are asked for so that any exporter can answer; the checks below then
    // keep only what is a plain run of bytes.
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_RECORDS_RO) != 0) {
        throw py::error_already_set();
    }
    std::string fault;
    if (!holds_bytes(view_)) {
        fault = "a buffer of items of format '" +
                std::string(view_.format == nullptr ? "B" : view_.format) + "' (" +
                std::to_string(view_.itemsize) + " bytes each)";
    } else if (PyBuffer_IsContiguous(&view_, 'C') == 0) {
        fault = "a buffer that is not C-contiguous";
    } else if (access == Access::write && view_.readonly != 0) {
        fault = "read-only '" + type_name(object) + "'";
    }
    if (!fault.empty()) {
        PyBuffer_Release(&view_);
        raise_error(PyExc_TypeError, refused + fault);
    }
}

ByteBuffer::~ByteBuffer()
{
    PyBuffer_Release(&view_);
}
