// Python's exceptions for the module's failures: the C library's statuses and bad arguments.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

// Adds bwt.NotATransformError, a subclass of ValueError, to `module`.
void add_error_classes(pybind11::module_& module);

// Raises the Python exception `type` (such as PyExc_OverflowError) with `message`.
[[noreturn]] void raise_error(PyObject* type, const std::string& message);

// Raises the exception that fits a status of bwt.h other than BWT_OK: NotATransformError,
// MemoryError, ValueError; RuntimeError for a status that no call of this module should see.
[[noreturn]] void raise_for_status(int status);
