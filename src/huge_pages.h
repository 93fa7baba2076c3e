// A hint to the system about large buffers that are read and written at random.
#pragma once

#include <cstddef>

// Asks the system to back bytes[0..size) with huge pages where it can, so that random access
// over the buffer misses the address-translation cache less often. The buffer's contents do not
// change. Best called before the buffer is first written: pages already in use may keep their
// size. Does nothing where the system has no such hint.
void advise_huge_pages(void* bytes, std::size_t size);
