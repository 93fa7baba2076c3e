"""The interpreter goes on during a call: the GIL is released, the progress function runs on the
calling thread, and Ctrl-C or an exception in the progress function stops the call."""

import concurrent.futures
import os
import signal
import threading

import numpy
import pytest

import bwt
from rotations import reference_transform

# Long enough that the work takes some time between the library's progress reports.
LARGE = 2**26


@pytest.fixture(scope="module")
def large_word():
    return numpy.random.default_rng(56).integers(0, 256, size=LARGE, dtype=numpy.uint8).tobytes()


SHORT_WORD = b"mississippi"
LONG_WORD = bytes((i * 131 + i // 5) % 251 for i in range(1000))
IN_PLACE = [bwt.transform_into, bwt.inverse_into]


def calls(word):
    """(function, its argument) for each function of the module on `word` or its transform."""
    transform, row = reference_transform(word)
    return [
        (bwt.transform, word),
        (bwt.transform_row, word),
        (bwt.transform_into, word),
        (bwt.inverse, transform),
        (bwt.inverse_into, transform),
    ]


CALLS = [
    pytest.param(function, argument, id=f"{function.__name__}-{size}")
    for size, word in [("short", SHORT_WORD), ("long", LONG_WORD)]
    for function, argument in calls(word)
]


def run(function, argument, progress):
    """Calls the function with the progress function, on a bytearray where it works in place."""
    return function(bytearray(argument) if function in IN_PLACE else argument, progress=progress)


@pytest.mark.parametrize("function, argument", CALLS)
def test_progress_runs_on_the_calling_thread_up_to_one(function, argument):
    shares = []
    threads = set()

    def progress(share):
        shares.append(share)
        threads.add(threading.get_ident())

    run(function, argument, progress)
    assert shares and shares == sorted(shares) and shares[-1] == 1.0 and shares[0] >= 0.0
    assert threads == {threading.get_ident()}


class Stop(Exception):
    pass


@pytest.mark.parametrize("stop_at", [1, 2], ids=["first_report", "second_report"])
@pytest.mark.parametrize("function, argument", CALLS)
def test_exception_in_progress_stops_the_call(function, argument, stop_at):
    data = bytearray(argument) if function in IN_PLACE else argument
    reports = []

    def progress(share):
        reports.append(share)
        if len(reports) == stop_at:
            raise Stop(share)

    try:
        function(data, progress=progress)
    except Stop:
        # Stopped at that report, with the buffer as it was.
        assert len(reports) == stop_at
        assert data == argument
    else:
        # A call may report only once, at its end; then only the first report can stop it.
        assert stop_at > len(reports)


def test_other_threads_run_during_a_call(large_word):
    # The progress function is a built-in one: it runs no Python code, so the other thread can
    # run between the first report and the last only if the call released the GIL.
    shares = []
    done = threading.Event()
    iterations_during_the_call = 0

    def count():
        nonlocal iterations_during_the_call
        while not done.is_set():
            if shares and shares[-1] < 1.0:
                iterations_during_the_call += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        transform = bwt.transform(large_word, progress=shares.append)
    finally:
        done.set()
        counter.join()
    assert shares[0] < 1.0 and shares[-1] == 1.0
    assert iterations_during_the_call > 0
    assert len(transform) == LARGE


def test_keyboard_interrupt_stops_a_long_call(large_word):
    buffer = bytearray(large_word)
    started = threading.Event()

    def interrupt():
        # The GIL comes to this thread once the call has released it.
        started.wait()
        os.kill(os.getpid(), signal.SIGINT)

    # Python's own handler, also where the tests were started with SIGINT ignored.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    interrupter = threading.Thread(target=interrupt)
    interrupter.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            started.set()
            bwt.transform_into(buffer)
    finally:
        interrupter.join()
        signal.signal(signal.SIGINT, previous)
    # The call was stopped, not finished with the interrupt raised after it.
    assert buffer == large_word


def test_calls_on_several_threads_at_once():
    words = [bytes((i * k + k) % 256 for i in range(300 + k)) for k in range(1, 17)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda word: bwt.transform_row(word, threads=1), words))
    assert results == [reference_transform(word) for word in words]
