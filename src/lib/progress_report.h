// How long work tells how far it is.
#pragma once

// A function that receives the share of the work done, from 0 to 1, never going down, with a
// context of the caller's; or none. It is called on the thread that started the work, never on
// the work's own threads, and may throw to stop the work: every transform that takes one leaves
// its input as it was when that happens.
struct ProgressReport {
    void (*call)(double share_done, void* context) = nullptr;
    void* context = nullptr;

    void operator()(double share_done) const
    {
        if (call != nullptr) {
            call(share_done, context);
        }
    }
};
