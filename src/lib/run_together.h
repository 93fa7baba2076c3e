// Work run on several threads at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Runs body(t) once for every t in [0, count) at the same time, body(0) on the calling thread,
// and returns count once all have returned. count is `threads` where every thread starts, or
// the number that did, at least 1: a thread that cannot be started means fewer threads, never a
// failure. prepare(count) runs on the calling thread after the threads have started and before
// any body, so that the work can be split by the count; where it throws, no body runs and the
// exception passes on once the started threads have ended. The bodies must not throw.
template <class Prepare, class Body>
unsigned run_together(unsigned threads, Prepare prepare, Body body)
{
    enum class Gate { waiting, go, give_up };
    std::mutex mutex;
    std::condition_variable opened;
    Gate gate = Gate::waiting;
    const auto open = [&](Gate how) {
        {
            const std::lock_guard lock(mutex);
            gate = how;
        }
        opened.notify_all();
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            helpers.emplace_back([&, t] {
                std::unique_lock lock(mutex);
                opened.wait(lock, [&] { return gate != Gate::waiting; });
                const bool go = gate == Gate::go;
                lock.unlock();
                if (go) {
                    body(t);
                }
            });
        }
    } catch (const std::system_error&) {
        // The threads started so far do the work.
    } catch (const std::bad_alloc&) {
    }
    const auto count = static_cast<unsigned>(helpers.size() + 1);
    const auto join_all = [&] {
        for (std::thread& helper : helpers) {
            helper.join();
        }
    };
    try {
        prepare(count);
    } catch (...) {
        open(Gate::give_up);
        join_all();
        throw;
    }
    open(Gate::go);
    body(0);
    join_all();
    return count;
}

// run_together() for bodies that need not know how many threads there are.
template <class Body> unsigned run_together(unsigned threads, Body body)
{
    return run_together(
        threads, [](unsigned) {}, body);
}
