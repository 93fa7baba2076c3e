// Counts the program's allocations through operator new: the bytes live at once, their peak,
// and a way to make an allocation fail. For a test program that links counted_allocations.cpp,
// which replaces the global operator new and delete.
#pragma once

#include <cstddef>
#include <cstdint>

namespace counted_allocations {

// Whether allocations are counted: not in sanitizer builds, whose runtimes own operator new.
bool counting();

// Starts a new count: the peak from now on is measured above what is live now, and no
// allocation is set to fail.
void restart();

// The most bytes allocated at once, above what was live at the last restart().
std::uint64_t peak();

// The allocations made since the last restart().
std::uint64_t made();

// Makes the allocation after the next `allowed` ones throw std::bad_alloc, and every one
// after it, until restart().
void fail_after(std::uint64_t allowed);

} // namespace counted_allocations
