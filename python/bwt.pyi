"""The Burrows-Wheeler transform of a word's cyclic rotations, and its inverse."""

from collections.abc import Callable

from _typeshed import ReadableBuffer, WriteableBuffer

__version__: str

class NotATransformError(ValueError): ...

def transform(
    data: ReadableBuffer,
    /,
    *,
    threads: int = 0,
    memory_limit: int = 0,
    progress: Callable[[float], object] | None = None,
) -> bytes: ...
def transform_row(
    data: ReadableBuffer,
    /,
    *,
    threads: int = 0,
    memory_limit: int = 0,
    progress: Callable[[float], object] | None = None,
) -> tuple[bytes, int]: ...
def inverse(
    data: ReadableBuffer,
    /,
    row: int | None = None,
    *,
    threads: int = 0,
    memory_limit: int = 0,
    progress: Callable[[float], object] | None = None,
) -> bytes: ...
def transform_into(
    buffer: WriteableBuffer,
    /,
    *,
    threads: int = 0,
    memory_limit: int = 0,
    progress: Callable[[float], object] | None = None,
) -> int: ...
def inverse_into(
    buffer: WriteableBuffer,
    /,
    row: int | None = None,
    *,
    threads: int = 0,
    memory_limit: int = 0,
    progress: Callable[[float], object] | None = None,
) -> None: ...
def transform_memory(n: int, /, *, threads: int = 0) -> int: ...
def inverse_memory(n: int, /, *, threads: int = 0) -> int: ...
