"""Failures raise Python's own exceptions and leave the input as it was."""

import numpy
import pytest

import bwt

LONG_WORD = bytes((i * 131 + i // 5) % 251 for i in range(1000))
# Sorted bytes, with more than one value, are the transform of no word: every byte would be
# followed in the word by itself.
SORTED_TEXTS = [b"ab", b"aabb", bytes(sorted(LONG_WORD))]


def call(function, data, **options):
    """Calls a function of the module on a copy of data, in place for the _into functions, and
    checks that the copy is unchanged when the call raises."""
    buffer = bytearray(data)
    try:
        return function(buffer, **options)
    except Exception:
        assert buffer == data, "the failed call changed its input"
        raise


INVERSES = [bwt.inverse, bwt.inverse_into]
INVERSE_IDS = ["inverse", "inverse_into"]


@pytest.mark.parametrize("function", INVERSES, ids=INVERSE_IDS)
@pytest.mark.parametrize("text", SORTED_TEXTS, ids=["ab", "aabb", "sorted_1000"])
def test_not_a_transform(function, text):
    assert issubclass(bwt.NotATransformError, ValueError)
    with pytest.raises(bwt.NotATransformError):
        call(function, text)
    with pytest.raises(bwt.NotATransformError):
        call(function, text, row=1)


ALL_FUNCTIONS = [bwt.transform, bwt.transform_row, bwt.transform_into, *INVERSES]
FUNCTION_IDS = [function.__name__ for function in ALL_FUNCTIONS]


@pytest.mark.parametrize("function", ALL_FUNCTIONS, ids=FUNCTION_IDS)
@pytest.mark.parametrize("word", [b"nnbaaa", bwt.transform(LONG_WORD)], ids=["short", "long"])
def test_memory_limit(function, word):
    with pytest.raises(MemoryError):
        call(function, word, memory_limit=1)
    counted = bwt.inverse_memory if function in INVERSES else bwt.transform_memory
    # The count is the most that any word of this length needs: a limit of that much is enough.
    call(function, word, memory_limit=counted(len(word)))


@pytest.mark.parametrize("function", INVERSES, ids=INVERSE_IDS)
@pytest.mark.parametrize(
    "text, row, error",
    [
        (b"nnbaaa", -1, ValueError),
        (b"nnbaaa", 6, ValueError),
        (b"nnbaaa", 2**70, ValueError),
        (b"nnbaaa", -(2**70), ValueError),
        (b"", 0, ValueError),
        (b"nnbaaa", "1", TypeError),
        (b"nnbaaa", 1.0, TypeError),
    ],
    ids=["negative", "past_the_end", "huge", "huge_negative", "empty_text", "str", "float"],
)
def test_bad_rows(function, text, row, error):
    with pytest.raises(error):
        call(function, text, row=row)


def test_rows_take_ints_as_python_does():
    assert bwt.inverse(b"nnbaaa", numpy.int64(3)) == b"banana"
    assert bwt.inverse(b"nnbaaa", row=True) == b"anaban"


BAD_OPTIONS = [
    ({"threads": -1}, ValueError),
    ({"threads": 2**32}, OverflowError),
    ({"threads": 1.5}, TypeError),
    ({"threads": "2"}, TypeError),
    ({"threads": None}, TypeError),
    ({"memory_limit": -1}, ValueError),
    ({"memory_limit": 2**64}, OverflowError),
    ({"memory_limit": 1e9}, TypeError),
    ({"progress": 5}, TypeError),
    ({"no_such_option": 1}, TypeError),
]


@pytest.mark.parametrize("function", ALL_FUNCTIONS, ids=FUNCTION_IDS)
@pytest.mark.parametrize("options, error", BAD_OPTIONS, ids=[str(case) for case, _ in BAD_OPTIONS])
def test_bad_options(function, options, error):
    with pytest.raises(error):
        call(function, b"nnbaaa", **options)


def test_options_in_range():
    assert bwt.transform(b"banana", threads=2**32 - 1, memory_limit=2**64 - 1) == b"nnbaaa"
    assert bwt.transform(LONG_WORD, threads=numpy.uint8(3)) == bwt.transform(LONG_WORD, threads=1)


def test_options_are_keyword_only():
    with pytest.raises(TypeError):
        bwt.transform(b"banana", 1)
    with pytest.raises(TypeError):
        bwt.inverse(b"nnbaaa", 3, 1)


@pytest.mark.parametrize(
    "function", [bwt.transform_memory, bwt.inverse_memory], ids=["for_transform", "for_inverse"]
)
def test_memory_counts(function):
    small, large = function(1000), function(10**9)
    assert isinstance(small, int) and 0 < small < large
    # Past 2^32 bytes the count need not fit in 32 bits, and is given whole.
    assert function(2**40) > 4 * 2**40
    assert function(10**9, threads=1) > 0
    for n, error in [(-1, ValueError), (2**64, OverflowError), (1.0, TypeError)]:
        with pytest.raises(error):
            function(n)
