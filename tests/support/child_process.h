// Runs a program as a child process with standard streams the test controls, and guards every
// wait with a deadline so that a hanging program fails the test instead of stopping the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct ChildSetup {
    enum class Input { pipe, file, closed };
    enum class Output { pipe, full, closed };

    std::vector<std::string> command; // program, then its arguments; looked up on PATH
    Input input = Input::pipe;
    std::string input_file; // for Input::file
    Output output = Output::pipe;
    bool ignore_sigpipe = false;                    // start with SIGPIPE ignored
    std::optional<std::size_t> address_space_limit; // RLIMIT_AS in bytes
};

struct ChildResult {
    bool timed_out = false;      // the deadline passed and the child was killed
    int exit_status = -1;        // when it exited
    int signal = 0;              // when a signal ended it
    std::string out;             // standard output, when it was a pipe
    std::string err;             // standard error
    std::size_t peak_memory = 0; // the most bytes it held in memory at once
};

class Child {
  public:
    using Seconds = std::chrono::seconds;

    explicit Child(const ChildSetup& setup);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child(); // kills and reaps a child that is still running

    // Writes bytes to the child's standard input. Returns false when the child no longer
    // reads it (it closed it or ended) or the deadline passed.
    bool write_input(std::string_view bytes, Seconds timeout);

    // Reads standard output until it has produced `count` bytes in all, or ended, or the
    // deadline passed. Returns everything read so far.
    const std::string& read_output(std::size_t count, Seconds timeout);

    // Closes standard input, reads standard output (keeping at most `output_limit` bytes, then
    // closing its end, as `head -c` would) and standard error to their end, and waits for the
    // child. Kills it when the deadline passes.
    ChildResult finish(Seconds timeout, std::size_t output_limit = std::string::npos);

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    ChildResult result_;
};
