// Work run on several threads at once.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Runs body(t) once for every t in [0, threads) at the same time, body(0) on the calling thread,
// and returns when all have returned. No body starts before every thread has: where a thread
// cannot be started, none runs and std::bad_alloc is thrown, once the started ones have ended.
template <class Body> void run_together(unsigned threads, Body body)
{
    enum class Gate { waiting, go, give_up };
    std::mutex mutex;
    std::condition_variable opened;
    Gate gate = Gate::waiting;
    std::vector<std::thread> helpers;
    const auto open = [&](Gate how) {
        {
            const std::lock_guard lock(mutex);
            gate = how;
        }
        opened.notify_all();
    };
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
        open(Gate::go);
    } catch (const std::system_error&) {
        open(Gate::give_up);
    } catch (const std::bad_alloc&) {
        open(Gate::give_up);
    }
    if (gate == Gate::go) {
        body(0);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (gate == Gate::give_up) {
        throw std::bad_alloc();
    }
}

// Calls work(part) for every part in [0, parts), each exactly once: with one thread, or where
// there is one part, in order on the calling thread; otherwise spread over up to `threads`
// threads, the calling thread among them, each taking every threads-th part. Returns when all
// are done. Throws std::bad_alloc, having done no part, when a thread cannot be started.
template <class Work> void for_each_part(unsigned threads, std::size_t parts, Work work)
{
    const auto used = static_cast<unsigned>(std::min<std::size_t>(threads, parts));
    if (used > 1) {
        run_together(used, [&](unsigned first) {
            for (std::size_t part = first; part < parts; part += used) {
                work(part);
            }
        });
        return;
    }
    for (std::size_t part = 0; part < parts; ++part) {
        work(part);
    }
}
