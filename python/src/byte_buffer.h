// The bytes of a Python object, through the buffer protocol.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

// Whether the bytes are only read, or written in place.
enum class Access { read, write };

// Holds a Python object's buffer for its own lifetime, so that the object can neither free nor
// resize the memory while a call works on it with the GIL released. Construct and destroy it
// with the GIL held.
class ByteBuffer {
  public:
    // Takes `object`'s buffer. Raises TypeError where the object has none, where its items are
    // not bytes (format 'B' or 'c'), where it is not C-contiguous, and for Access::write where
    // it is read-only. `function` names the caller in the messages.
    ByteBuffer(pybind11::handle object, Access access, const char* function);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    unsigned char* data() const { return static_cast<unsigned char*>(view_.buf); }
    std::size_t size() const { return static_cast<std::size_t>(view_.len); }

  private:
    Py_buffer view_{};
};
