// A barrier that threads pass together, round after round.
#pragma once

#include "cpus.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

// Holds each of `threads` threads in arrive_and_wait() until all have arrived, then runs
// `completion` once, on the last to arrive, before any of them goes on; then the next round
// begins. Built on atomics, a mutex and a condition variable rather than std::barrier: the
// Windows cross compiler's C++ runtime loses std::barrier's wake-ups (std::atomic::wait, beneath
// it, hangs there). Waiting threads watch the round for a while before they sleep, where each
// thread can have a CPU of its own.
template <class Completion> class Barrier {
  public:
    Barrier(unsigned threads, Completion completion)
        : threads_(threads), spin_limit_(threads <= available_cpus() ? watched_pauses : 0),
          completion_(std::move(completion))
    {
    }

    void arrive_and_wait()
    {
        // The round cannot end before this thread has arrived.
        const unsigned round = round_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_) {
            completion_();
            arrived_.store(0, std::memory_order_relaxed);
            {
                // Under the lock, so that a thread about to sleep cannot miss it.
                const std::lock_guard lock(mutex_);
                round_.store(round + 1, std::memory_order_release);
            }
            all_arrived_.notify_all();
            return;
        }
        // The others are often about to arrive: watching the round for a while is cheaper than
        // being put to sleep and woken (8 threads with nothing to do between rounds: 1.5 us a
        // round against 36-45 us sleeping at once). With more threads than CPUs, though, a
        // watching thread holds a CPU that one yet to arrive is waiting for, so threads then
        // sleep at once (the sorter's tests, 3 and 4 threads on 2 CPUs: 78 s against 314 s).
        for (unsigned spin = 0; spin < spin_limit_; ++spin) {
            if (round_.load(std::memory_order_acquire) != round) {
                return;
            }
            pause();
        }
        std::unique_lock lock(mutex_);
        all_arrived_.wait(lock, [&] { return round_.load(std::memory_order_acquire) != round; });
    }

  private:
    static constexpr unsigned watched_pauses = 4096;

    static void pause()
    {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }

    std::mutex mutex_;
    std::condition_variable all_arrived_;
    const unsigned threads_;
    const unsigned spin_limit_;
    std::atomic<unsigned> arrived_ = 0;
    std::atomic<unsigned> round_ = 0;
    Completion completion_;
};
