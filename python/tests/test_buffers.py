"""Every kind of buffer, read and written in place; buffers that are refused, left unchanged."""

import array
import ctypes
import mmap

import numpy
import pytest

import bwt
from rotations import reference_transform

# A word for the table of rotations and one for the suffix sorter.
WORDS = [b"mississippi", bytes((i * 37 + i // 7) % 256 for i in range(1000))]
WORD_IDS = ["short", "long"]


def anonymous_mmap(word):
    memory = mmap.mmap(-1, len(word))
    memory.write(word)
    return memory


def middle_of_bytearray(word):
    """A writable view of the word inside a longer bytearray, whose ends must stay as they are."""
    return memoryview(bytearray(b"<<" + word + b">>"))[2:-2]


# Each makes an object that holds the word's bytes.
READABLE = {
    "bytes": bytes,
    "bytearray": bytearray,
    "memoryview_of_bytes": memoryview,
    "array_B": lambda word: array.array("B", word),
    "numpy_uint8": lambda word: numpy.frombuffer(word, dtype=numpy.uint8).copy(),
    "numpy_uint8_read_only": lambda word: numpy.frombuffer(word, dtype=numpy.uint8),
    "numpy_2d": lambda word: numpy.frombuffer(word[:10], dtype=numpy.uint8).reshape(2, 5).copy(),
    "mmap": anonymous_mmap,
    "ctypes_char": lambda word: (ctypes.c_char * len(word)).from_buffer_copy(word),
    "ctypes_ubyte": lambda word: (ctypes.c_ubyte * len(word)).from_buffer_copy(word),
    "middle_of_bytearray": middle_of_bytearray,
}
WRITABLE = {
    name: make
    for name, make in READABLE.items()
    if name not in ("bytes", "memoryview_of_bytes", "numpy_uint8_read_only")
}


def contents(buffer):
    return memoryview(buffer).tobytes()


def snapshot(data):
    """The bytes of what has a buffer, else the object itself."""
    try:
        return contents(data)
    except TypeError:
        return data


@pytest.mark.parametrize("word", WORDS, ids=WORD_IDS)
@pytest.mark.parametrize("kind", READABLE)
def test_reads_every_buffer_kind(kind, word):
    data = READABLE[kind](word)
    given = contents(data)
    expected, row = reference_transform(given)
    assert bwt.transform(data) == expected
    assert bwt.transform_row(data) == (expected, row)
    transformed = READABLE[kind](expected) if kind != "numpy_2d" else expected
    assert bwt.inverse(transformed, row) == given
    assert contents(data) == given


@pytest.mark.parametrize("word", WORDS, ids=WORD_IDS)
@pytest.mark.parametrize("kind", WRITABLE)
def test_writes_every_writable_kind_in_place(kind, word):
    buffer = WRITABLE[kind](word)
    given = contents(buffer)
    expected, row = reference_transform(given)
    address = ctypes.addressof(ctypes.c_char.from_buffer(buffer))
    assert bwt.transform_into(buffer) == row
    assert contents(buffer) == expected
    # The same memory was written: no copy was made.
    assert ctypes.addressof(ctypes.c_char.from_buffer(buffer)) == address
    assert bwt.inverse_into(buffer, row) is None
    assert contents(buffer) == given


def test_writes_only_inside_the_view():
    outer = bytearray(b"<<banana>>")
    bwt.transform_into(memoryview(outer)[2:-2])
    assert outer == bytearray(b"<<nnbaaa>>")
    bwt.inverse_into(memoryview(outer)[2:-2])
    assert outer == bytearray(b"<<abanan>>")


def read_only_mmap(tmp_path):
    path = tmp_path / "word"
    path.write_bytes(b"banana")
    with open(path, "rb") as file:
        return mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)


# Objects that are not a C-contiguous run of bytes.
NOT_BYTES = {
    "str": lambda: "banana",
    "int": lambda: 6,
    "none": lambda: None,
    "list": lambda: list(b"banana"),
    "numpy_int32": lambda: numpy.arange(6, dtype=numpy.int32),
    "numpy_float64": lambda: numpy.zeros(6),
    "numpy_int8": lambda: numpy.arange(6, dtype=numpy.int8),
    "numpy_bool": lambda: numpy.ones(6, dtype=bool),
    "array_i": lambda: array.array("i", [1, 2, 3]),
    "memoryview_cast_I": lambda: memoryview(bytearray(8)).cast("I"),
    "numpy_strided": lambda: numpy.arange(12, dtype=numpy.uint8)[::2],
    "numpy_fortran_order": lambda: numpy.asfortranarray(
        numpy.arange(6, dtype=numpy.uint8).reshape(2, 3)
    ),
    "memoryview_strided": lambda: memoryview(bytearray(b"bananas"))[::2],
}
READING = [bwt.transform, bwt.transform_row, bwt.inverse]
WRITING = [bwt.transform_into, bwt.inverse_into]


@pytest.mark.parametrize("function", READING + WRITING, ids=lambda function: function.__name__)
@pytest.mark.parametrize("kind", NOT_BYTES)
def test_refuses_what_is_not_a_contiguous_run_of_bytes(kind, function):
    data = NOT_BYTES[kind]()
    before = snapshot(data)
    with pytest.raises(TypeError):
        function(data)
    assert snapshot(data) == before


@pytest.mark.parametrize("function", WRITING, ids=lambda function: function.__name__)
@pytest.mark.parametrize(
    "make",
    [
        lambda tmp_path: b"nnbaaa",
        lambda tmp_path: memoryview(b"nnbaaa"),
        lambda tmp_path: numpy.frombuffer(b"nnbaaa", dtype=numpy.uint8),
        read_only_mmap,
    ],
    ids=["bytes", "memoryview_of_bytes", "numpy_read_only", "mmap_read_only"],
)
def test_refuses_to_write_read_only_buffers(make, function, tmp_path):
    buffer = make(tmp_path)
    before = contents(buffer)
    with pytest.raises(TypeError, match="writable"):
        function(buffer)
    assert contents(buffer) == before
