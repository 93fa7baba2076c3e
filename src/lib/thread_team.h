// Threads kept for one piece of work, such as one sort, so that its many parallel passes do not
// each start threads of their own.
#pragma once

#include "run_together.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Up to `threads` - 1 helper threads, started once and kept until the team is destroyed; the
// calling thread makes one more. Each pass hands its bodies to them instead of starting threads:
// a sort of a few kilobytes runs some hundred passes, and AddressSanitizer keeps about 190 bytes
// for every thread that has ended, which grew a fuzzing run's memory by 0.4 MB/s. A helper that
// cannot be started is done without.
class ThreadTeam {
  public:
    explicit ThreadTeam(unsigned threads)
    {
        try {
            helpers_.reserve(threads > 1 ? threads - 1 : 0);
            for (unsigned t = 1; t < threads; ++t) {
                helpers_.emplace_back([this, t] { serve(t); });
            }
        } catch (const std::system_error&) {
            // The helpers started so far make the team.
        } catch (const std::bad_alloc&) {
        }
    }

    ~ThreadTeam()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& helper : helpers_) {
            helper.join();
        }
    }

    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    // The threads the team has, the caller's included.
    unsigned size() const { return static_cast<unsigned>(helpers_.size() + 1); }

    // Runs body(t) once for every t in [0, count) at the same time, body(0) on the calling
    // thread, where count is the smaller of `threads` and size(); calls prepare(count) on the
    // calling thread first. Returns count once every body has returned. The bodies must not
    // throw; where prepare() throws, none runs.
    template <class Prepare, class Body> unsigned run(unsigned threads, Prepare prepare, Body body)
    {
        const unsigned count = threads < size() ? threads : size();
        prepare(count);
        if (count > 1) {
            const std::lock_guard lock(mutex_);
            task_ = [](void* job, unsigned t) { (*static_cast<Body*>(job))(t); };
            job_ = &body;
            taking_part_ = count;
            running_ = count - 1;
            ++generation_;
        }
        work_ready_.notify_all();
        body(0);
        if (count > 1) {
            std::unique_lock lock(mutex_);
            work_done_.wait(lock, [&] { return running_ == 0; });
        }
        return count;
    }

  private:
    void serve(unsigned t)
    {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        while (true) {
            work_ready_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) {
                return;
            }
            seen = generation_;
            if (t >= taking_part_) {
                continue;
            }
            const auto task = task_;
            void* const job = job_;
            lock.unlock();
            task(job, t);
            lock.lock();
            if (--running_ == 0) {
                work_done_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable work_done_;
    void (*task_)(void* job, unsigned t) = nullptr;
    void* job_ = nullptr;
    unsigned taking_part_ = 0; // helpers 1 to taking_part_ - 1 run the current task
    unsigned running_ = 0;     // helpers still running it
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

// Runs body(t) for every t in [0, count) at the same time, body(0) on the calling thread: on the
// threads of `team` where it is not null, otherwise on threads started for the call, as
// run_together() does. count is at most `threads`, and fewer where fewer threads could be had;
// prepare(count) runs first. Returns count.
template <class Prepare, class Body>
unsigned run_on(ThreadTeam* team, unsigned threads, Prepare prepare, Body body)
{
    if (team != nullptr) {
        return team->run(threads, prepare, body);
    }
    return run_together(threads, prepare, body);
}

// Calls work(part) for every part in [0, parts), each exactly once: with one thread, or where
// there is one part, in order on the calling thread; otherwise spread over up to `threads`
// threads as run_on() gives them, the calling thread among them, each taking every count-th part
// of the count threads that run. Returns when all are done.
template <class Work>
void for_each_part(ThreadTeam* team, unsigned threads, std::size_t parts, Work work)
{
    auto used = static_cast<unsigned>(std::min<std::size_t>(threads, parts));
    if (used <= 1) {
        for (std::size_t part = 0; part < parts; ++part) {
            work(part);
        }
        return;
    }
    run_on(
        team, used, [&](unsigned count) { used = count; },
        [&](unsigned first) {
            for (std::size_t part = first; part < parts; part += used) {
                work(part);
            }
        });
}
