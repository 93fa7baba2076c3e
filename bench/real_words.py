#!/usr/bin/env python3
"""Makes one of bench/real.sh's words from the files of installed Debian packages.

Usage: bench/real_words.py KIND OUTPUT   (KIND: dna, source, prose or binary)

A word has no white space (space and 0x09 to 0x0D), so each recipe drops it:
  dna     the sequence lines (those not beginning with '>') of the 20 files
          /usr/share/doc/ragout/examples/**/*.fasta.gz, in byte order of their paths, and of
          /usr/share/unicycler-data/sample_data/reference.fasta, each line stripped and
          upper-cased (ragout-examples, unicycler-data);
  source  the .c and .h files with /drivers/ in their names in /usr/src/linux-source-6.1.tar.xz,
          in archive order, white space removed, the first 2^26 bytes (linux-source-6.1);
  prose   the 497 files /usr/share/doc/python3.11/html/_sources/**/*.txt in byte order of their
          paths, white space removed (python3-doc);
  binary  /usr/lib/x86_64-linux-gnu/libLLVM-14.so.1, white space removed, the first 2^26 bytes
          (libllvm14).
The word is written to OUTPUT.partial and renamed to OUTPUT once whole, so that an interrupted
run leaves no word that looks made.
"""

import glob
import gzip
import os
import sys
import tarfile

WHITE_SPACE = b" \t\n\v\f\r"
LONG_WORD = 1 << 26

DNA_GLOB = "/usr/share/doc/ragout/examples/**/*.fasta.gz"
DNA_FILES = 20
DNA_REFERENCE = "/usr/share/unicycler-data/sample_data/reference.fasta"
SOURCE_ARCHIVE = "/usr/src/linux-source-6.1.tar.xz"
PROSE_GLOB = "/usr/share/doc/python3.11/html/_sources/**/*.txt"
PROSE_FILES = 497
BINARY_FILE = "/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1"


def fail(message):
    sys.exit(f"real_words.py: {message}")


def files_of(pattern, count):
    """The files matching `pattern`, sorted by the bytes of their paths; exactly `count`."""
    paths = sorted(glob.glob(pattern, recursive=True), key=os.fsencode)
    if len(paths) != count:
        fail(f"{len(paths)} files match {pattern}, not {count}")
    return paths


def without_white_space(data):
    return data.translate(None, WHITE_SPACE)


def dna_word():
    parts = []

    def add_sequence(lines):
        for line in lines:
            if not line.startswith(b">"):
                parts.append(line.strip(WHITE_SPACE).upper())

    for path in files_of(DNA_GLOB, DNA_FILES):
        with gzip.open(path, "rb") as lines:
            add_sequence(lines)
    with open(DNA_REFERENCE, "rb") as lines:
        add_sequence(lines)
    return b"".join(parts)


def source_word():
    parts = []
    length = 0
    # The archive is read as a stream ('r|xz'): its members in order, none of them kept.
    with tarfile.open(SOURCE_ARCHIVE, "r|xz") as archive:
        for member in archive:
            name = member.name
            if not (member.isreg() and "/drivers/" in name and name.endswith((".c", ".h"))):
                continue
            part = without_white_space(archive.extractfile(member).read())
            parts.append(part)
            length += len(part)
            if length >= LONG_WORD:
                break
    return b"".join(parts)[:LONG_WORD]


def prose_word():
    parts = []
    for path in files_of(PROSE_GLOB, PROSE_FILES):
        with open(path, "rb") as text:
            parts.append(without_white_space(text.read()))
    return b"".join(parts)


def binary_word():
    with open(BINARY_FILE, "rb") as library:
        return without_white_space(library.read())[:LONG_WORD]


RECIPES = {"dna": dna_word, "source": source_word, "prose": prose_word, "binary": binary_word}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in RECIPES:
        sys.exit("usage: real_words.py dna|source|prose|binary OUTPUT")
    kind, output = sys.argv[1], sys.argv[2]
    word = RECIPES[kind]()
    if any(byte in word for byte in WHITE_SPACE):
        fail(f"the {kind} word has white space in it")
    partial = output + ".partial"
    with open(partial, "wb") as out:
        out.write(word)
    os.replace(partial, output)


if __name__ == "__main__":
    main()
