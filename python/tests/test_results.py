"""Results against worked examples and against the brute-force rotation sort."""

import itertools

import pytest

import bwt
from rotations import generated_words, reference_transform, rotation_at, shown

WORKED_EXAMPLES = [
    (b"", b"", 0),
    (b"x", b"x", 0),
    # Suffix sorting without the rotation would give "annbaa" here.
    (b"banana", b"nnbaaa", 3),
    (b"abracadabra", b"rdarcaaaabb", 2),
    (b"mississippi", b"pssmipissii", 4),
    (b"aaaa", b"aaaa", 0),
    (b"abab", b"bbaa", 0),
    (b"cabcab", b"ccaabb", 4),
    (b"Ba", b"aB", 0),
    # Bytes compare as unsigned values: 0xE9 sorts after ASCII.
    (b"ab\xe9", b"\xe9ab", 0),
    (b"b\x00a\x00", b"ba\x00\x00", 3),
]

GENERATED = generated_words()


@pytest.mark.parametrize(
    "word, expected, row", WORKED_EXAMPLES, ids=[shown(case[0]) for case in WORKED_EXAMPLES]
)
def test_worked_examples(word, expected, row):
    assert bwt.transform(word) == expected
    assert bwt.transform_row(word) == (expected, row)
    if word:
        assert bwt.inverse(expected, row) == word


@pytest.mark.parametrize("name, word", GENERATED, ids=[name for name, _ in GENERATED])
def test_against_rotation_sort(name, word):
    expected, row = reference_transform(word)
    assert bwt.transform(word) == expected
    assert bwt.transform_row(word) == (expected, row)
    least = min((word[i:] + word[:i] for i in range(len(word))), default=b"")
    assert bwt.inverse(expected) == least
    if word:
        assert bwt.inverse(expected, row) == word
        other_row = (row * 7 + 3) % len(word)
        assert bwt.inverse(expected, other_row) == rotation_at(word, other_row)


@pytest.mark.parametrize("name, word", GENERATED, ids=[name for name, _ in GENERATED])
def test_round_trip_in_place(name, word):
    buffer = bytearray(word)
    row = bwt.transform_into(buffer)
    assert bytes(buffer) == reference_transform(word)[0]
    bwt.inverse_into(buffer, row if word else None)
    assert bytes(buffer) == word


@pytest.mark.parametrize("alphabet, longest", [(b"ab", 7), (b"abc", 4), (b"a\xff", 6)])
def test_not_a_transform_exactly_when_no_word_has_it(alphabet, longest):
    """Every text up to `longest` bytes over the alphabet: the inverse fails exactly on the texts
    that no word of that length has as its transform."""
    for length in range(1, longest + 1):
        texts = [bytes(text) for text in itertools.product(alphabet, repeat=length)]
        transforms = {reference_transform(text)[0] for text in texts}
        for text in texts:
            if text in transforms:
                assert bwt.transform(bwt.inverse(text)) == text
            else:
                with pytest.raises(bwt.NotATransformError):
                    bwt.inverse(text)
