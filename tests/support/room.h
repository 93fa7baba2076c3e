// Whether the machine has the memory and disk a test of huge words needs. Where it lacks them
// the test is skipped with a message that says what it needs, or, where BWT_HUGE_TESTS is
// "required" (as in CI), fails with that message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// What is missing for `memory` bytes of memory (as /proc/meminfo's MemAvailable counts it) and
// `disk` bytes of free disk under the system's temporary folder; empty when nothing is.
std::string room_lacking(std::uint64_t memory, std::uint64_t disk);

// Whether BWT_HUGE_TESTS=required: a test that lacks room then fails instead of skipping.
bool huge_tests_required();

// Skips, or fails under BWT_HUGE_TESTS=required, the test it stands in where the machine lacks
// `memory` bytes of memory or `disk` bytes of disk.
#define REQUIRE_ROOM(memory, disk)                                                                 \
    do {                                                                                           \
        const std::string lacking = room_lacking(memory, disk);                                    \
        if (!lacking.empty()) {                                                                    \
            if (huge_tests_required()) {                                                           \
                FAIL() << lacking << " (BWT_HUGE_TESTS=required)";                                 \
            }                                                                                      \
            GTEST_SKIP() << lacking;                                                               \
        }                                                                                          \
    } while (false)
