// The least rotation of a word and the length of its primitive root.
#pragma once

#include <cstddef>
#include <string_view>

class ThreadTeam;

struct LeastRotation {
    std::size_t start;  // the word rotated left by `start` places is its least rotation
    std::size_t period; // length of that rotation's primitive root; it divides the word's length
};

// Finds the lexicographically least rotation of `word` (bytes compared as unsigned values) and the
// length of its primitive root, in linear time with constant extra memory. The word is split
// into up to `threads` parts, searched at the same time. An empty word gives {0, 0}.
// Throws std::bad_alloc where the parts' tables cannot be allocated; a thread that cannot be
// started means fewer threads.
LeastRotation least_rotation(std::string_view word, unsigned threads = 1);

// As above, the parts searched on the threads of `team` (at most `threads` of them), which no
// one else uses meanwhile, instead of on threads started for the search; on threads of its own
// where `team` is null.
LeastRotation least_rotation(std::string_view word, unsigned threads, ThreadTeam* team);
