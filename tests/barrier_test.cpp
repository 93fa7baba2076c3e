// The barrier the threaded scans pass between their phases: no thread goes on before every
// thread has arrived and the round's completion has run, once.

#include "barrier.h"
#include "run_together.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(Barrier, EachRoundEndsTogetherAfterOneCompletion)
{
    constexpr unsigned threads = 4;
    constexpr unsigned rounds = 2000;
    std::atomic<unsigned> arrived{0};
    unsigned completions = 0; // written by the completion, read by every thread after the barrier
    unsigned rounds_not_all_arrived = 0;
    Barrier barrier(threads, [&]() noexcept {
        if (arrived.exchange(0) != threads) {
            ++rounds_not_all_arrived;
        }
        ++completions;
    });
    std::atomic<int> early_passes{0};
    run_together(threads, [&](unsigned t) {
        for (unsigned round = 0; round < rounds; ++round) {
            // Now and then one thread is late, long enough for the others to stop watching
            // and sleep.
            if (t == round % threads && round % 100 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ++arrived;
            barrier.arrive_and_wait();
            if (completions != round + 1) {
                ++early_passes;
            }
        }
    });
    EXPECT_EQ(completions, rounds);
    EXPECT_EQ(rounds_not_all_arrived, 0u);
    EXPECT_EQ(early_passes.load(), 0);
}

} // namespace
