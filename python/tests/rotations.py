"""The tests' reference: the transform by sorting a word's rotations, and generated words."""

import random


def sorted_starts(word):
    """The starts of the word's rotations in the order of the sorted table; equal rotations keep
    the order of their starts, so the word itself (start 0) is the first of its equal rows."""
    return sorted(range(len(word)), key=lambda start: word[start:] + word[:start])


def reference_transform(word):
    """(transform, row) of the word: the table's last column and the row that holds the word."""
    starts = sorted_starts(word)
    last_column = bytes(word[start - 1] for start in starts)
    return last_column, starts.index(0) if word else 0


def rotation_at(word, row):
    """The rotation of the word at `row` of its sorted table."""
    start = sorted_starts(word)[row]
    return word[start:] + word[:start]


def shown(word):
    """The word as a test name: printable ASCII as it is, anything else in hex."""
    if not word:
        return "empty"
    if all(0x21 <= byte < 0x7F for byte in word) and len(word) <= 24:
        return word.decode()
    return word[:12].hex() + (f"...{len(word)}" if len(word) > 12 else "")


def generated_words():
    """(name, word) for many small words: random bytes over small and full alphabets and
    periodic words, at lengths from 0 to a few hundred, on both sides of 256 bytes, where the
    library changes from a table of rotations to the suffix sorter."""
    chooser = random.Random(56)
    alphabets = {"ab": b"ab", "dna": b"acgt", "extremes": b"\x00\xff", "full": bytes(range(256))}
    lengths = [0, 1, 2, 3, 5, 8, 17, 64, 127, 200, 255, 256, 257, 258, 300, 511]
    words = []
    for alphabet_name, alphabet in alphabets.items():
        for length in lengths:
            word = bytes(chooser.choice(alphabet) for _ in range(length))
            words.append((f"{alphabet_name}-{length}", word))
    for root_length in [1, 2, 3, 7, 40]:
        root = bytes(chooser.choice(b"abc") for _ in range(root_length))
        for length in [root_length * 2, 256, 257, 300]:
            # Cut at any length, so that the word is a power only where the root divides it.
            word = (root * (length // root_length + 1))[:length]
            words.append((f"periodic-{root_length}-{length}", word))
    return words
