// Reads the first white-space-delimited word of a stream.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

enum class ReadStatus {
    ok,            // a word was read, or the input held none (the word is then empty)
    out_of_memory, // the word alone is longer than the memory limit, or than a string can hold
    failed,        // the stream reported an error; errno tells why where the system set it
};

// Reads the first word of `in` into `word`, replacing what it held.
//
// White space is the C locale's six bytes: space and 0x09 to 0x0D. Leading white space is
// skipped; the word is every byte from there up to the next white-space byte or the end of
// input. Every other byte value, NUL and 0x80 to 0xFF included, belongs to the word.
//
// Reading stops as soon as the word has ended: the stream is asked only for bytes it already
// holds or can deliver in one read, so a word followed by a line end on a terminal or pipe that
// stays open is returned without waiting for the end of input. Bytes after the word may have been
// taken from the stream and are not used.
//
// `memory_limit` is the memory the process may use, in bytes (usable_memory()). The word's
// buffer never grows past it: reading stops and `out_of_memory` is returned as soon as the word
// is longer, with the part read so far left in `word`. Throws std::bad_alloc when the buffer
// cannot be allocated even so.
ReadStatus read_word(std::istream& in, std::string& word, std::uint64_t memory_limit);

// Makes room in `word` for `length` bytes in all, for a word about to be read of about that
// length. Only a hint: where the room cannot be had, the word is left as it was and grows as it
// is read.
void reserve_word(std::string& word, std::size_t length);
